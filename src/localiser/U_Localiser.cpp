/*
 * Keeps the program's texts in the chosen language: in_code_ holds the texts used in code,
 * in_comps_ those of components, and files_ the translation files found. Loaded only queues a
 * localiser; the application's activation then runs init_localisation, which reads the original
 * catalogue, binds the components, lists the files and selects a language. A selection passes
 * through TLocale_files::set_selected, which loads the file into both tables and tells the
 * registered language choices. PublishTranslations then swaps in a new lookup table, which
 * localise reads under a short lock. Program settings and in-code texts have to be in place before
 * that start-up.
 */
#include "U_Localiser.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "FormatDateTime.h"
#include "IniFile.h"
#include "Registry.h"
#include "StrUtils.h"
#include "U_CmdLine.h"
#include "U_LocaleFileFormat.h"
#include "U_Log.h"
#include "U_UniFile.h"
#include "XdgFolders.h"

namespace {

using localisation::kOriginalSection;

constexpr const char* kLocaleFileValue = "locale_file";

// The log records of a failed original-strings file (the log translates them).
constexpr const char* kCannotCreateFolder = "Cannot create the folder %s: %s";
constexpr const char* kCannotWriteOriginal = "Cannot write the original-strings file %s: %s";

// The member names of the folder origins, as original-strings files store them.
constexpr const char* kOriginNames[]
    = { "SP_NONE", "SP_EXELOCATION", "SP_MYDOCUMENTS", "SP_COMMONDOCUMENTS", "SP_APPDATA",
          "SP_COMMONAPPDATA", "SP_WINDOWS", "SP_SYSTEM", "SP_ABSOLUTE" };

// Localisers whose start-up waits for the application's first activation; main thread only.
std::vector<TLocaliser*> gAwaitingActivation;

// The in-code texts registered at start-up, in registration order; written by the start-up
// only, read afterwards on the main thread.
std::vector<localisation::InCodeTexts> gInCodeTexts;

// An empty folder stays empty; adding the slash would turn it into the root folder.
std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// The length is tested first because the subtraction is unsigned and would wrap around for a text
// shorter than the tail.
bool EndsWithText(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size()
        && platform::SameText(text.substr(text.size() - tail.size()), tail);
}

bool StartsWithText(std::string_view text, std::string_view head)
{
    return text.size() >= head.size() && platform::SameText(text.substr(0, head.size()), head);
}

// The names of the regular files of `folder` that `match` accepts, in the order a Windows
// folder lists them (by upper-cased name), which is the order translators and users saw.
template <class Match> std::vector<std::string> FolderFiles(const std::string& folder, Match match)
{
    // A folder that is missing or cannot be read sets `error` instead of throwing, so the loop
    // never starts and the list comes back empty.
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        // A separate error code keeps one entry whose kind cannot be read from ending the listing;
        // that entry is skipped.
        std::error_code kindError;
        if (!it->is_regular_file(kindError))
            continue;
        std::string name = it->path().filename().string();
        if (match(name))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return platform::UpperCase(a) < platform::UpperCase(b);
    });
    return names;
}

// The value of "locale_file" under `key` in one hive; nothing when missing, empty or not text.
std::optional<std::string> ReadLocaleFile(platform::RegRoot root, const std::string& key)
{
    // The root is chosen by the caller, which lets RememberedFileName try the machine's settings
    // and the user's with the same code.
    platform::Registry registry(root);
    if (!registry.OpenKeyReadOnly(key))
        return std::nullopt;
    try {
        std::optional<std::string> value = registry.ReadString(kLocaleFileValue);
        if (value && !value->empty())
            return value;
    } catch (const platform::RegistryError&) {
    }
    return std::nullopt;
}

} // namespace

// ---- TLocale_files ----

TLocale_files::TLocale_files(TLocaliser& owner)
    : owner_(owner)
{
}

// Files leave through Clear rather than with the vector, so each removal is still told to the
// owner, which therefore has to outlive this list.
TLocale_files::~TLocale_files()
{
    Clear();
}

int TLocale_files::IndexOf(const TLocale_file* file) const
{
    for (std::size_t i = 0; i < files_.size(); ++i)
        if (files_[i].get() == file)
            return int(i);
    return -1;
}

// The file is stored before the language choices hear of it, so a choice may look it up at once.
// The pointer they get stays good while the list grows, because the vector moves only the
// unique_ptr.
TLocale_file& TLocale_files::Add(std::unique_ptr<TLocale_file> file)
{
    files_.push_back(std::move(file));
    TLocale_file& added = *files_.back();
    owner_.notify_language_choices(lnAddLocale, &added);
    return added;
}

