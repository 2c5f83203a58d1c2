#pragma once

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/CategoryLabel.h"
#include "base/NFilePath.h"
#include "base/NModificationNotifier.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "prefs/SharedCategoryData.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

/// Mirrors the overlays a pane's annotation layer would hold: per pane the categories, the
/// annotations with their labels, in the model's order, and the last text offsets and states.
class OverlayRecorder : public AnnotationOverlayHost
{
public:
    // Positions in the two vectors match the model's indices. The pointers are not owned. The two
    // maps are not trimmed when an annotation or label is removed, so their keys may outlast the
    // objects and serve for lookup only.
    struct PaneOverlays
    {
        std::vector<AnnotationCategory*> categories;
        std::vector<std::pair<Annotation*, std::vector<AnnotationLabel*>>> annotations;
        std::map<const Annotation*, QPoint> offsets;
        std::map<const AnnotationLabel*, int> labelStates;
    };

    // Keeps the host that was installed before, so that the destructor can put it back.
    OverlayRecorder() : m_previous(Install(this)) {}
    ~OverlayRecorder() override { (void)Install(m_previous); }

    void AddCategory(GelPane& pane, AnnotationCategory& category) override
    {
        auto& list = m_panes[&pane].categories;
        // The category must already be in the model, as its last one: with two in the list, the
        // new index has to be 2. A place further forward is reached by a following MoveCategory.
        EXPECT_EQ(category.GetIndex(), int(list.size()));
        list.push_back(&category);
    }
    void RemoveCategory(GelPane& pane, int index) override
    {
        auto& list = m_panes[&pane].categories;
        // A negative index becomes a huge unsigned value, so this one check covers both ends. On
        // failure ASSERT leaves the method before the erase.
        ASSERT_LT(std::size_t(index), list.size());
        list.erase(list.begin() + index);
    }
    void MoveCategory(GelPane& pane, int from, int to) override
    {
        auto& list = m_panes[&pane].categories;
        ASSERT_LT(std::size_t(from), list.size());
        ASSERT_LT(std::size_t(to), list.size());
        AnnotationCategory* moved = list[std::size_t(from)];
        list.erase(list.begin() + from);
        // Inserted after the erase, so to is the final index: in A B C D, moving 0 to 2 gives B C
        // A D, and moving 3 to 1 gives A D B C.
        list.insert(list.begin() + to, moved);
    }
    void AddAnnotation(GelPane& pane, Annotation& annotation) override
    {
        auto& list = m_panes[&pane].annotations;
        EXPECT_EQ(annotation.GetIndex(), int(list.size()));
        list.push_back({&annotation, {}});
    }
    void RemoveAnnotations(GelPane& pane, const std::vector<int>& indices) override
    {
        auto& list = m_panes[&pane].annotations;
        // Goes from the back so that the remaining indices stay valid, which requires them in
        // ascending order. Removing {1, 3} from a b c d takes d, then b, and leaves a c.
        for (auto it = indices.rbegin(); it != indices.rend(); ++it)
        {
            ASSERT_LT(std::size_t(*it), list.size());
            list.erase(list.begin() + *it);
        }
    }
    void ArrangeAnnotations(GelPane& pane, const std::vector<int>& from) override
    {
        auto& list = m_panes[&pane].annotations;
        ASSERT_EQ(from.size(), list.size());
        // from[i] is the old index of the entry that ends up at i, so {2, 0, 1} turns a b c into c
        // a b. Working on a copy keeps the sources intact until all are placed.
        auto arranged = list;
        for (std::size_t i = 0; i < from.size(); ++i)
            arranged[i] = list.at(std::size_t(from[i]));
        list.swap(arranged);
    }
    void AddLabel(GelPane& pane, AnnotationLabel& label) override
    {
        // Finds the entry by the annotation's current model index, so the annotation must have
        // been added to this pane first; at() throws if the index is out of range.
        auto& labels = m_panes[&pane].annotations.at(std::size_t(label.GetAnnotation().GetIndex())).second;
        EXPECT_EQ(label.GetIndex(), int(labels.size()));
        labels.push_back(&label);
    }
    void RemoveLabel(GelPane& pane, Annotation& annotation, int index) override
    {
        auto& labels = m_panes[&pane].annotations.at(std::size_t(annotation.GetIndex())).second;
        ASSERT_LT(std::size_t(index), labels.size());
        labels.erase(labels.begin() + index);
    }
    void SetTextOffset(GelPane& pane, Annotation& annotation, const QPoint& offset) override
    {
        m_panes[&pane].offsets[&annotation] = offset;
    }
    void SetLabelState(GelPane& pane, AnnotationLabel& label, int state) override
    {
        m_panes[&pane].labelStates[&label] = state;
    }

