// Pictures inserted one by one into the bound album of a project shown in the structure tree
// and the thumbnail panel, as an import does: each insertion is an undoable command whose
// structure event reaches the tree and the panel, and the command state is applied once the
// event loop turns. Reported per picture; the goal is that 10,000 pictures cost at most 1.5
// times per picture what 1,000 cost.
#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>

#include "KivoScrollPanel.h"
#include "MainNodeViews.h"
#include "StructTreeSupport.h"
#include "U_Morb3_StructView.h"

namespace {

void BM_InsertPicturesIntoBoundAlbum(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const TKivo_NodeInfo* picture = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        {
            treetest::SampleProject sample;
            picture = FindNodeInfo("PhotoAlbum");
            T_Morb3_StructView tree;
            TKivoScrollPanel panel;
            tree.resize(300, 600);
            panel.resize(600, 400);
            tree.show();
            binding::NodeViews views(sample.engine, tree, panel);
            views.Attach();
            views.SetCurrentProject(sample.project);
            views.DoBindNode(TViewSender::Window, sample.album2);
            sample.engine.BindNode(sample.album2);
            QApplication::processEvents();
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < count; ++i)
                sample.engine.AddNode(picture);
            QApplication::processEvents();
            const std::chrono::duration<double, std::micro> spent
                = std::chrono::steady_clock::now() - start;
            state.PauseTiming();
            state.counters["us_per_picture"] = spent.count() / count;
            if (sample.album2->GetChildCount() != count + 2)
                state.SkipWithError("pictures went missing");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_InsertPicturesIntoBoundAlbum)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