// Hands ownership to the caller, or null when the file is not in the list. Extracting the selected
// file clears the selection but neither restores the English texts nor sends lnLocaleChange;
// init_localisation does that through SelectionLost when the language does not come back.
std::unique_ptr<TLocale_file> TLocale_files::Extract(TLocale_file* file)
{
    const int index = IndexOf(file);
    if (index < 0)
        return nullptr;
    // Told while the file is still listed and alive, so a choice can still match its pointer.
    owner_.notify_language_choices(lnRemoveLocale, file);
    if (selected_ == file)
        selected_ = nullptr;
    std::unique_ptr<TLocale_file> taken = std::move(files_[std::size_t(index)]);
    files_.erase(files_.begin() + index);
    return taken;
}

// Files go last first, so erasing one never shifts the others.
void TLocale_files::Clear()
{
    while (!files_.empty())
        Extract(files_.back().get());
}

// The one way to change language: null means the original English texts. Selecting the file
// already in force does nothing, so it does not reload that file. The order is: ask, change, tell
// the choices, apply the texts, and last raise OnLocaleFileChanged, whose handlers thus see the
// new language.
void TLocale_files::set_selected(TLocale_file* file)
{
    if (file == selected_)
        return;
    if (owner_.OnLocaleFileChanging) {
        bool allowed = true;
        // The handler sees the old and the new file while nothing has changed yet; setting
        // `allowed` to false leaves everything as it was.
        owner_.OnLocaleFileChanging(owner_, selected_, file, allowed);
        if (!allowed)
            return;
    }
    selected_ = file;
    if (file != nullptr) {
        owner_.notify_language_choices(lnLocaleChange, file);
        owner_.apply_translation_file(*file);
        // Only the choice of a file is remembered; going back to the originals leaves the stored
        // name untouched.
        if (owner_.auto_load())
            owner_.RememberFileName(file->file_name());
    } else {
        owner_.notify_language_choices(lnLocaleChange, nullptr);
        owner_.restore_original();
    }
    if (owner_.OnLocaleFileChanged)
        owner_.OnLocaleFileChanged(owner_, selected_);
}

// True means that a usable file of that name was found. OnLocaleFileChanging may still have
// refused it, so a caller that needs to know looks at selected() afterwards.
bool TLocale_files::Select(std::string_view fileName)
{
    if (fileName.empty())
        return Select(std::uint32_t(0));
    for (const auto& file : files_)
        if (file->Valid() && platform::SameText(file->file_name(), fileName)) {
            set_selected(file.get());
            return true;
        }
    return false;
}

bool TLocale_files::Select(std::uint32_t lcid)
{
    // Zero stands for the user's own locale; the match is on the full LCID, so another regional
    // variant of the same language is not taken.
    if (lcid == 0)
        lcid = GetUserDefaultLCID();
    for (const auto& file : files_)
        if (file->Valid() && file->LCID() == lcid) {
            set_selected(file.get());
            return true;
        }
    return false;
}

// ---- TLocaliser ----

TLocaliser::TLocaliser(std::string name)
    : Component(std::move(name), "TLocaliser")
    , in_code_(std::make_unique<Tin_code_strings>(this))
    , in_comps_(std::make_unique<Tin_comps_strings>(this))
    , prop_list_(std::make_unique<Tsaved_props>())
    , files_(std::make_unique<TLocale_files>(*this))
{
    prop_list_->SetDefaultProps();
    // The answer is kept because only the localiser that was accepted as the application's may
    // withdraw that registration in the destructor.
    isApplicationLocaliser_ = RegisterApplicationLocaliser(this);
}

TLocaliser::~TLocaliser()
{
    // No thread translates through this localiser once it is no longer the application's.
    if (isApplicationLocaliser_)
        UnregisterApplicationLocaliser(this);
    std::erase(gAwaitingActivation, this);
    // Items notified while the tables are torn down must not reach a handler any more.
    OnStoredStringNotify = nullptr;
    // The list boxes see every file go, then forget this localiser.
    files_->Clear();
    // The list is emptied before the choices are told, so a choice that unregisters itself in
    // LocaliserDestroyed finds nothing to erase and cannot disturb this loop.
    const std::vector<localisation::LanguageChoice*> choices = std::move(choices_);
    choices_.clear();
    for (localisation::LanguageChoice* choice : choices)
        choice->LocaliserDestroyed(*this);
    // in_comps_ becomes null here while the component still exists; Notification tests for that.
    files_.reset();
    in_comps_.reset();
    in_code_.reset();
    prop_list_.reset();
}

