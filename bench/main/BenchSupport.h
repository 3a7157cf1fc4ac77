// What the picture benchmarks share: running a tool to its end, and a folder of camera-like
// JPEGs written by cjpeg.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace benchsupport {

// Runs a program found on the PATH with `args` and waits for it; true when it exited with 0.
inline bool Run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A photograph-like picture with grain, edges and gradients, each index a little different,
// written at quality 90 as `folder`/album/IMG_<1000 + index>.jpg (the "album" folder must
// exist); its path is added to `pictures`. False when it could not be written.
inline bool MakeCameraPicture(
    const std::string& folder, int index, int width, int height, std::vector<std::string>& pictures)
{
    std::mt19937 rng(index);
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    ppm.reserve(ppm.size() + std::size_t(width) * std::size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int grain = int(rng() % 9) - 4;
            const int edge = (((x + 13 * index) / 97 + y / 61) & 1) * 40;
            ppm += char(std::clamp(x * 200 / width + edge + grain, 0, 255));
            ppm += char(std::clamp(y * 200 / height + grain, 0, 255));
            ppm += char(std::clamp(int(128 + 100 * std::sin(x * 0.01 + y * 0.02 + index)), 0, 255));
        }
    const std::string source = folder + "/source.ppm";
    FILE* f = std::fopen(source.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(ppm.data(), 1, ppm.size(), f) == ppm.size();
    if (std::fclose(f) != 0 || !written)
        return false;
    const std::string jpeg = folder + "/album/IMG_" + std::to_string(1000 + index) + ".jpg";
    pictures.push_back(jpeg);
    return Run({ "cjpeg", "-quality", "90", "-outfile", jpeg, source });
}

} // namespace benchsupport
