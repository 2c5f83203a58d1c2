#include "sheets/MassStepWindow.h"

#include "base/NStr.h"
#include "display/GelPane.h"
#include "msrun/GelImage.h"
#include "msrun/TagParts.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QCommander.h"
#include "ui/QDelayedCallbackManager.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "MessageRecorder.h"
#include "PaneWorld.h"
#include "ScansFiles.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

// The display mass step of the sheets: what the panes bin on, the one check of the step, and
// the window that edits it.
namespace
{
class MassStepSheets : public ::testing::Test
{
protected:
    MassStepSheets() : m_preferences(m_application)
    {
        Sheet::SetUserPreferences(&m_preferences);
        m_manager = std::make_unique<SheetsManager>();
    }
    ~MassStepSheets() override
    {
        NDynamicArray<Sheet*> sheets;
        m_manager->GetSheets(sheets);
        for (int i = sheets.GetCount() - 1; i >= 0; --i)
            delete sheets[i];
        RunDelayedCallbacks();
        m_manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        SetCommandTarget(nullptr);
        Sheet::SetUserPreferences(nullptr);
    }

    Sheet* AddSheet(const char* name)
    {
        auto* sheet = new RawDataSheet(m_manager.get(), NStr(name));
        m_manager->AddSheet(sheet);
        return sheet;
    }

    FakeRootPanePeerFactory m_peers;
    IdlePump m_pump;
    ApplicationPreferences m_application;
    NUserPreferences m_preferences;
    std::unique_ptr<SheetsManager> m_manager;
};

/// A copy that the tag parts own.
char* Text(const std::string& s)
{
    char* copy = new char[s.size() + 1];
    std::memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}
} // namespace

// The panes bin a spectra-file run on the current sheet's step while its flag is on, and on
// nothing otherwise; the step follows the sheet that is current.
TEST_F(MassStepSheets, PanesBinOnTheCurrentSheetsStep)
{
    using namespace spectra_test;
    ScratchFolder folder;
    const std::string path = folder.File("run.spx");
    (void)WriteSpectraFile(path, kSmallMasses, kSmallResolutions, 256, 2,
                           [](int i, int n)
                           {
                               std::vector<std::int32_t> s(std::size_t(n), 1);
                               for (int k = 0; k < n; ++k)
                                   s[std::size_t(k)] = 1 + (k * 7 + i) % 11;
                               return s;
                           });
    Ptr<Gel> run = OpenRun(path);
    ASSERT_TRUE(run->HasSpectraFile());
    TagParts parts;
    parts.Set(GelMS::kAxesSlot, Text(std::string("\x08") + "8 1\x07\x08" + "6 1 2 1 2\x07"));
    ASSERT_TRUE(run->ReadAxesText(parts));
    const QRect rect = run->GetImageRect();
    NImage<int> frame;
    ASSERT_TRUE(frame.Allocate(rect.GetSize(), 0, false));
    for (int y = 0; y <= rect.bottom; ++y)
        for (int x = 0; x <= rect.right; ++x)
            frame[y][x] = 1 + (x * 7 + y) % 11;
    auto display = [&]
    {
        NImage<std::uint16_t> out;
        run->BuildDisplayImage(rect, frame, true, false, out);
        std::vector<int> values;
        for (int x = 0; x <= rect.right; ++x)
            values.push_back(out[0][x]);
        return values;
    };
    const std::vector<int> plain = display();

    Sheet* first = AddSheet("first");
    ASSERT_TRUE(first->SetDisplayMassStep(2.0, true));
    EXPECT_EQ(GelMS::GetActiveDisplayMassStep(), 2.0);
    const std::vector<int> binned = display();
    EXPECT_NE(binned, plain);
    ASSERT_TRUE(first->SetDisplayMassStep(2.0, false));
    EXPECT_EQ(GelMS::GetActiveDisplayMassStep(), 0.0);
    EXPECT_EQ(display(), plain);

    Sheet* second = AddSheet("second");
    ASSERT_TRUE(m_manager->SetCurrentSheet(second));
    ASSERT_TRUE(second->SetDisplayMassStep(0.5, true));
    EXPECT_EQ(GelMS::GetActiveDisplayMassStep(), 0.5);
    ASSERT_TRUE(m_manager->SetCurrentSheet(first));
    EXPECT_EQ(GelMS::GetActiveDisplayMassStep(), 0.0);
    ASSERT_TRUE(first->SetDisplayMassStep(2.0, true));
    EXPECT_EQ(display(), binned);
}

// A step of 0 or less (or none at all) is refused wherever it comes from.
TEST_F(MassStepSheets, SheetRefusesStepsThatAreNotPositive)
{
    Sheet* sheet = AddSheet("sheet");
    ASSERT_TRUE(sheet->SetDisplayMassStep(0.2, true));
    for (const double step : {0.0, -0.1, std::numeric_limits<double>::quiet_NaN()})
    {
        EXPECT_FALSE(sheet->SetDisplayMassStep(step, false)) << step;
        EXPECT_EQ(sheet->GetDisplayMassStep(), 0.2);
        EXPECT_TRUE(sheet->UsesDisplayMassStep());
    }
}

