// Stored passwords: secret boxes under the user's key, older clear values, values from
// Windows, and a key file that cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "OptionStoreFixture.h"
#include "PasswordBox.h"
#include "Registry.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_MediaChannel.h"
#include "U_Kivo_Server.h"
#include "U_Kivo_Xml.h"

namespace {

// Protects passwords, stores them directly, in the settings file or in node XML, and checks what
// comes back with the key intact, exchanged or damaged. The tests share the fixture's temporary
// settings folder, and the key file lies beside the settings file there, so moving the settings
// file also changes the key. Protect and Unprotect are tried by themselves first, then through the
// registry, and finally through GenXML and AssignXML of the node kinds that hold passwords.
class StoredPasswords : public optiontest::SettingsStoreTest { };

} // namespace

TEST_F(StoredPasswords, RoundTripUnderTheUsersKeyShowsNoPasswordText)
{
    // Covers multi-byte UTF-8 as well as a text of 300 characters.
    const std::string passwords[] = { "secret", "p\xC3\xA4ss w\xC3\xB6rd", "\xF0\x9F\x94\x91 key",
        std::string(300, 'x'), "ALBARIX-SECRETBOX-1", "=" };
    for (const std::string& password : passwords) {
        SCOPED_TRACE(password);
        const std::string stored = passwords::Protect(password);
        EXPECT_EQ(stored.rfind(passwords::kMarker, 0), 0u);
        // The search begins behind the marker, so a password that happens to occur in the marker's
        // own text does not fail the test.
        EXPECT_EQ(stored.find(password, passwords::kMarker.size()), std::string::npos);
        EXPECT_NE(passwords::Protect(password), stored); // a new nonce every time
        EXPECT_EQ(passwords::Unprotect(stored), password);
    }
    // An empty password gets no box and stays empty, and in a list it keeps its place between its
    // neighbours.
    EXPECT_EQ(passwords::Protect(""), "");
    EXPECT_EQ(passwords::UnprotectAll(passwords::ProtectAll({ "a", "", "b" })),
        (std::vector<std::string> { "a", "", "b" }));

    // The key file: beside the settings file, the owner's only, made once.
    const std::string key = dir_ + "/registry-user.key";
    EXPECT_EQ(passwords::KeyFilePath(), key);
    struct stat st { };
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    const std::string bytes = ReadFile(key);
    // A further Protect must use the existing key; with a new one, the boxes made before could no
    // longer be opened.
    passwords::Protect("again");
    EXPECT_EQ(ReadFile(key), bytes);
}

// Unprotect reports nothing but an empty string when a box does not open, so each damaged form is
// compared with "" while a clear value must come back unchanged.
TEST_F(StoredPasswords, WhatCannotBeOpenedReadsAsEmptyAndOlderClearValuesAsTheyStand)
{
    const std::string stored = passwords::Protect("secret");
    std::string damaged = stored;
    damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        std::string stored, password;
    };
    // A Windows-protected value has to be told apart from a clear one even without a prefix: it
    // reads as empty, whereas "hunter2" is returned as it is.
    const Case cases[] = {
        { "damaged box", damaged, "" },
        { "cut short", stored.substr(0, passwords::kMarker.size() + 10), "" },
        { "marker only", std::string(passwords::kMarker), "" },
        { "not Base64", std::string(passwords::kMarker) + "*not base64*", "" },
        { "Windows-protected",
            "AQAAANCMnd8BFdERjHoAwE/Cl+sBAAAAbm90IGEgcmVhbCBibG9iIGF0IGFsbA==", "" },
        { "Windows-protected behind an older marker",
            "{DPAPI}AQAAANCMnd8BFdERjHoAwE/Cl+sBAAAAbm90IGEgcmVhbA==", "" },
        { "clear value of an older file", "hunter2", "hunter2" },
        { "empty", "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(passwords::Unprotect(c.stored), c.password) << c.what;

    // Another user's key (another settings folder) opens nothing.
    std::filesystem::create_directories(dir_ + "/other");
    // KeyFilePath follows the settings file, so from here on a different key applies and the box
    // made above stays closed.
    PointHiveAt(dir_ + "/other/registry-user.reg");
    EXPECT_EQ(passwords::Unprotect(stored), "");
    EXPECT_NE(passwords::KeyFilePath(), dir_ + "/registry-user.key");
}

TEST_F(StoredPasswords, AClearValueIsUsedAndStoredProtectedNextTime)
{
    const std::string key = "Software\\Corvantis\\Albarix\\AlbarixData\\Options\\FTP servers\\Old";
    {
        // The inner scope ends this Registry before the next one opens the same key, so the value
        // is read through a new object.
        platform::Registry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        ASSERT_TRUE(reg.WriteString("Passwd", "hunter2"));
    }
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey(key, false));
    // A missing value becomes an empty string, which Unprotect returns as empty.
    const std::string password = passwords::Unprotect(reg.ReadString("Passwd").value_or(""));
    EXPECT_EQ(password, "hunter2");
    // Unprotect leaves the stored value alone; the clear text goes away when the caller writes the
    // protected form over it.
    ASSERT_TRUE(reg.WriteString("Passwd", passwords::Protect(password)));
    // Read while `reg` is still open, so the write must have reached the file by now.
    const std::string hive = ReadFile(hive_);
    EXPECT_EQ(hive.find("hunter2"), std::string::npos);
    EXPECT_NE(hive.find(std::string(passwords::kMarker)), std::string::npos);
    EXPECT_EQ(passwords::Unprotect(reg.ReadString("Passwd").value_or("")), "hunter2");
}