std::int32_t TLocaliser::selected_code_page() const
{
    return selected() != nullptr ? selected()->code_page() : GetACP();
}

std::uint32_t TLocaliser::selected_LCID() const
{
    return selected() != nullptr ? selected()->LCID() : GetUserDefaultLCID();
}

// A folder set by the program wins over the executable's own. The closing slash is relied on by
// load_original and parse_original, which append a bare file name.
std::string TLocaliser::program_folder() const
{
    if (!programFolder_.empty())
        return WithSlash(programFolder_);
    return WithSlash(std::filesystem::path(GetModuleFilePath()).parent_path().string());
}

const std::vector<std::string>& TLocaliser::Parameters()
{
    if (!parameters_)
        parameters_ = ProcessParameters();
    return *parameters_;
}

// The start-up is put off until the application is activated, and a second call while it is
// pending does not queue the localiser twice.
void TLocaliser::Loaded()
{
    if (activationPending_)
        return;
    activationPending_ = true;
    gAwaitingActivation.push_back(this);
}

// In edit mode the localiser returns before leaving the waiting list, so the next activation asks
// it again.
void TLocaliser::app_activate()
{
    if (EditMode)
        return;
    // Runs once: the localiser stops listening before its start-up.
    std::erase(gAwaitingActivation, this);
    // With the flag cleared, a later Loaded can queue another start-up.
    activationPending_ = false;
    init_localisation();
}

// Climbs the owners to the topmost component. A localiser without an owner has no application, and
// the component walk is then left out.
components::Component* TLocaliser::Application() const
{
    const components::Component* root = this;
    while (root->Owner() != nullptr)
        root = root->Owner();
    return root == this ? nullptr : const_cast<components::Component*>(root);
}

void TLocaliser::init_localisation()
{
    // OnInit gets a copy that it may change; the result is written back and decides whether the
    // catalogue and the components are read at all.
    bool editMode = EditMode;
    if (OnInit)
        OnInit(*this, editMode);
    EditMode = editMode;
    if (!EditMode) {
        // The program's catalogue is read before the walk: read after it, its component
        // entries would stay bound to nothing and no window would ever change its language;
        // read before, the walk binds them and the "co" switch writes them.
        load_original(std::string());
        // The counters belong to this localiser and add up over several walks, so they restart
        // before the first component of this run.
        reset_parse_component_counters();
        if (components::Component* application = Application())
            for (std::size_t i = 0; i < application->ComponentCount(); ++i)
                parse_components(application->Components(i), false, false, nullptr);
        // Exactly these two spellings: the update switch "co" of the main window is another
        // matter and compares without regard to case.
        const std::vector<std::string>& parameters = Parameters();
        if (std::any_of(parameters.begin(), parameters.end(),
                [](const std::string& p) { return p == "/co" || p == "-co"; })) {
            // An empty path reaches OnFileSaved when the catalogue could not be written.
            const std::string written = save_original();
            if (OnFileSaved)
                OnFileSaved(*this, written);
        }
    }
    if (OnInitDone)
        OnInitDone(*this);
    // A new run of the start-up lists the files afresh and keeps the language in force: the
    // same file again, or English (and the change told) when it is no longer there.
    const std::string previous = selected() != nullptr ? selected()->file_name() : std::string();
    // This also destroys the selected file and clears the selection, which is why its name was
    // copied first. Selecting the same name below is therefore a real change and applies the file
    // again.
    files_->Clear();
    parse_translation();
    if (OnLocaleFilesParsed)
        OnLocaleFilesParsed(*this);
    // A language already in force goes before the remembered one; do_load is for a run that had
    // none.
    if (!previous.empty()) {
        files_->Select(std::string_view(previous));
        // Covers both a file that has disappeared and one that OnLocaleFileChanging refused, since
        // Select answers true in the second case.
        if (selected() == nullptr)
            SelectionLost();
    } else if (auto_load()) {
        do_load();
    }
}

// Does the work of a change to English by hand: selected_ is already null at this point, so
// set_selected(nullptr) would return at once and the windows would keep the old texts.
void TLocaliser::SelectionLost()
{
    notify_language_choices(lnLocaleChange, nullptr);
    restore_original();
    if (OnLocaleFileChanged)
        OnLocaleFileChanged(*this, nullptr);
}

