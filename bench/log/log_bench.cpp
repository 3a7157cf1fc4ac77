// The cost of logging during a publication: 100,000 records from several threads through the
// global entry point, with the program's two files (the crash-log file mirrors every record),
// or with both written only at the stop. Timed until the crash-log file holds every record. The log
// runs in a temporary application-data folder.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "U_LogComponent.h"

namespace {

constexpr int kRecords = 100000;

class TempDataHome {
public:
    TempDataHome()
    {
        char tmpl[] = "/tmp/albarix-log-bench-XXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            std::abort();
        dir_ = tmpl;
        setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    }
    ~TempDataHome()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::string dir_;
};

// Arguments: thread count, crash-log file on (1) or off (0).
void BM_LogRecords(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const bool crashLog = state.range(1) != 0;
    TempDataHome home;
    for (auto _ : state) {
        state.PauseTiming();
        auto log = std::make_unique<Tlog>();
        SetProgramLogFiles(*log);
        if (!crashLog)
            log->Files()[1].set_trigger(LST_AT_PROGRAM_CLOSE); // written once, at the stop
        log->Start();
        state.ResumeTiming();

        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([t, threads] {
                for (int i = t; i < kRecords; i += threads)
                    GlobalAddLogFmt(
                        LK_INFO, "Uploading picture %d of %d: %s", { i, kRecords, "IMG_0001.JPG" });
            });
        for (auto& w : workers)
            w.join();
        // An error record returns once a save has covered it and every record before it, so
        // the time includes the files' catching up.
        GlobalAddLog(LK_ERROR, "publication failed");

        state.PauseTiming();
        log.reset(); // the stop record and the final saves are not counted
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_LogRecords)
    ->ArgNames({ "threads", "crashlog" })
    ->Args({ 8, 1 })
    ->Args({ 8, 0 })
    ->Args({ 1, 1 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
