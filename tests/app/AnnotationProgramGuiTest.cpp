#include "GuiLoop.h"
#include "PoolImport.h"
#include "RunXmllint.h"
#include "ShellRun.h"
#include "ShellWindow.h"
#include "StoredAnnotations.h"
#include "TempFolder.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationManager.h"
#include "app/Application.h"
#include "display/GelPane.h"
#include "importwin/ParsingListDialogNew.h"
#include "msrun/Gel.h"
#include "base/NFolder.h"
#include "project/NWorkspace.h"
#include "prefs/NUserPreferences.h"
#include "sheets/ImagePool.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/DelayedCallback.h"
#include "ui/QMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <vector>
#include <regex>
#include <string>

using namespace std::chrono_literals;

namespace
{
/// Writes an mzXML file of three MS scans over m/z 400 to 600, each with one MS/MS scan; the
/// second precursor (m/z 1500) lies outside the run's m/z range.
constexpr char kWriteMzXml[] = R"(import base64, struct, sys
def peaks(points):
    data = b''.join(struct.pack('>ff', m, i) for m, i in points)
    return ('<peaks precision="32" byteOrder="network" pairOrder="m/z-int">' +
            base64.b64encode(data).decode() + '</peaks>')
def scan(num, level, rt, points, inner=''):
    return ('<scan num="%d" msLevel="%d" peaksCount="%d" retentionTime="PT%dS">\n' %
            (num, level, len(points), rt) + peaks(points) + inner + '</scan>\n')
scans = ''
for k, precursor in enumerate([450.1, 1500.0, 550.3]):
    ms2 = scan(2 * k + 2, 2, 10 * k + 10, [(precursor - 10, 50)],
               '<precursorMz precursorIntensity="120">%g</precursorMz>' % precursor)
    scans += scan(2 * k + 1, 1, 10 * k + 10, [(400, 10), (450, 30), (500, 20), (600, 5)], ms2)
open(sys.argv[1], 'w').write(
    '<?xml version="1.0" encoding="ISO-8859-1"?>\n'
    '<mzXML xmlns="http://sashimi.sourceforge.net/schema_revision/mzXML_2.1">\n'
    '<msRun scanCount="6" startTime="PT0S">\n<parentFile fileName="x.raw"/>\n' + scans +
    '</msRun>\n</mzXML>\n')
)";

/// The shell in home, the mzXML of kWriteMzXml imported through "File > Import > MS-Data..."
/// and the import window: the new run's pane in the image pool, or null.
GelPane* ImportPrecursors(const TempFolder& home, ShellWindow& window, FirstButton& answers)
{
    const std::string input = home / "precursors.mzXML";
    TempFolder::WriteBytes(home / "write.py", kWriteMzXml);
    std::string output;
    EXPECT_EQ(RunShell("/usr/bin/python3 '" + home / "write.py" + "' '" + input + "'", output), 0)
        << output;
    Application& application = window.App();
    application.GetUserPreferences().lcms.endImportMessage = false;
    RunLoopFor(300ms);
    ChoosingFileDialog dialog({input});
    EXPECT_TRUE(application.HandleMenuCommand(41067));
    ParsingListDialogNew* importWindow = ParsingListDialogNew::FindInstance();
    if (importWindow == nullptr)
        return nullptr;
    QMessage start(ParsingListDialogNew::kStartCommand);
    EXPECT_TRUE(importWindow->DoCommand(start));
    EXPECT_TRUE(RunLoopUntil(
        []
        {
            RunDelayedCallbacks();
            return !ParsingListDialogNew::IsImportRunning();
        },
        60s));
    importWindow->Hide();
    (void)WaitForPoolPanes(1);
    Sheet* pool = GetImagePoolSheet();
    if (pool == nullptr)
        return nullptr;
    NDynamicArray<GelPane*> panes;
    pool->GetAllPanes(panes);
    EXPECT_EQ(panes.GetCount(), 1) << (answers.boxes.empty() ? "" : answers.boxes.back());
    return panes.GetCount() == 1 ? panes[0] : nullptr;
}

} // namespace

// An mzXML file with MS/MS scans imported through "File > Import > MS-Data...": the new run's
// "MS/MS" category labels the precursors inside the image with their numbers, and its file
// holds them as point annotations.
TEST(AnnotationProgramGuiTest, ImportedPrecursorsInsideTheRunBecomeMSMSAnnotations)
{
    TempFolder home;
    FirstButton answers;
    ShellWindow window(home.Path());
    GelPane* pane = ImportPrecursors(home, window, answers);
    ASSERT_NE(pane, nullptr);
    Gel& gel = pane->GetGel();
    AnnotationCategory* msms = gel.GetAnnotationManager()->FindCategory(NStr("MS/MS"));
    ASSERT_NE(msms, nullptr);
    EXPECT_EQ(msms->GetValueCount(), 2);
    // Points on the rows of their scans: X, Y, Left, Top, Right and Bottom.
    const std::string stored = StoredAnnotations(home, gel.GetId().GetPath().GetText());
    EXPECT_TRUE(std::regex_match(stored, std::regex("X=([0-9]+) Y=0 Left=\\1 Top=0 Right=\\1 "
                                                    "Bottom=0 \\| MS/MS=0\n"
                                                    "X=([0-9]+) Y=2 Left=\\2 Top=2 Right=\\2 "
                                                    "Bottom=2 \\| MS/MS=2\n")))
        << stored;
    ASSERT_TRUE(window.shell->Close());
}

