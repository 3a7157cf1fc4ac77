// What publication needs of the video converter, Debian's ffmpeg: where the program is, the
// work folder its files go to, their names, the duration it reports and the two command lines
// that make the published files. Every command is an argv array; nothing goes through a shell.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

// The converter's name in the program folder and in PATH.
inline constexpr const char* kProgramName = "ffmpeg";

// The converter: "ffmpeg" in `softwareFolder` when an executable file is there, else the bare
// name, which the process start looks up in PATH.
std::string ProgramPath(const std::string& softwareFolder);

// The work folder "Corvantis" below the user's application-data folder, made (mode 0700) when
// it is missing. False, with the cause in `error`, when it cannot be made.
bool WorkFolder(std::string& folder, std::string& error);

// A path in the work folder: a pseudo-random number from 0 to 268435454 followed by `suffix`
// ("_video.flv"), made with a generator seeded once from the clock. A name that already exists
// is never given. Empty, with the cause in `error`, when the folder cannot be made.
std::string NewWorkFileName(const std::string& suffix, std::string& error);

// The duration in whole seconds from the converter's description of its input: the first line
// holding "Duration:" counts; the text starting one character after that word's colon and
// ending before the line's last character must hold at least ten characters, "HH:MM:SS" at
// its start. Anything else gives 0; so does a field that is not two digits.
std::int64_t ParseDuration(std::string_view info);

// How long a duration probe may run before it is stopped, and how often it is looked at.
struct ProbeLimits {
    std::chrono::milliseconds timeout { 60000 };
    std::chrono::milliseconds step { 20 };
};
ProbeLimits GetProbeLimits();
// Tests lower the limits; any thread, before the probes they affect.
void SetProbeLimits(const ProbeLimits& limits);

// The input as the converter reads it: always a local file ("file:" in front), so a name that
// looks like an address or a protocol is never fetched.
std::string InputArgument(const std::string& path);

// The second conversion: the converted Flash video into an H.264/AAC MP4 of the same size that
// browsers play, its index at the front so playback starts before the whole file arrived.
std::vector<std::string> BrowserVideoCommand(
    const std::string& program, const std::string& flvFile, const std::string& mp4File);

} // namespace converter