// Puts something unusable at the key's path, calls both directions, and checks that the path still
// holds the same thing. A replaced key would make every box stored under the old one unreadable.
TEST_F(StoredPasswords, AKeyFileThatCannotBeReadIsNeverReplaced)
{
    const std::string key = passwords::KeyFilePath();
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    // A key has 32 bytes, so 5 and 33 miss the length on either side; the folder cannot be read as
    // a file at all.
    const Case cases[] = {
        { "too short", [&] { WriteFile(key, "12345"); } },
        { "too long", [&] { WriteFile(key, std::string(33, 'k')); } },
        { "a folder", [&] { std::filesystem::create_directory(key); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left, since the folder cannot be created where a file
        // still lies.
        std::filesystem::remove_all(key);
        c.make();
        const bool folder = std::filesystem::is_directory(key);
        // A folder has no content to compare, so for it the test checks just that it is still a
        // folder.
        const std::string before = folder ? std::string() : ReadFile(key);
        EXPECT_EQ(passwords::Protect("secret"), ""); // not stored at all rather than in clear
        EXPECT_EQ(passwords::Unprotect(std::string(passwords::kMarker) + "AAAA"), "");
        EXPECT_EQ(std::filesystem::is_directory(key), folder);
        if (!folder)
            EXPECT_EQ(ReadFile(key), before);
    }
}

// A key file damaged after a project was opened: saving writes every stored password as it was
// stored, never an empty one, also one changed meanwhile; the user is told once. With the key
// mended, the file still opens to the passwords it held.
TEST_F(StoredPasswords, ADamagedKeyFileKeepsTheStoredPasswordsAsTheyStand)
{
    auto target = New<TKivo_Server>();
    target->SetPasswd("target-s3cret");
    auto album = New<TKivo_Album>();
    album->SetLogins({ "ann", "bob" });
    album->SetPasswords({ "visitor-one", "visitor-two" });
    auto video = New<TKivo_VideoAlbum>();
    video->Set(&TKivo_VideoAlbum::Values::Passwords, AOWS { "video-s3cret" });
    auto channel = New<TKivo_MediaChannel>();
    channel->SetPasswords({ "channel-s3cret" });
    // Borrowed pointers; the unique_ptrs above keep the nodes alive. The order matters, because
    // saved[i] is later read into opened[i].
    std::vector<TKivo_Node*> nodes { target.get(), album.get(), video.get(), channel.get() };
    // Written while the key is good. Since each Protect uses a new nonce, a later save can equal
    // these texts only by repeating the stored boxes, not by protecting the passwords again.
    std::vector<std::unique_ptr<TKivo_XmlElem>> saved;
    for (TKivo_Node* node : nodes)
        saved.push_back(node->GenXML(nullptr));
    const auto text = [](const TKivo_XmlElem& xml) { return KivoXmlToText(xml); };

    // Opened again, then the key file is damaged.
    std::vector<std::unique_ptr<TKivo_Node>> opened;
    opened.push_back(New<TKivo_Server>());
    opened.push_back(New<TKivo_Album>());
    opened.push_back(New<TKivo_VideoAlbum>());
    opened.push_back(New<TKivo_MediaChannel>());
    TXMLParserInfo info;
    for (std::size_t i = 0; i < opened.size(); ++i)
        opened[i]->AssignXML(saved[i].get(), info);
    const std::string key = passwords::KeyFilePath();
    // Kept so that the same key can be put back below; a different one would not open the stored
    // boxes.
    const std::string goodKey = ReadFile(key);
    WriteFile(key, "12345");
    std::vector<std::string> told;
    // The callback refers to the local `told`, so it is taken off again before the test ends.
    passwords::SetOnKeyUnavailable([&told](const std::string& file) { told.push_back(file); });
    // Changed while the key is unusable: the new password cannot be protected, so the saves below
    // must still write the old box.
    static_cast<TKivo_Server*>(opened[0].get())->SetPasswd("changed meanwhile");
    // Two rounds over four nodes make eight saves, yet `told` must end up with a single entry.
    for (int save = 0; save < 2; ++save)
        for (std::size_t i = 0; i < opened.size(); ++i)
            EXPECT_EQ(text(*opened[i]->GenXML(nullptr)), text(*saved[i])) << i;
    EXPECT_EQ(told, std::vector<std::string> { key });
    passwords::SetOnKeyUnavailable(nullptr);

    WriteFile(key, goodKey);
    auto mended = New<TKivo_Server>();
    // The same node is saved once more, now with a working key. That the new password appears
    // shows that it was kept in memory through the earlier saves.
    mended->AssignXML(opened[0]->GenXML(nullptr).get(), info);
    EXPECT_EQ(mended->Passwd(), "changed meanwhile"); // the key is back: the change is stored
    auto readAlbum = New<TKivo_Album>();
    readAlbum->AssignXML(opened[1]->GenXML(nullptr).get(), info);
    // These boxes went through the damaged period unchanged and open again with the old key.
    EXPECT_EQ(readAlbum->Passwords(), (AOWS { "visitor-one", "visitor-two" }));
}

// A project file holds the target's password and the visitors' passwords only protected, and
// reads them back as typed.
TEST_F(StoredPasswords, ProjectFilesHoldNoPasswordText)
{
    auto target = New<TKivo_Server>();
    target->SetPasswd("target-s3cret");
    auto album = New<TKivo_Album>();
    album->SetPasswordEnabled(true);
    album->SetLogins({ "ann", "bob" });
    album->SetPasswords({ "visitor-one", "visitor-two" });

    const std::unique_ptr<TKivo_XmlElem> targetXml = target->GenXML(nullptr);
    const std::unique_ptr<TKivo_XmlElem> albumXml = album->GenXML(nullptr);
    // Both texts are searched as one, so a password showing up in either fails the test.
    const std::string text = KivoXmlToText(*targetXml) + KivoXmlToText(*albumXml);
    for (const char* secret : { "target-s3cret", "visitor-one", "visitor-two" })
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    // Without this, a save that simply dropped the passwords would also pass the search above.
    EXPECT_NE(text.find(std::string(passwords::kMarker)), std::string::npos);

    auto readTarget = New<TKivo_Server>();
    auto readAlbum = New<TKivo_Album>();
    TXMLParserInfo info;
    readTarget->AssignXML(targetXml.get(), info);
    readAlbum->AssignXML(albumXml.get(), info);
    // Read into new nodes, so the values can come only from the XML.
    EXPECT_EQ(readTarget->Passwd(), "target-s3cret");
    EXPECT_EQ(readAlbum->Passwords(), (AOWS { "visitor-one", "visitor-two" }));
}

// The video kinds keep their visitors' passwords the same way.
TEST_F(StoredPasswords, VideoKindsHoldNoPasswordText)
{
    auto video = New<TKivo_VideoAlbum>();
    // This kind takes its passwords through a pointer to a member of Values, while the channel has
    // a setter of its own.
    video->Set(&TKivo_VideoAlbum::Values::Passwords, AOWS { "video-s3cret" });
    auto channel = New<TKivo_MediaChannel>();
    channel->SetPasswords({ "channel-s3cret" });
    const std::unique_ptr<TKivo_XmlElem> videoXml = video->GenXML(nullptr);
    const std::unique_ptr<TKivo_XmlElem> channelXml = channel->GenXML(nullptr);
    const std::string text = KivoXmlToText(*videoXml) + KivoXmlToText(*channelXml);
    for (const char* secret : { "video-s3cret", "channel-s3cret" })
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;

    auto readVideo = New<TKivo_VideoAlbum>();
    auto readChannel = New<TKivo_MediaChannel>();
    TXMLParserInfo info;
    readVideo->AssignXML(videoXml.get(), info);
    readChannel->AssignXML(channelXml.get(), info);
    // Reading the values back also proves that they were written at all, which the search for
    // clear text cannot show.
    EXPECT_EQ(readVideo->Get().Passwords, AOWS { "video-s3cret" });
    EXPECT_EQ(readChannel->Passwords(), AOWS { "channel-s3cret" });
}