int TLocaliser::parse_components(components::Component* component, bool Auto_create,
    bool Update_original, std::vector<std::string>* additionnal_source_list)
{
    // The context lends the walk this localiser's own tables, property list and counters; nothing
    // in it is owned.
    localisation::WalkContext context;
    context.table = in_comps_.get();
    context.props = prop_list_.get();
    context.localiserComponent = this;
    context.localiser = this;
    context.counters = &counters_;
    return localisation::ParseComponents(
        context, component, Auto_create, Update_original, additionnal_source_list);
}

// For a component created after the start-up, such as a new window: binds its entries first, then
// updates only the entries whose source is the component or something it owns at any depth.
// Returns the number the walk reports.
int TLocaliser::translate_component(components::Component* component)
{
    const int bound = parse_components(component, false, false, nullptr);
    // Follows the owners upwards; an entry bound to no component has a null source and is left
    // out.
    const auto within = [component](const components::Component* c) {
        for (; c != nullptr; c = c->Owner())
            if (c == component)
                return true;
        return false;
    };
    // Without a language the English texts: restoring them leaves the entries' translations
    // in place, which would otherwise still count as usable.
    for (std::size_t i = 0; i < in_comps_->Count(); ++i)
        if (Tin_comp_string& entry = in_comps_->Items(i); within(entry.source())) {
            if (selected() != nullptr)
                entry.update_locale(false);
            else
                entry.restore_original();
        }
    return bound;
}

// Adds to files_ without clearing it, so a fresh listing needs files_->Clear() first. The answer
// tells whether this call added a file.
bool TLocaliser::parse_translation()
{
    // Edit mode looks only in the program folder. Otherwise the configured folder comes before the
    // shipped one, so a file there hides a shipped file of the same name.
    std::vector<std::string> folders
        = { EditMode ? program_folder() : GetSpecialPath(folder_origin, folder_name, "") };
    if (!EditMode && !shipped_folder.empty())
        folders.push_back(shipped_folder);
    const std::string prefix = file_prefix;
    std::vector<std::string> listed; // names already listed: the first folder's file wins
    bool added = false;
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        // The name is only a first sieve: with the prefix "Zarn_", both "Zarn_fr.ini" and
        // "Zarn_original.ini" pass, and Load decides which is a translation.
        const std::vector<std::string> names = FolderFiles(folder, [&](const std::string& name) {
            return StartsWithText(name, prefix) && EndsWithText(name, ".ini")
                && std::none_of(listed.begin(), listed.end(),
                    [&](const std::string& other) { return platform::SameText(other, name); });
        });
        for (const std::string& name : names) {
            auto file = std::make_unique<TLocale_file>(this);
            if (!file->Load(WithSlash(folder) + name))
                continue;
            bool allowed = true;
            if (OnLocaleFileFound)
                OnLocaleFileFound(*this, *file, allowed);
            if (!allowed)
                continue;
            // Recorded only once the file is accepted, so one that fails to load or is refused
            // does not hide its namesake in the next folder.
            listed.push_back(name);
            files_->Add(std::move(file));
            added = true;
        }
    }
    return added;
}

// The machine-wide value is asked first and wins over the user's own. Nothing is returned without
// a registry key, and do_load then goes by the user's locale.
std::optional<std::string> TLocaliser::RememberedFileName() const
{
    if (reg_key.empty())
        return std::nullopt;
    if (std::optional<std::string> machine = ReadLocaleFile(platform::RegRoot::HKLM, reg_key))
        return machine;
    return ReadLocaleFile(platform::RegRoot::HKCU, reg_key);
}

void TLocaliser::RememberFileName(const std::string& fileName) const
{
    // A settings store that cannot be written leaves the remembered choice as it was.
    platform::Registry user(platform::RegRoot::HKCU);
    // The user's key is created when missing. The machine's key is a fallback for when that fails,
    // and it is opened only if it exists already.
    if (user.OpenKey(reg_key, true)) {
        user.WriteString(kLocaleFileValue, fileName);
        return;
    }
    platform::Registry machine(platform::RegRoot::HKLM);
    if (machine.OpenKey(reg_key, false))
        machine.WriteString(kLocaleFileValue, fileName);
}

bool TLocaliser::do_load()
{
    // A remembered name is never empty, as ReadLocaleFile drops empty values, so Select cannot
    // mistake it for a request for the user's locale.
    const std::optional<std::string> remembered = RememberedFileName();
    // A remembered file that is gone does not fall back to the user's language.
    const bool found = remembered ? files_->Select(*remembered) : files_->Select(std::uint32_t(0));
    // The handler gets the remembered name, or an empty one when it was the user's locale that had
    // no file.
    if (!found && OnAutoLoadFailed)
        OnAutoLoadFailed(*this, remembered.value_or(std::string()));
    return found;
}