namespace
{
/// Every box answered with its second button ("No"); their texts kept.
class SecondButton : public NTaskDialogPresenter
{
public:
    SecondButton() : m_previous(Install(this)) {}
    ~SecondButton() override { (void)Install(m_previous); }
    int RunTaskDialog(const Dialog& dialog) override
    {
        boxes.emplace_back(dialog.mainText.GetText());
        return kFirstButton + 1;
    }
    std::vector<std::string> boxes;

private:
    NTaskDialogPresenter* m_previous;
};

/// "Crop" on pane alone with region as its box.
void CropPane(Application& application, GelPane& pane, const QRect& region)
{
    Sheet* pool = GetImagePoolSheet();
    pool->SelectAllPanes(false);
    pane.ChangeState(NVisualObject::kSetBoth);
    pane.SetSelectionBox(region, QPoint(region.left, region.top));
    EXPECT_TRUE(application.HandleMenuCommand(6709));
    RunLoopFor(500ms);
}
} // namespace

// The imported run annotated and cropped from the image pool: into a new run ("Yes"), whose
// file in the imported-files folder keeps every category with the annotations of the region
// as points moved to its origin; then in place ("No"), which moves the annotations meeting
// the region (a row by its top) and deletes the others. A copy of the run written elsewhere
// keeps the identification results only.
TEST(AnnotationProgramGuiTest, CropsOfAnAnnotatedRunWriteTheAnnotationsOfTheRegion)
{
    TempFolder home;
    FirstButton answers;
    ShellWindow window(home.Path());
    GelPane* pane = ImportPrecursors(home, window, answers);
    ASSERT_NE(pane, nullptr);
    Ptr<Gel> gel(&pane->GetGel());
    AnnotationManager& manager = *gel->GetAnnotationManager();
    const auto add = [&](const QRect& rect, const char* category, const char* value)
    { ASSERT_NE(Annotation::CreateAt(manager, rect, nullptr)->SetLabel(NStr(category), NStr(value)), nullptr); };
    add(QRect(2000, 1, 2000, 1), "Comment", "inside");
    add(QRect(100, 0, 100, 0), "Comment", "outside");
    add(QRect(Annotation::kNoPosition, 1, Annotation::kNoPosition, 1), "Comment", "row");
    add(QRect(Annotation::kNoPosition, 0, Annotation::kNoPosition, 0), "Comment", "row above");
    add(QRect(2500, 1, 3500, 2), "Bookmark", "box");
    ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
    const std::string source = gel->GetId().GetPath().GetText();
    ASSERT_NE(StoredAnnotations(home, source).find("Comment=outside"), std::string::npos);
    NFolder imported;
    ASSERT_TRUE(GetImportedFilesFolder(imported));
    ASSERT_EQ(std::filesystem::path(source).parent_path(),
              std::filesystem::path(imported.GetText()));
    const QRect region(1500, 1, 3500, 2);

    CropPane(window.App(), *pane, region);
    Sheet* pool = GetImagePoolSheet();
    NDynamicArray<GelPane*> panes;
    pool->GetAllPanes(panes);
    ASSERT_EQ(panes.GetCount(), 2) << (answers.boxes.empty() ? "" : answers.boxes.back());
    const std::string copy = panes[1]->GetGel().GetId().GetPath().GetText();
    EXPECT_EQ(std::filesystem::path(copy).parent_path(), std::filesystem::path(imported.GetText()));
    EXPECT_EQ(StoredAnnotations(home, copy),
              "X=1507 Y=1 Left=1507 Top=1 Right=1507 Bottom=1 | MS/MS=2\n"
              "X=500 Y=0 Left=500 Top=0 Right=500 Bottom=0 | Comment=inside\n"
              "Y=0 Top=0 Bottom=0 | Comment=row\n"
              "X=1000 Y=0 Left=1000 Top=0 Right=1000 Bottom=0 | Bookmark=box\n");

    // Copies of the run keep every category in the imported-files folder, the identification
    // results elsewhere.
    const std::string inside = std::string(imported.GetText()) + "/copy.ims";
    const std::string elsewhere = home / "copy.ims";
    for (const std::string& target : {inside, elsewhere})
        ASSERT_TRUE(SaveGelCopy(*gel, NFilePath(NFilePath::Empty(), NStr(target.c_str())),
                                nullptr, false));
    const std::string stored = StoredAnnotations(home, source);
    EXPECT_EQ(StoredAnnotations(home, inside), stored);
    EXPECT_EQ(StoredAnnotations(home, elsewhere),
              "X=1003 Y=0 Left=1003 Top=0 Right=1003 Bottom=0 | MS/MS=0\n"
              "X=3007 Y=2 Left=3007 Top=2 Right=3007 Bottom=2 | MS/MS=2\n");

    {
        SecondButton no;
        CropPane(window.App(), *pane, region);
        EXPECT_EQ(no.boxes, std::vector<std::string>{"Do you want to create new images ?"});
    }
    gel.Release();
    EXPECT_EQ(StoredAnnotations(home, source),
              "X=1507 Y=1 Left=1507 Top=1 Right=1507 Bottom=1 | MS/MS=2\n"
              "X=500 Y=0 Left=500 Top=0 Right=500 Bottom=0 | Comment=inside\n"
              "Y=0 Top=0 Bottom=0 | Comment=row\n"
              "X=1000 Y=0 Left=1000 Top=0 Right=2000 Bottom=1 | Bookmark=box\n");
    ASSERT_TRUE(window.shell->Close());
}
