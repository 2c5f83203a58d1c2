/*
 * Supplies the surroundings that gel tests need: hosts that answer the library's questions with
 * fixed or settable values, a linear image axis, and makers for gels and isotopes. Each host
 * installs itself on construction, keeps the host it displaced and puts that one back on
 * destruction, so hosts must be destroyed in the reverse order of their creation. Tests steer
 * TestGelHost through its public fields and read its counters afterwards. MakeGel and MakeIsotope
 * build the objects that the tests then hand to one another.
 */
#pragma once

#include "base/NFilePath.h"
#include "command/NCmd.h"
#include "command/NUndoList.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/GelHost.h"
#include "msrun/Isotope.h"
#include "msrun/MSRunCommandHost.h"
#include "msrun/SpotsManager.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

/// The command host of MS-Run tests: no sheet, the MS-Runs' own undo lists and identities.
class TestCommandHost : public MSRunCommandHost
{
public:
    // Install returns the host that was active before, which the destructor needs. Copying is
    // deleted because a copy's destructor would put the old host back while this one is still in
    // use.
    TestCommandHost() : m_previous(Install(this)) {}
    TestCommandHost(const TestCommandHost&) = delete;
    TestCommandHost& operator=(const TestCommandHost&) = delete;
    ~TestCommandHost() override { Install(m_previous); }

    int GetApplicationMode() override { return 1; }
    SheetsManager* GetSheetsManager() override { return nullptr; }
    Sheet* GetCurrentSheet() override { return nullptr; }
    int GetSheetKind(Sheet&) override { return 0; }
    void GetSelectedPanes(Sheet&, NDynamicArray<GelPane*>& out) override
    {
        // Removing as many entries as there are empties the array, so nothing the caller left in
        // it passes for a selected pane.
        out.RemoveLast(out.GetCount());
    }
    void GetAllPanes(Sheet&, NDynamicArray<GelPane*>& out) override
    {
        out.RemoveLast(out.GetCount());
    }
    void CollectSheetUndoLists(Sheet&, NDynamicArray<NUndoList*>& out) override
    {
        out.RemoveLast(out.GetCount());
    }
    Gel* GetPaneGel(GelPane&) override { return nullptr; }
    bool HasSelectionBox(GelPane&) override { return false; }
    int GetPeakOverlayCount(GelPane&) override { return 0; }
    bool AnyPaneHasAnnotations(const NDynamicArray<GelPane*>&) override { return false; }
    NUndoList& GetPaneUndoList(GelPane&) override { return NUndoList::GetGlobal(); }
    void CollectPaneUndoLists(GelPane&, NDynamicArray<NUndoList*>& out) override
    {
        out.RemoveLast(out.GetCount());
    }

private:
    CommandHost* m_previous;
};

/// A click command for the tests' undo records.
class TestClickCmd : public NCmd
{
public:
    explicit TestClickCmd(const char* name) : NCmd(NStr(name), 16, 128, 15, -1, -1, false) {}
    int GetId() const override { return -1; }
    // Does nothing and reports success, as the undo records need a command to refer to and not its
    // effect.
    bool Execute(CommandContext&) override { return true; }
};

/// A GelHost giving the click commands; counts what the peak operations ask of it.
class TestGelHost : public GelHost
{
public:
    TestGelHost() : m_previous(Install(this)) {}
    TestGelHost(const TestGelHost&) = delete;
    TestGelHost& operator=(const TestGelHost&) = delete;
    ~TestGelHost() override { Install(m_previous); }