// Loads both tables from a translation file. The callers publish afterwards, because the lookup
// table that localise reads is not touched here.
bool TLocaliser::ApplyIni(const platform::IniFile& ini)
{
    using namespace localisation;
    // The header is checked before the tables are touched, so a refused file leaves them as they
    // were. A missing version reads as 0 and is refused too.
    if (ini.ReadString(kLocaleSection, "Ident") != kLocaleIdent
        || ini.ReadInteger(kLocaleSection, "version", 0) <= 0)
        return false;
    in_code_->Load(ini, EditMode);
    in_comps_->Load(ini, EditMode);
    // In edit mode the translations are loaded for editing but not put on the running program.
    if (!EditMode) {
        in_code_->update_locale(false);
        in_comps_->update_locale(false);
    }
    // The tables now hold what the file holds, so there is nothing to save.
    ClearModified();
    return true;
}

bool TLocaliser::apply_translation_file(TLocale_file& file)
{
    if (!file.Valid())
        return false;
    // Entries that became obsolete go before the new file is read. This may mark the localiser as
    // modified; ApplyIni clears the mark when it succeeds.
    remove_obsolete();
    platform::IniFile ini;
    const bool applied = bool(ini.LoadFromFile(file.FQfile_name())) && ApplyIni(ini);
    // A file that could not be applied loses its validity, so Select passes over it from then on.
    file.valid_ = applied;
    PublishTranslations();
    return applied;
}

// Applies a file by path without listing or selecting it: selected() and the remembered name stay
// as they are. The header object serves only to check the file and to give its full name.
bool TLocaliser::load_translation_file(const std::string& fileName)
{
    TLocale_file header(this);
    if (!header.Load(fileName))
        return false;
    platform::IniFile ini;
    const bool applied = bool(ini.LoadFromFile(header.FQfile_name())) && ApplyIni(ini);
    PublishTranslations();
    return applied;
}

// With a name, loads that file and runs the start-up again, then returns the name whether or not
// the file could be read. Without one, tries the catalogues of the program folder and returns an
// empty string in every case, so the result says nothing about success.
std::string TLocaliser::load_original(const std::string& fileName)
{
    if (!fileName.empty()) {
        originalFileName_ = fileName;
        platform::IniFile ini;
        if (ini.LoadFromFile(fileName))
            load_original(ini);
        // The start-up calls this method again, but with an empty name; that branch does not call
        // init_localisation, which is what ends the recursion.
        init_localisation();
        return fileName;
    }
    std::vector<std::string> candidates;
    GetAllOriginalFiles(candidates);
    const std::string folder = program_folder();
    for (const std::string& name : candidates) {
        // Set before the attempt, so when no candidate is accepted it keeps the name of the last
        // one tried.
        originalFileName_ = folder + name;
        platform::IniFile ini;
        if (ini.LoadFromFile(originalFileName_) && load_original(ini))
            break;
    }
    return {};
}

bool TLocaliser::load_original(const platform::IniFile& ini)
{
    using namespace localisation;
    // A missing revision counts as 0 and is accepted; a negative one refuses the file before any
    // setting has changed.
    const std::int32_t fileRevision = ini.ReadInteger(kOriginalSection, "revision", 0);
    if (fileRevision < 0)
        return false;
    revision = fileRevision;
    platform::TDateTime date = 0;
    if (!TryParseEnUsDateTime(ini.ReadString(kOriginalSection, "save_date"), date))
        date = 0;
    originalDate_ = date;
    // The current value is passed as the default here and in the reads below, so a key the file
    // lacks keeps the setting the program made.
    originalDateLocale_ = ReadPlain(ini, kOriginalSection, "save_date_locale", originalDateLocale_);
    folder_name = ReadPlain(ini, kOriginalSection, "folder_name", folder_name);
    const std::string origin = ini.ReadString(kOriginalSection, "folder_origin");
    // The position in kOriginNames is the enum value: "SP_APPDATA" is found at 4 and becomes
    // Tspecial_Path(4). Saving indexes the same array, so its order has to follow the enum. An
    // unknown name leaves folder_origin unchanged.
    for (std::size_t i = 0; i < std::size(kOriginNames); ++i)
        if (platform::SameText(origin, kOriginNames[i]))
            folder_origin = Tspecial_Path(i);
    file_prefix = ReadPlain(ini, kOriginalSection, "file_prefix", file_prefix);
    reg_key = ReadPlain(ini, kOriginalSection, "reg_key", reg_key);
    exeRev_ = ReadPlain(ini, kOriginalSection, "exe_rev", exeRev_);
    in_code_->Load_original(ini);
    in_comps_->Load_original(ini);
    PublishTranslations();
    return true;
}

