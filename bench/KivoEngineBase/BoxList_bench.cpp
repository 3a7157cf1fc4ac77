// An album of 2,000 pictures: sorted from reverse order into order as one undoable command
// (goal: well under a second), and filled picture by picture, both in milliseconds.
#include <benchmark/benchmark.h>

#include "KivoProjectNodes.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_ManagedEngine.h"
#include "U_Kivo_PhotoBoxList.h"

namespace {

constexpr int kPictures = 2000;

std::unique_ptr<TKivo_Node> Picture(int i)
{
    auto photo = New<TKivo_PhotoBoxList>();
    const std::string name = "IMG_" + std::to_string(10000 + i) + ".JPG";
    photo->SetName(name);
    photo->SetDisplayName(name);
    photo->SetFileName("/home/me/Pictures/2026/Trip/" + name);
    photo->SetExt(".JPG");
    photo->SetDate(46000.0 + i / 1440.0);
    return photo;
}

// Each round sorts the reversed album by name and undoes the sort, so the next round starts
// from reverse order again.
void BM_SortReversedAlbum(benchmark::State& state)
{
    RegisterProjectTestTypes();
    TKivo_ManagedEngine kivo;
    TKivo_Project* project = kivo.AddProject();
    kivo.BindProject(project);
    kivo.AddClip(FindNodeInfo("TKivo_Clip"));
    std::unique_ptr<TKivo_Node> node = New<TKivo_BoxList>();
    auto* list = static_cast<TKivo_BoxList*>(node.get());
    project->Clip(0)->Group()->Add(node);
    for (int i = kPictures - 1; i >= 0; --i) {
        std::unique_ptr<TKivo_Node> picture = Picture(i);
        list->Add(picture);
    }
    for (auto _ : state) {
        if (!kivo.SortNodes(list, KIVO_SORT_BY_NAME, true))
            state.SkipWithError("the album could not be sorted");
        state.PauseTiming();
        kivo.undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SortReversedAlbum)->Unit(benchmark::kMillisecond);

void BM_InsertPictures(benchmark::State& state)
{
    RegisterProjectTestTypes();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<TKivo_Node>> pictures;
        for (int i = 0; i < kPictures; ++i)
            pictures.push_back(Picture(i));
        auto list = New<TKivo_BoxList>();
        state.ResumeTiming();
        for (auto& picture : pictures)
            list->Insert(list->GetChildCount(), picture);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertPictures)->Unit(benchmark::kMillisecond);

} // namespace
