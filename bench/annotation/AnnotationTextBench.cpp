/*
 * Times saving, loading and undoing a large set of annotations, with the bare XML layer as the
 * yardstick for the first two. TextWorld creates a run with peaks, annotations and labels, and
 * keeps the saved text, which the load benchmarks read and which gives the byte count for the
 * throughput figures. Saving and loading share one large world and work on output or managers of
 * their own, so its annotations stay as built. The undo benchmark changes its annotations and
 * therefore has a smaller world to itself, which it restores at the end of each iteration.
 */
#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationUndo.h"
#include "annotation/CategoryLabel.h"
#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/XMLTree.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "prefs/SharedCategoryData.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// An MS-Run with 10^5 "MS/MS" point annotations (labels 0 ... 99999), half of them linked to
// peaks, and 10^4 "Comment" labels.
constexpr int kAnnotations = 100000;
constexpr int kComments = 10000;
constexpr int kUndoAnnotations = 10000;
// Given to each Save here, so the text kept by TextWorld and the text written in the timed loop
// cover the same content.
constexpr int kAll = 3;

// Needs a count of at least 1, since the comments are spread over indices 0 to count - 1. The name
// becomes part of the run's path and keeps two worlds in one process apart.
struct TextWorld
{
    Ptr<Gel> gel;
    AnnotationManager* manager = nullptr;
    std::string text;

    TextWorld(int count, int comments, const char* name)
    {
        // Two worlds can be built in one process; the registry is set up only if the category is
        // not there yet.
        if (SharedCategoryData::Find(NStr("MS/MS")) == nullptr)
            InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        const std::string path = std::string("/tmp/spx-bench-annotation-text-") + name + ".ims";
        CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())), gel);
        std::mt19937 random(42);
        // The margins leave room for the peak boxes built below: x from 2 to 19997 with 2 on
        // either side stays within 0 to 19999, and y from 1 to 3998 with 1 on either side within 0
        // to 3999.
        std::uniform_int_distribution<int> x(2, 19997);
        std::uniform_int_distribution<int> y(1, 3998);
        NDynamicArray<BaseSpot*> peaks(count / 2);
        std::vector<QPoint> points;
        for (int i = 0; i < count; ++i)
            points.emplace_back(x(random), y(random));
        // Every second point gets a peak, at the very position of its annotation. A point at (10,
        // 5) gets the box from (8, 4) to (12, 6).
        for (int i = 0; i < count; i += 2)
        {
            auto* peak = new Isotope();
            const QPoint at = points[std::size_t(i)];
            peak->SetPositionAndBox(at, QRect(at.x - 2, at.y - 1, at.x + 2, at.y + 1));
            peaks.Add(peak);
        }
        // The peaks join the run before any annotation is linked to them.
        gel->GetSpotsManager()->AddSpots(peaks, true);
        manager = gel->GetAnnotationManager();
        AnnotationCategory& msms = manager->FindOrCreateCategory(NStr("MS/MS"));
        std::vector<Annotation*> made;
        made.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i)
        {
            const QPoint at = points[std::size_t(i)];
            // Even annotations are linked, and i / 2 finds the peak made for the same point:
            // annotation 6 takes peaks[3]. Odd ones pass nullptr and stay unlinked.
            Annotation* a = Annotation::CreateAt(
                *manager, QRect(at.x, at.y, at.x, at.y),
                i % 2 == 0 ? peaks[i / 2] : nullptr);
            // The index serves as the text, so no two of these labels share a value.
            const std::string label = std::to_string(i);
            (void)a->AddLabel(msms, *msms.CreateValue(NStr(label.c_str())));
            made.push_back(a);
        }
        // Picks may repeat, so one annotation can be chosen for several comments while others get
        // none.
        std::uniform_int_distribution<int> pick(0, count - 1);
        for (int i = 0; i < comments; ++i)
        {
            const std::string comment = "comment " + std::to_string(i);
            (void)made[std::size_t(pick(random))]->AddLabelValue(NStr("Comment"),
                                                                  NStr(comment.c_str()));
        }
        manager->Save(text, kAll);
    }
};

TextWorld& GetTextWorld()
{
    static TextWorld world(kAnnotations, kComments, "large");
    return world;
}

void BM_AnnotationText_Save(benchmark::State& state)
{
    TextWorld& w = GetTextWorld();
    for (auto _ : state)
    {
        // A new string each time, so the growth of the buffer is part of the measured cost.
        std::string text;
        w.manager->Save(text, kAll);
        benchmark::DoNotOptimize(text.data());
    }
    // Counts the length of the text saved at set-up for each iteration, which is right as long as
    // the shared world is unchanged.
    state.SetBytesProcessed(state.iterations() * std::int64_t(w.text.size()));
}
BENCHMARK(BM_AnnotationText_Save)->Unit(benchmark::kMillisecond);