// Returns the path written, or an empty string on failure. The default name is the prefix plus
// "original.ini": "Zarn_" gives "Zarn_original.ini", which GetAllOriginalFiles can find again,
// whereas a prefix without the underscore would give a name it does not match.
std::string TLocaliser::save_original(const std::string& fileName)
{
    const std::string path = fileName.empty()
        ? GetSpecialPath(folder_origin, folder_name, file_prefix + "original.ini")
        : fileName;
    if (path.empty())
        return {};
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    // create_directories also returns false when the folder exists already, so only a false
    // together with an error is a failure.
    if (!folder.empty() && !std::filesystem::create_directories(folder, error) && error) {
        GlobalAddLogFmt(LK_ERROR, kCannotCreateFolder, { folder.string(), error.message() });
        return {};
    }
    originalFileName_ = path;
    platform::IniFile ini;
    // Everything is gathered in memory first; the disk is touched only by SaveToFile.
    save_original(ini);
    // The old file stays whole until the new one is complete.
    if (const platform::FileResult written = ini.SaveToFile(path); !written) {
        GlobalAddLogFmt(LK_ERROR, kCannotWriteOriginal, { path, written.message });
        return {};
    }
    return path;
}

bool TLocaliser::save_original(platform::IniFile& ini)
{
    using namespace localisation;
    // One reading of the clock serves both dates, so the en-US text that load_original parses and
    // the text in the local format name the same moment.
    const platform::TDateTime now = platform::Now();
    originalDate_ = now;
    originalDateLocale_ = platform::FormatDateTime("dddddd tt", now);
    std::string version;
    GetFileVersionString({}, version);
    exeRev_ = UniExtractFileName(GetModuleFilePath()) + " (" + version + ")";
    ini.WriteInteger(kOriginalSection, "revision", revision);
    ini.WriteString(kOriginalSection, "save_date", EnUsDateTimeText(now));
    WritePlain(ini, kOriginalSection, "save_date_locale", originalDateLocale_);
    WritePlain(ini, kOriginalSection, "folder_name", folder_name);
    // A value outside the array is written as SP_NONE rather than read past its end.
    ini.WriteString(kOriginalSection, "folder_origin",
        std::size_t(folder_origin) < std::size(kOriginNames) ? kOriginNames[folder_origin]
                                                             : kOriginNames[SP_NONE]);
    WritePlain(ini, kOriginalSection, "file_prefix", file_prefix);
    WritePlain(ini, kOriginalSection, "reg_key", reg_key);
    WritePlain(ini, kOriginalSection, "exe_rev", exeRev_);
    in_code_->Save_original(ini);
    in_comps_->Save_original(ini);
    return true;
}

// Stricter than load_original without a name: the file must really contain a revision, and a
// negative or unreadable one passes on to the next candidate. originalFileName_ changes only for
// the candidate chosen.
bool TLocaliser::parse_original()
{
    std::vector<std::string> candidates;
    GetAllOriginalFiles(candidates);
    const std::string folder = program_folder();
    for (const std::string& name : candidates) {
        platform::IniFile ini;
        if (!ini.LoadFromFile(folder + name)
            || !ini.ValueExists(localisation::kOriginalSection, "revision")
            || ini.ReadInteger(localisation::kOriginalSection, "revision", -1) < 0)
            continue;
        originalFileName_ = folder + name;
        return load_original(ini);
    }
    return false;
}

// Replaces the contents of `list` with bare names in upper-cased order; callers put
// program_folder() in front.
void TLocaliser::GetAllOriginalFiles(std::vector<std::string>& list) const
{
    list = FolderFiles(program_folder(),
        [](const std::string& name) { return EndsWithText(name, "_original.ini"); });
}

std::unique_ptr<TLocale_file> TLocaliser::build_translation_file(std::uint32_t lcid)
{
    auto file = std::make_unique<TLocale_file>(this);
    file->SetLocaleDefaults(lcid);
    return file;
}

// The new file is written but not added to files_, so it can be selected only after
// parse_translation has listed it.
std::string TLocaliser::Generate_translation_file(std::uint32_t lcid)
{
    const std::unique_ptr<TLocale_file> file = build_translation_file(lcid);
    file->Save();
    if (OnFileSaved)
        OnFileSaved(*this, file->FQfile_name());
    return file->FQfile_name();
}

