#pragma once

#include "view/DisplayPalettes.h"
#include "base/NString.h"
#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "numeric/DisplayColorTables.h"
#include "numeric/MappingImageToPixmap.h"

#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the MS-Run pane tests share: the program's 27 display palettes, a sheet host whose
// answers the test sets, and panes shown in a clipping view with their first frame installed.

/// The program's display palettes while it lives; the tables before it are put back.
class ProgramPalettes
{
public:
    ProgramPalettes()
    {
        DisplayColorTables& tables = DisplayColorTables::Get();
        for (int i = 0; i < tables.GetCount(); ++i)
            m_saved.push_back(*tables.GetTable(i));
        BuildPalettes();
    }
    ProgramPalettes(const ProgramPalettes&) = delete;
    ProgramPalettes& operator=(const ProgramPalettes&) = delete;
    ~ProgramPalettes() { DisplayColorTables::Get().SetTables(std::move(m_saved)); }

private:
    std::vector<DisplayColorTables::Table> m_saved;
};

/// A sheet as the panes read it: one state for every pane, the panes of the sheet and of the
/// stack, the stack's title, the MS-Run label and profile switches.
class TestSheetHost : public GelPaneHost
{
public:
    TestSheetHost() : m_previous(Install(this)) {}
    TestSheetHost(const TestSheetHost&) = delete;
    TestSheetHost& operator=(const TestSheetHost&) = delete;
    ~TestSheetHost() override { Install(m_previous); }

    SheetState GetSheetState(const GelPane&) override { return state; }
    void GetSheetPanes(Sheet&, NDynamicArray<GelPane*>& out) override { Fill(sheetPanes, out); }
    void GetStackPanes(const GelPane&, NDynamicArray<GelPane*>& out) override
    {
        Fill(stackPanes, out);
    }
    void GetStackTitle(const GelPane&, NString& out) override { out = stackTitle.c_str(); }
    bool ShowsRunLabels() override { return labels; }
    bool ShowsProfiles() override { return profiles; }
    bool ShowsOverview() override { return overview; }
    void EraseProfiles() override { GelPane::EraseProfiles(); }
    bool FindNearestLandmark(GelPane&, const QPoint& point, QPoint& position) override
    {
        landmarkQuery = point;
        if (!landmark)
            return false;
        position = *landmark;
        return true;
    }

    SheetState state;
    std::vector<GelPane*> sheetPanes;
    std::vector<GelPane*> stackPanes;
    std::string stackTitle;
    bool labels = false;
    bool profiles = false;
    bool overview = false;
    std::optional<QPoint> landmark;      // the nearest landmark answered; none: no landmark
    std::optional<QPoint> landmarkQuery; // the point the last landmark search was about

private:
    static void Fill(const std::vector<GelPane*>& from, NDynamicArray<GelPane*>& out)
    {
        out.RemoveLast(out.GetCount());
        for (GelPane* pane : from)
            (void)out.Add(pane);
    }

    GelPaneHost* m_previous;
};

/// The sheet pointer of the tests: only compared, never read. Aligned as any object, since
/// tests bind references to it.
inline Sheet* FakeSheet()
{
    alignas(std::max_align_t) static int sheet = 0;
    return reinterpret_cast<Sheet*>(&sheet);
}

/// Sets the MS-Run's contrast: min to max grey with bending, colour table, inversion.
inline void SetContrast(Gel& gel, int minGray, int maxGray, float bending, int table,
                        bool invert = false)
{
    MappingImageToPixmap mapping;
    mapping.SetMapping(ColorMapping(minGray, maxGray, bending, table, invert));
    (void)gel.SetContrastMapping(mapping, false);
}

/// The ramp run of the drawing tests: 64 x 48 pixels of (y x 64 + x) x 3 / 2, shown through
/// the window 0 to 4096 with bending 2 in the grey palette (its top rows pass the max grey).
constexpr int kRampWidth = 64;
constexpr int kRampHeight = 48;

inline std::int32_t Ramp(int x, int y)
{
    return (y * kRampWidth + x) * 3 / 2;
}

/// Writes the ramp run into folder and opens it with its contrast.
inline Ptr<Gel> OpenRampRun(const TempFolder& folder)
{
    WriteIms(folder / "ramp.ims", kRampWidth, kRampHeight, Ramp);
    Ptr<Gel> gel = OpenRun(folder / "ramp.ims");
    SetContrast(*gel, 0, 4096, 2.0f, 0);
    return gel;
}

/// A pane of gel in clip, shown, with the frame of zoom and offset installed.
inline std::unique_ptr<GelPane> ShowPane(Gel& gel, ClipView& clip, IdlePump& pump,
                                         const ZoomScale& zoom, const QPoint& offset)
{
    auto pane = std::make_unique<GelPane>(gel, nullptr);
    pane->SetParent(&clip);
    pane->ChangeState(NVisualObject::kVisibleNotSelected);
    pane->SetZoomAndOffset(zoom, offset);
    // The stored view may be that one already.
    pane->RequestFrame();
    pump.Pump();
    pump.WaitForWorker({pane.get()});
    pump.Pump();
    EXPECT_EQ(pane->GetState(), GelPaneMS::kIdle);
    EXPECT_NE(pane->GetDisplayImage(), nullptr);
    return pane;
}