// A preference the sheet's setter would refuse does not reach a new sheet: the toggle and the
// window could never bring such a step back.
TEST_F(MassStepSheets, NewSheetTakesTheDefaultForAStoredStepThatIsNotPositive)
{
    for (const float stored : {0.0f, -0.5f})
    {
        SCOPED_TRACE(stored);
        m_preferences.lcms.displayMassStep = stored;
        m_preferences.lcms.useDisplayMassStep = true;
        Sheet* sheet = AddSheet("sheet");
        EXPECT_EQ(sheet->GetDisplayMassStep(), double(0.05f));
        EXPECT_TRUE(sheet->UsesDisplayMassStep());
        EXPECT_TRUE(sheet->SetDisplayMassStep(sheet->GetDisplayMassStep(), false));
    }
    m_preferences.lcms.displayMassStep = 0.25f;
    EXPECT_EQ(AddSheet("kept")->GetDisplayMassStep(), 0.25);
}

// The field's leading number, and the message of a refused one.
TEST(MassStepWindowText, ReadsTheLeadingNumber)
{
    const struct
    {
        const char* text;
        bool valid;
        double value;
        const char* message;
    } cases[] = {
        {"0.1", true, 0.1, ""},
        {"0.02abc", true, 0.02, ""},
        {"  1e-2 5", true, 0.01, ""},
        {"-0.1", false, 0, "Mass step value '-0.1' is not valid."},
        {"0", false, 0, "Mass step value '0' is not valid."},
        {"-0.123456789", false, 0, "Mass step value '-0.123457' is not valid."},
        {"abc", false, 0, "Mass step value 'abc' is not valid."},
        {"", false, 0, "Mass step value '' is not valid."},
    };
    for (const auto& c : cases)
    {
        double value = 0;
        bool read = false;
        EXPECT_EQ(MassStepWindow::ParseMassStep(NStr(c.text), value, read), c.valid) << c.text;
        if (c.valid)
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        else
            EXPECT_EQ(
                MessageRecorder::Std(MassStepWindow::InvalidStepText(NStr(c.text), value, read)),
                c.message);
    }
}

// Preview shows a step in the sheet only; Cancel brings back the sheet's step (as the float the
// window kept) and flag, into the preferences too; OK switches the step on and keeps it.
TEST_F(MassStepSheets, PreviewCancelAndOk)
{
    MessageRecorder messages;
    Sheet* sheet = AddSheet("sheet");
    ASSERT_TRUE(sheet->SetDisplayMassStep(0.3, false));
    m_preferences.lcms.displayMassStep = 0.7f;
    m_preferences.lcms.useDisplayMassStep = true;

    auto* window = new MassStepWindow(*sheet, NStr("Edit Display Mass Step"));
    EXPECT_EQ(MessageRecorder::Std(window->GetStepText()), "0.3");
    EXPECT_EQ(MassStepWindow::Find(*sheet), window);
    window->SetStepText(NStr("0.1"));
    window->Preview();
    EXPECT_EQ(sheet->GetDisplayMassStep(), 0.1);
    EXPECT_TRUE(sheet->UsesDisplayMassStep());
    EXPECT_EQ(m_preferences.lcms.displayMassStep, 0.7f);

    window->SetStepText(NStr("0"));
    window->Preview();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Edit Display Mass Step");
    EXPECT_EQ(messages.Messages()[0].text, "Mass step value '0' is not valid.");
    EXPECT_EQ(sheet->GetDisplayMassStep(), 0.1);

    window->Cancel();
    EXPECT_EQ(MassStepWindow::Find(*sheet), nullptr);
    EXPECT_EQ(sheet->GetDisplayMassStep(), double(0.3f));
    EXPECT_FALSE(sheet->UsesDisplayMassStep());
    EXPECT_EQ(m_preferences.lcms.displayMassStep, 0.3f);
    EXPECT_FALSE(m_preferences.lcms.useDisplayMassStep);

    window = new MassStepWindow(*sheet, NStr("Edit Display Mass Step"));
    window->SetStepText(NStr("-0.1"));
    window->Ok();
    EXPECT_EQ(MassStepWindow::Find(*sheet), window); // stays open after the message
    EXPECT_EQ(messages.Messages().back().text, "Mass step value '-0.1' is not valid.");
    window->SetStepText(NStr("0.25"));
    window->Ok();
    EXPECT_EQ(MassStepWindow::Find(*sheet), nullptr);
    EXPECT_EQ(sheet->GetDisplayMassStep(), 0.25);
    EXPECT_TRUE(sheet->UsesDisplayMassStep());
    EXPECT_EQ(m_preferences.lcms.displayMassStep, 0.25f);
    EXPECT_TRUE(m_preferences.lcms.useDisplayMassStep);
}

// The window goes with the sheet it edits.
TEST_F(MassStepSheets, WindowGoesWithItsSheet)
{
    Sheet* sheet = AddSheet("sheet");
    (void)new MassStepWindow(*sheet, NStr("Edit Display Mass Step"));
    const int before = QWindow::GetAllWindows().GetCount();
    delete sheet;
    RunDelayedCallbacks();
    EXPECT_EQ(QWindow::GetAllWindows().GetCount(), before - 1);
}