// The flag is true for the file in force; with the original texts in force it is false for every
// file.
void TLocaliser::enum_locales(const std::function<void(TLocale_file&, bool)>& fn)
{
    for (std::size_t i = 0; i < files_->Count(); ++i)
        fn(files_->Items(i), &files_->Items(i) == selected());
}

// A removal makes the tables differ from their file, hence the modified mark. Publishing drops the
// removed texts from what localise finds.
int TLocaliser::remove_obsolete()
{
    const int removed = in_code_->remove_obsolete() + in_comps_->remove_obsolete();
    if (removed > 0)
        SetModified();
    PublishTranslations();
    return removed;
}

void TLocaliser::restore_original()
{
    in_code_->restore_original();
    in_comps_->restore_original();
    PublishTranslations();
}

void TLocaliser::clear_localisation()
{
    in_code_->clear_localisation();
    in_comps_->clear_localisation();
    PublishTranslations();
}

// A choice that registers late is brought up to date: first every file already listed, then the
// language in force, so that the selected file is known to it before it is named. A null or
// already registered choice is ignored, which keeps files from being listed twice.
void TLocaliser::RegisterLanguageChoice(localisation::LanguageChoice* choice)
{
    if (choice == nullptr || std::find(choices_.begin(), choices_.end(), choice) != choices_.end())
        return;
    choices_.push_back(choice);
    for (std::size_t i = 0; i < files_->Count(); ++i)
        choice->locale_notif(*this, lnAddLocale, &files_->Items(i));
    choice->locale_notif(*this, lnLocaleChange, selected());
}

// The choice is taken off the list first, then told to drop each file. One that is being destroyed
// gets no call, as it can no longer be used.
void TLocaliser::UnregisterLanguageChoice(localisation::LanguageChoice* choice)
{
    const auto it = std::find(choices_.begin(), choices_.end(), choice);
    if (it == choices_.end())
        return;
    choices_.erase(it);
    if (!choice->Destroying())
        for (std::size_t i = 0; i < files_->Count(); ++i)
            choice->locale_notif(*this, lnRemoveLocale, &files_->Items(i));
}

void TLocaliser::notify_language_choices(Tlocalenotification notification, TLocale_file* file)
{
    // A list box may unregister itself while it is told.
    const std::vector<localisation::LanguageChoice*> choices = choices_;
    // Walks a copy but checks the live list before each call, so a choice removed by an earlier
    // one in the same round is not called through a stale pointer.
    for (localisation::LanguageChoice* choice : choices)
        if (std::find(choices_.begin(), choices_.end(), choice) != choices_.end()
            && !choice->Destroying())
            choice->locale_notif(*this, notification, file);
}

// A language change is a single message with the file in force, null meaning English; the other
// notifications go out once per listed file.
void TLocaliser::notify_language_choices(Tlocalenotification notification)
{
    if (notification == lnLocaleChange) {
        notify_language_choices(notification, selected());
        return;
    }
    for (std::size_t i = 0; i < files_->Count(); ++i)
        notify_language_choices(notification, &files_->Items(i));
}

// The lock covers only the copying of the shared pointer. The search runs outside it on a table
// that is never changed after publishing, and the copy keeps that table alive if another is
// published meanwhile. Before the first publishing, or for an unknown text, the original comes
// back.
std::string TLocaliser::localise(const std::string& original)
{
    std::shared_ptr<const Translations> table;
    {
        std::lock_guard lock(translationsLock_);
        table = translations_;
    }
    if (table) {
        const auto it = table->find(original);
        if (it != table->end())
            return it->second;
    }
    return original;
}

// Has to run after each change to the in-code table, since localise sees nothing but the published
// copy. The new table is built completely before the lock is taken, so readers get the old one or
// the new one, never a part.
void TLocaliser::PublishTranslations()
{
    auto table = std::make_shared<Translations>();
    for (std::size_t i = 0; i < in_code_->Count(); ++i) {
        // When two entries share an original, only the one that Find returns counts; if that one
        // is not fit to apply, the text stays untranslated even if the other has a translation.
        const Tin_code_string& entry = in_code_->Items(i);
        // The entry a lookup finds decides, as the table's own index would.
        if (entry.OkToApply() && in_code_->Find(entry.original()) == &entry)
            (*table)[entry.original()] = entry.locale();
    }
    std::shared_ptr<const Translations> old;
    {
        std::lock_guard lock(translationsLock_);
        old = std::exchange(translations_, std::move(table));
    }
    // The old table goes here, outside the lock, unless a reader still holds it.
}

