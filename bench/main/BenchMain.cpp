// The main of the benchmark programs that need the program's start-up: the benchmarks run
// between AlbarixInit and AlbarixDone. Built twice: bench_main, and bench_main_qt, which first
// makes a Qt application on the offscreen platform for the benchmarks that draw or use widgets.
#include <benchmark/benchmark.h>

#ifdef ALBARIX_BENCH_QT
#include <QApplication>
#endif

#include "AlbarixStartup.h"

int main(int argc, char** argv)
{
#ifdef ALBARIX_BENCH_QT
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
#endif
    AlbarixInit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AlbarixDone();
    return 0;
}