    [[nodiscard]] PaneOverlays& Of(GelPane* pane) { return m_panes[pane]; }

    /// Every pane's overlays stand at the model's indices.
    void ExpectMirrors(const AnnotationManager& manager, const std::vector<GelPane*>& panes)
    {
        const AnnotationContainer& container = manager.GetContainer();
        for (GelPane* pane : panes)
        {
            SCOPED_TRACE("pane " + std::to_string(std::size_t(pane) & 0xFFFF));
            const PaneOverlays& overlays = m_panes[pane];
            // The sizes are checked first because the loop indexes by the model's count. A failing
            // ASSERT ends this method only, and the calling test goes on.
            ASSERT_EQ(overlays.annotations.size(), std::size_t(container.GetCount()));
            for (int i = 0; i < container.GetCount(); ++i)
            {
                Annotation* annotation = container[i];
                // The index an annotation reports must agree with its place in the container, as
                // the recorder's methods rely on it.
                EXPECT_EQ(annotation->GetIndex(), i);
                EXPECT_EQ(overlays.annotations[std::size_t(i)].first, annotation);
                const auto& labels = overlays.annotations[std::size_t(i)].second;
                ASSERT_EQ(labels.size(), std::size_t(annotation->GetLabelCount()));
                for (int k = 0; k < annotation->GetLabelCount(); ++k)
                    EXPECT_EQ(labels[std::size_t(k)], annotation->GetLabel(k));
            }
            ASSERT_EQ(overlays.categories.size(), std::size_t(manager.GetCategoryCount()));
            for (int i = 0; i < manager.GetCategoryCount(); ++i)
                EXPECT_EQ(overlays.categories[std::size_t(i)], manager.GetCategory(i));
        }
    }

private:
    AnnotationOverlayHost* m_previous;
    std::map<GelPane*, PaneOverlays> m_panes;
};

/// Counts the notifications of one object.
class NotifyCounter : public NModificationNotifier::Listener
{
public:
    explicit NotifyCounter(NModificationNotifier::Object& object) : Listener(&object) {}
    void OnNotify() override { ++count; }
    int count = 0;
};

/// The built-in categories, the annotation model installed, one MS-Run with two panes (opaque
/// addresses: the model only hands them on) and an overlay recorder.
class AnnotationWorld : public ::testing::Test
{
protected:
    // The registry and the model are set up before the gel is created, and the panes are added
    // once it exists.
    AnnotationWorld()
    {
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        // Static, so each fixture in the process gets its own file name, ending in 1, 2 and so on.
        static int counter = 0;
        const char* tmp = std::getenv("TMPDIR");
        const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/spx-annotation-" +
                                 std::to_string(++counter) + ".ims";
        CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())), gel);
        for (auto& slot : paneSlots)
            panes.push_back(reinterpret_cast<GelPane*>(&slot));
        for (GelPane* pane : panes)
            gel->AddPane(pane);
        manager = gel->GetAnnotationManager();
    }
    // Undoes the setup in reverse: panes leave while the gel is alive, and the gel goes before the
    // registry its categories use.
    ~AnnotationWorld() override
    {
        for (GelPane* pane : panes)
            gel->RemovePane(pane);
        gel.Release();
        DestroyCategoryRegistry();
    }

    /// A peak at point with a 5 x 3 box, added to the MS-Run.
    BaseSpot* AddPeak(const QPoint& point)
    {
        auto* peak = new Isotope();
        // Two either side and one above and below, edges included: a peak at (10, 10) gets the box
        // 8, 9, 12, 11.
        peak->SetPositionAndBox(point, QRect(point.x - 2, point.y - 1, point.x + 2, point.y + 1));
        NDynamicArray<BaseSpot*> peaks;
        peaks.Add(peak);
        gel->GetSpotsManager()->AddSpots(peaks, false);
        return peak;
    }

    Annotation* AnnotationAt(int x, int y)
    {
        // Left equals right and top equals bottom, so the rectangle is a single point.
        return Annotation::CreateAt(*manager, QRect(x, y, x, y), nullptr);
    }

    static std::string Std(const NBaseString& s)
    {
        return std::string(s.GetText(), std::size_t(s.GetLength()));
    }

    // Declared first, hence built before the gel and destroyed after it, so that overlay calls
    // during teardown still find the recorder.
    OverlayRecorder overlays;
    Ptr<Gel> gel;
    std::array<long, 2> paneSlots{};
    std::vector<GelPane*> panes;
    // Obtained from the gel and not released here; unusable once the gel is gone.
    AnnotationManager* manager = nullptr;
};
