// Publishing the pictures of a photo album: every picture becomes a JPEG fitted into 1024 x
// 1024 with its metadata, a 64 x 64 thumbnail of its centre and a JPEG fitted into 320 x 320,
// all at quality 90. The album is a folder of 24-megapixel camera-like JPEGs (6000 x 4000,
// written once by cjpeg). Our side queues the pictures on a local exporter and lets its
// workers (the argument: how many) publish them; vipsthumbnail makes the same three outputs of
// the same folder, one run per output. Counters: CPU seconds (user and system, vipsthumbnail's
// as a child) and wall seconds per side, and `cpu_ratio` = our CPU time / vipsthumbnail's
// (goal: at most 0.32) with `wall_ratio` beside it.
#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "AlbarixStartup.h"
#include "BenchSupport.h"
#include "U_AlbarixExporterPhoto.h"
#include "U_AlbarixLocalExporter.h"
#include "U_Kivo_FTPExportable.h"
#include "U_Kivo_PhotoBoxList.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr int kPictures = 6;
constexpr int kQuality = 90;

double CpuSeconds(int who)
{
    rusage u {};
    ::getrusage(who, &u);
    const auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

struct Album {
    std::string folder;
    std::vector<std::string> pictures;
    bool ready = false;
    Album()
    {
        AlbarixInit();
        char pattern[] = "/tmp/albarix-publish-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        folder = pattern;
        ready = benchsupport::Run({ "mkdir", "-p", folder + "/album" });
        for (int i = 0; i < kPictures && ready; ++i)
            ready = benchsupport::MakeCameraPicture(folder, i, kWidth, kHeight, pictures);
    }
    ~Album()
    {
        if (!folder.empty())
            benchsupport::Run({ "rm", "-rf", folder });
        AlbarixDone();
    }
    // The album through the exporter's workers; false when a picture was not published.
    bool Ours(int workers) const
    {
        TKivo_Checker checker;
        {
            TAlbarixLocalExporter exporter;
            exporter.Folder = folder + "/ours";
            for (std::size_t i = 0; i < pictures.size(); ++i) {
                auto photo = New<TKivo_PhotoBoxList>();
                photo->SetFileName(pictures[i]);
                const std::string name = std::to_string(i) + ".jpg";
                exporter.NPPublishPhoto(*photo, &checker, 1024, 1024, "images/" + name, 64, 64,
                    "thumbs/" + name, kQuality, -1);
                exporter.NPPublishPhoto(
                    *photo, &checker, 320, 320, "piclens_thumbs/" + name, kQuality, -1);
            }
            exporter.NPStart(workers);
            exporter.WaitForWorkers();
        }
        return checker.Empty();
    }
    // The same three outputs, one vipsthumbnail run over the folder for each.
    bool Vips() const
    {
        const std::string out = folder + "/vips";
        const std::string q = "[Q=" + std::to_string(kQuality) + "]";
        const std::vector<std::vector<std::string>> runs = {
            { "vipsthumbnail", "--size", "1024", "-o", out + "/%s_large.jpg" + q },
            { "vipsthumbnail", "--size", "64x64", "--smartcrop", "centre", "-o",
                out + "/%s_thumb.jpg" + q },
            { "vipsthumbnail", "--size", "320", "-o", out + "/%s_320.jpg" + q },
        };
        if (!benchsupport::Run({ "mkdir", "-p", out }))
            return false;
        for (std::vector<std::string> args : runs) {
            args.insert(args.end(), pictures.begin(), pictures.end());
            if (!benchsupport::Run(args))
                return false;
        }
        return true;
    }
};

Album& Shared()
{
    static Album album;
    return album;
}

void PublishAlbum(benchmark::State& state)
{
    Album& album = Shared();
    if (!album.ready) {
        state.SkipWithError("cjpeg could not make the album");
        return;
    }
    const int workers = static_cast<int>(state.range(0));
    double oursCpu = 0, oursWall = 0, vipsCpu = 0, vipsWall = 0;
    for (auto _ : state) {
        const double c0 = CpuSeconds(RUSAGE_SELF);
        const auto t0 = std::chrono::steady_clock::now();
        if (!album.Ours(workers)) {
            state.SkipWithError("a picture was not published");
            return;
        }
        const auto t1 = std::chrono::steady_clock::now();
        const double c1 = CpuSeconds(RUSAGE_SELF), k1 = CpuSeconds(RUSAGE_CHILDREN);
        if (!album.Vips()) {
            state.SkipWithError("vipsthumbnail failed (install-deps --bench)");
            return;
        }
        const auto t2 = std::chrono::steady_clock::now();
        oursCpu += c1 - c0;
        oursWall += Seconds(t1 - t0);
        vipsCpu += CpuSeconds(RUSAGE_CHILDREN) - k1;
        vipsWall += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    const double n = double(state.iterations());
    state.counters["ours_cpu_s"] = oursCpu / n;
    state.counters["ours_wall_s"] = oursWall / n;
    state.counters["vips_cpu_s"] = vipsCpu / n;
    state.counters["vips_wall_s"] = vipsWall / n;
    state.counters["cpu_ratio"] = oursCpu / vipsCpu;
    state.counters["wall_ratio"] = oursWall / vipsWall;
}

} // namespace

BENCHMARK(PublishAlbum)
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