// The same annotation elements written with the XML layer alone.
void BM_AnnotationText_SaveBaseline(benchmark::State& state)
{
    TextWorld& w = GetTextWorld();
    // The tag names are made once ahead of the loop, so their construction is not timed.
    const NTagName root(NStr("Annotation Manager"));
    const NTagName block(NStr("Annotations"));
    const NTagName element(NStr("Annotation"));
    const NTagName labelTag(NStr("Label"));
    const NTagName names[] = {NTagName(NStr("X")),     NTagName(NStr("Y")),
                              NTagName(NStr("Left")),  NTagName(NStr("Top")),
                              NTagName(NStr("Right")), NTagName(NStr("Bottom"))};
    const NTagName spot(NStr("Spot Id"));
    const NTagName category(NStr("Category"));
    const NTagName value(NStr("Value"));
    const AnnotationContainer& container = w.manager->GetContainer();
    for (auto _ : state)
    {
        NOutputXML output(root);
        XMLNode annotations = output.GetNode().AddElement(block);
        for (int i = 0; i < container.GetCount(); ++i)
        {
            const Annotation& a = *container[i];
            XMLNode node = annotations.AddElement(element);
            const QRect r = a.GetRect();
            // Pairs with names by index: X and Left both take r.left, Y and Top both take r.top. A
            // point annotation at (10, 5) writes 10, 5, 10, 5, 10, 5.
            const int values[] = {r.left, r.top, r.left, r.top, r.right, r.bottom};
            for (int k = 0; k < 6; ++k)
                (void)node.SetAttributeInt(names[k], values[k]);
            // Written for the linked half only, so the baseline emits as many attributes as there
            // are links.
            if (a.GetLinkedPeak() != nullptr)
                (void)node.SetAttributeInt(spot, a.GetLinkedPeakId());
            for (int k = 0; k < a.GetLabelCount(); ++k)
            {
                XMLNode label = node.AddElement(labelTag);
                (void)label.SetAttribute(category, a.GetLabel(k)->GetCategory().GetName());
                (void)label.SetAttribute(value, a.GetLabel(k)->GetValueText());
            }
        }
        NBigString text;
        (void)output.WriteToString(text);
        benchmark::DoNotOptimize(text.GetText());
    }
}
BENCHMARK(BM_AnnotationText_SaveBaseline)->Unit(benchmark::kMillisecond);

void BM_AnnotationText_Load(benchmark::State& state)
{
    TextWorld& w = GetTextWorld();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Each load fills a manager of its own, made for the same run. Creating and destroying it
        // stay untimed.
        auto fresh = std::make_unique<AnnotationManager>(*w.gel);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fresh->Load(w.text, Gel::kDataVersion));
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(w.text.size()));
}
BENCHMARK(BM_AnnotationText_Load)->Unit(benchmark::kMillisecond);

// Parsing the same text alone.
void BM_AnnotationText_LoadBaseline(benchmark::State& state)
{
    TextWorld& w = GetTextWorld();
    // ReadFile takes a path, so the text is first written out, untimed and in binary mode to keep
    // its bytes unchanged. The measured time includes reading the file back.
    const std::string path = "/tmp/spx-bench-annotation-text.xml";
    if (std::FILE* file = std::fopen(path.c_str(), "wb"))
    {
        (void)std::fwrite(w.text.data(), 1, w.text.size(), file);
        (void)std::fclose(file);
    }
    const NTagName root(NStr("Annotation Manager"));
    for (auto _ : state)
    {
        XMLTree tree;
        benchmark::DoNotOptimize(
            tree.ReadFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())), root, false, false));
    }
    (void)std::remove(path.c_str());
}
BENCHMARK(BM_AnnotationText_LoadBaseline)->Unit(benchmark::kMillisecond);

// "Delete Category" over 10^4 annotations: capture, delete, undo, redo.
void BM_AnnotationUndo_DeleteCategory(benchmark::State& state)
{
    // Static, so repeated calls of this function reuse the world. With no comments, "MS/MS" is the
    // only category its annotations carry.
    static TextWorld w(kUndoAnnotations, 0, "undo");
    for (auto _ : state)
    {
        AnnotationsSnapShot snapshot;
        const AnnotationContainer& container = w.manager->GetContainer();
        std::vector<Annotation*> all;
        for (int i = 0; i < container.GetCount(); ++i)
            all.push_back(container[i]);
        // The timer covers gathering the pointers, this capture and the first two Restore calls;
        // the deletion itself is left out.
        snapshot.TakeList(all);
        state.PauseTiming();
        w.manager->DeleteCategory(NStr("MS/MS"));
        state.ResumeTiming();
        // The same call serves as undo and redo, which relies on Restore exchanging the kept state
        // with the current one. After the deletion the labels are back, gone, and back again, so
        // the number of calls must stay odd for the next iteration to find them.
        snapshot.Restore(*w.gel); // undo
        snapshot.Restore(*w.gel); // redo
        state.PauseTiming();
        snapshot.Restore(*w.gel); // back for the next round
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AnnotationUndo_DeleteCategory)->Unit(benchmark::kMillisecond);
} // namespace