    NCmd* GetClickCommand(Click click) override
    {
        // Any click other than DeletePeak gets the edit command, so a new Click value would land
        // there too.
        return click == Click::DeletePeak ? &deletePeak : &editSpotsSet;
    }
    bool ReloadPane(GelPane&) override
    {
        // Counted before the result is chosen, so a reload made to fail is still counted.
        ++reloads;
        return !failReload;
    }
    void PushNewChargesUndo(Gel&, NCmd&, const NDynamicArray<BaseSpot*>& charges) override
    {
        // Adds up the charges over all calls; it is not the number of calls.
        newCharges += charges.GetCount();
    }
    bool IsMatchedInSheet(Sheet&, const NDynamicArray<Gel*>&) override { return matched; }
    int GetDetectionType(NPopulationLeaf&) override { return detectionType; }
    void GetMatchSetGels(NPopulationLeaf&, NDynamicArray<Gel*>& out) override
    {
        // The output is emptied first, so the result is exactly matchSet in its order, whichever
        // leaf is asked about.
        out.RemoveLast(out.GetCount());
        for (Gel* gel : matchSet)
            out.Add(gel);
    }

    TestClickCmd deletePeak{"Delete Peak"};
    TestClickCmd editSpotsSet{"Edit SpotsSet"};
    int reloads = 0;
    bool failReload = false;
    int newCharges = 0;
    bool matched = false;
    int detectionType = 0;
    std::vector<Gel*> matchSet; // the MS-Runs of every leaf's match set

private:
    GelHost* m_previous;
};

/// m/z 400 + 0.01 x along x, retention time y along y.
class LinearAxis : public ImageAxes::Axis
{
public:
    LinearAxis(double origin, double step, int size) : m_origin(origin), m_step(step), m_size(size)
    {
    }
    double GetValue(int index) const override { return m_origin + m_step * index; }
    int GetIndex(double value) const override
    {
        // Adding 0.5 before the cut rounds to the nearest pixel: with origin 400 and step 0.01,
        // 400.014 gives 1.9 and so 1, while 400.016 gives 2.1 and so 2. Indexes past the last
        // pixel give kNoPixel.
        const int i = int((value - m_origin) / m_step + 0.5);
        return i >= 0 && i < m_size ? i : kNoPixel;
    }
    int GetSize() const override { return m_size; }
    // Cropping leaves the axis as it is, so indexes keep counting from the original origin.
    void Crop(int, int) override {}
    std::unique_ptr<Axis> Clone() const override
    {
        return std::make_unique<LinearAxis>(m_origin, m_step, m_size);
    }
    void Clear() override {}

private:
    double m_origin;
    double m_step;
    int m_size;
};

/// A new MS-Run over a file path that need not exist, with linear axes.
inline Ptr<Gel> MakeGel(const std::string& name)
{
    // An inline function has one such counter for the whole program, so two gels made with the
    // same name still get different paths and do not meet as the same file.
    static int counter = 0;
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/spx-gel-" +
                             std::to_string(++counter) + "-" + name + ".ims";
    Ptr<Gel> gel;
    CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())), gel);
    auto axes = std::make_unique<MSImageAxes>();
    // 100000 pixels cover m/z 400 to 1399.99 across and retention times 0 to 99999 down, far more
    // than the positions the tests use.
    axes->SetXAxis(std::make_unique<LinearAxis>(400.0, 0.01, 100000));
    axes->SetYAxis(std::make_unique<LinearAxis>(0.0, 1.0, 100000));
    gel->SetAxes(std::move(axes));
    return gel;
}

/// A lone isotope at (x, y) with a box of half size r.
inline Isotope* MakeIsotope(int x, int y, int r = 1, float intensity = 10.0f)
{
    auto* iso = new Isotope();
    // The box includes both edges, so r = 1 gives 3 x 3 pixels and r = 0 gives a single one.
    iso->SetPositionAndBox(QPoint(x, y), QRect(x - r, y - r, x + r, y + r));
    iso->SetMeasures(intensity, intensity / 2, 1.0f, 0.0f);
    return iso;
}

/// x of the isotope k of a charge z starting at x0 (m/z spacing 1/z, 0.01 per pixel).
inline int IsotopeX(int x0, int z, int k)
{
    // Multiplying before dividing keeps the rounding from adding up: for z = 3 the offsets are 0,
    // 33, 66 and 100, whereas 100 / 3 taken first would give 99 for k = 3.
    return x0 + k * 100 / z;
}
