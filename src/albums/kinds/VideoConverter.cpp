/*
 * Finds the converter program, names its work files, reads the duration out of its output and
 * builds the command line for the browsers' copy. Nothing here starts a process; callers get
 * paths, argument lists and limits to run with. One mutex guards the two pieces of shared state,
 * the random generator and the probe limits.
 */
#include "VideoConverter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

#include "U_UniFile.h"
#include "XdgFolders.h"

namespace {

// Guards the generator and the probe limits; any thread (the run thread names work files).
std::mutex gMutex;
converter::ProbeLimits gProbeLimits;

// Seeded once from the clock, on first use.
std::mt19937& Generator()
{
    static std::mt19937 generator(static_cast<std::mt19937::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count()));
    // The reference outlives any lock taken here, so the caller must hold gMutex for as long as it
    // draws numbers.
    return generator;
}

// The length is tested first, which keeps both index accesses in range; a sign, a space or a
// single digit fails.
bool IsDigitPair(std::string_view text)
{
    return text.size() == 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9';
}

// Valid only after IsDigitPair has accepted the text: "07" gives 0 * 10 + 7 = 7.
int PairValue(std::string_view text)
{
    return (text[0] - '0') * 10 + (text[1] - '0');
}

} // namespace

std::string converter::ProgramPath(const std::string& softwareFolder)
{
    if (!softwareFolder.empty()) {
        const std::string beside = UniIncludeTrailingBackslash(softwareFolder) + kProgramName;
        // A folder can carry the execute bit too, hence the test for a regular file; stat follows
        // links, so a link to the program counts.
        struct stat st { };
        if (::stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode)
            && ::access(beside.c_str(), X_OK) == 0)
            return beside;
    }
    return kProgramName;
}

bool converter::WorkFolder(std::string& folder, std::string& error)
{
    const std::string appData = platform::AppDataFolder();
    if (appData.empty()) {
        error = "no application-data folder";
        return false;
    }
    folder = UniIncludeTrailingBackslash(appData) + "Corvantis";
    if (UniDirectoryExists(folder))
        return true;
    // The parent may be missing on a fresh account; only our own folder is kept private.
    std::error_code ignored;
    // A failure here needs no report of its own, because the mkdir below then fails and supplies
    // the cause.
    std::filesystem::create_directories(appData, ignored);
    // EEXIST is accepted since another process may have made the folder after the check above; the
    // test that follows catches a plain file of that name.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create the work folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    if (!UniDirectoryExists(folder)) {
        error = "the work folder " + folder + " is not a folder";
        return false;
    }
    return true;
}

std::string converter::NewWorkFileName(const std::string& suffix, std::string& error)
{
    std::string folder;
    if (!WorkFolder(folder, error))
        return {};
    // Taken only after WorkFolder is done and held through the loop, as each round draws from the
    // shared generator.
    std::lock_guard<std::mutex> lock(gMutex);
    std::uniform_int_distribution<int> number(0, 268435454);
    for (;;) {
        std::string name = folder + "/" + std::to_string(number(Generator())) + suffix;
        struct stat st { };
        // Only ENOENT shows that a name is free. lstat does not follow links, so even a dangling
        // link counts as taken.
        if (::lstat(name.c_str(), &st) != 0 && errno == ENOENT)
            return name;
    }
}

std::int64_t converter::ParseDuration(std::string_view info)
{
    std::size_t start = 0;
    while (start < info.size()) {
        std::size_t end = info.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = info.size();
        const std::string_view line = info.substr(start, end - start);
        start = end + 1;
        const std::size_t at = line.find("Duration:");
        if (at == std::string_view::npos)
            continue;
        // From one character after the colon to the line's last character but one.
        const std::size_t from = at + 10;
        // The first test keeps the unsigned subtraction in the second from wrapping round on a
        // short line.
        if (line.size() < from + 1 || line.size() - 1 - from < 10)
            return 0;
        const std::string_view t = line.substr(from, line.size() - 1 - from);
        const std::string_view h = t.substr(0, 2), m = t.substr(3, 2), s = t.substr(6, 2);
        if (!IsDigitPair(h) || !IsDigitPair(m) || !IsDigitPair(s))
            return 0;
        // "Duration: 00:01:30.50," leaves "00:01:30.50", so the result is (0 * 60 + 1) * 60 + 30 =
        // 90; the fraction is dropped.
        return (std::int64_t(PairValue(h)) * 60 + PairValue(m)) * 60 + PairValue(s);
    }
    return 0;
}

converter::ProbeLimits converter::GetProbeLimits()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gProbeLimits;
}

void converter::SetProbeLimits(const ProbeLimits& limits)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gProbeLimits = limits;
}

std::string converter::InputArgument(const std::string& path)
{
    return "file:" + path;
}

std::vector<std::string> converter::BrowserVideoCommand(
    const std::string& program, const std::string& flvFile, const std::string& mp4File)
{
    // With -nostdin and -y the converter neither reads the console nor stops to ask before
    // overwriting the output file.
    return { program, "-nostdin", "-y", "-i", InputArgument(flvFile), "-c:v", "libx264", "-pix_fmt",
        "yuv420p", "-c:a", "aac", "-movflags", "+faststart", mp4File };
}