void TLocaliser::DoStoredStringNotify(TStored_string& item, localisation::TableAction action)
{
    if (OnStoredStringNotify)
        OnStoredStringNotify(*this, item, action);
}

// Asks to be told when the component is freed; Notification then removes the table's references to
// it, which would otherwise dangle.
void TLocaliser::WatchComponent(components::Component* component)
{
    if (component != nullptr && component != this)
        component->FreeNotification(this);
}

void TLocaliser::Notification(components::Component* component, components::Operation operation)
{
    // The table may be gone already, as the destructor releases it before the component base ends.
    if (operation == components::Operation::opRemove && in_comps_)
        in_comps_->Remove_component_ref(component);
}

// Edit mode uses the current folder; otherwise it is the folder that parse_translation searches
// first.
std::string TLocaliser::locale_file_path(std::string_view fileName) const
{
    if (EditMode)
        return WithSlash(platform::CurrentFolder()) + std::string(fileName);
    return GetSpecialPath(folder_origin, folder_name, fileName);
}

void TLocaliser::SaveTables(platform::IniFile& ini) const
{
    in_code_->Save(ini, true);
    in_comps_->Save(ini, true);
}

// ---- the program's localiser ----

namespace localisation {

void NotifyApplicationActivated()
{
    // A start-up may create or free localisers; each one waiting now is asked once.
    const std::vector<TLocaliser*> waiting = gAwaitingActivation;
    // app_activate takes its localiser off the live list, and a destroyed localiser takes itself
    // off too. Looking a pointer up there before using it therefore shows that it still exists and
    // still waits.
    for (TLocaliser* localiser : waiting)
        if (std::find(gAwaitingActivation.begin(), gAwaitingActivation.end(), localiser)
            != gAwaitingActivation.end())
            localiser->app_activate();
}

InCodeTexts OwnInCodeTexts()
{
    // Static storage keeps the array alive after the return, so the result may refer to it.
    static constexpr InCodeText kTexts[] = {
        { kCannotCreateFolder, 1, "log" },
        { kCannotWriteOriginal, 1, "log" },
    };
    return kTexts;
}

// Must come before SetProgramLocaliserSettings, which copies the registered texts into the table;
// a later registration has no effect until that function runs again.
void RegisterInCodeTexts(InCodeTexts texts)
{
    gInCodeTexts.push_back(texts);
}

void ClearInCodeTexts()
{
    gInCodeTexts.clear();
}

// Meant to run before the start-up: the catalogue read there uses these values as defaults and may
// replace the revision, folder, prefix and registry key. It clears the property list and the
// in-code table, so entries added earlier are lost.
void SetProgramLocaliserSettings(TLocaliser& localiser)
{
    localiser.revision = kProgramCatalogueRevision;
    localiser.folder_name = "Lang";
    localiser.folder_origin = SP_NONE;
    localiser.file_prefix = "Zarn_";
    localiser.reg_key = "Software\\Corvantis\\Albarix";
    // Makes set_selected remember each chosen file and lets the start-up select the remembered
    // one.
    localiser.set_auto_load(true);
    localiser.translator_team = "Corvantis";
    // The program's catalogue and the translations installed with it are among its data
    // files beside the executable.
    const std::string data
        = (std::filesystem::path(GetModuleFilePath()).parent_path() / "data").string();
    localiser.set_program_folder(data);
    // Searched after the configured folder, so a user's file of the same name goes first.
    localiser.shipped_folder = data + "/Lang";
    // The default rows less "EmptyText", which no window of the program has.
    Tsaved_props defaults;
    // The defaults are built in a separate list so that the unwanted row can be left out while
    // copying.
    defaults.SetDefaultProps();
    Tsaved_props& props = localiser.prop_list();
    props.Clear();
    for (std::size_t i = 0; i < defaults.Count(); ++i)
        if (defaults.Items(i).name != "EmptyText")
            defaults.Items(i).AssignTo(props.Add());
    Tin_code_strings& table = localiser.in_code();
    table.Clear();
    for (const InCodeTexts& texts : gInCodeTexts)
        for (const InCodeText& text : texts) {
            bool found = false;
            auto& entry = static_cast<Tin_code_string&>(table.Find_or_add(text.original, found));
            // A text registered more than once keeps the revision and tag of its first
            // registration.
            if (found)
                continue;
            entry.revision = text.revision;
            entry.set_tag(std::string(text.tag));
        }
    localiser.PublishTranslations();
}

} // namespace localisation
