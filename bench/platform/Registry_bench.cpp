// Saving the option tree writes a few hundred values at once. Each single write re-reads the
// hive under its lock and saves it with fsync; a batch holds the lock once and saves once.
#include "Registry.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A hive in a fresh temporary folder, removed afterwards.
struct TempHive {
    std::string dir;
    TempHive()
    {
        char tmpl[] = "/tmp/albarix-registry-bench-XXXXXX";
        dir = ::mkdtemp(tmpl);
        ::setenv("ALBARIX_REGISTRY_USER", (dir + "/registry-user.reg").c_str(), 1);
    }
    ~TempHive() { std::filesystem::remove_all(dir); }
};

void WriteValues(int count)
{
    platform::Registry reg;
    reg.OpenKey("Software\\Corvantis\\Albarix\\AlbarixData\\Publish", true);
    for (int i = 0; i < count; ++i)
        reg.WriteString("Field" + std::to_string(i), "value of field " + std::to_string(i));
}

void BM_WriteEachValue(benchmark::State& state)
{
    TempHive hive;
    for (auto _ : state)
        WriteValues(static_cast<int>(state.range(0)));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WriteValuesInOneBatch(benchmark::State& state)
{
    TempHive hive;
    for (auto _ : state) {
        platform::RegistryBatch batch;
        WriteValues(static_cast<int>(state.range(0)));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReadValue(benchmark::State& state)
{
    TempHive hive;
    WriteValues(200);
    platform::Registry reg;
    reg.OpenKey("Software\\Corvantis\\Albarix\\AlbarixData\\Publish", false);
    for (auto _ : state)
        benchmark::DoNotOptimize(reg.ReadString("Field150"));
}

} // namespace

BENCHMARK(BM_WriteEachValue)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteValuesInOneBatch)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadValue)->Unit(benchmark::kMicrosecond);
