/*
 * Drives the real reference dialog while an old project of three runs is being opened, then checks
 * the converted project. The steps run inside the OpenProject call, so they store what they see in
 * local variables that are checked once the call has returned.
 */
#include "OldProjectWorld.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "ui/NDialogSelector.h"
#include "ui/QPushText.h"

namespace
{

// Gives the same folder to every request and never cancels, so the conversion always gets its
// destination.
class FolderAnswer : public QSetFolderDialog::Presenter
{
public:
    explicit FolderAnswer(std::string folder)
        : m_folder(std::move(folder)), m_previous(QSetFolderDialog::Install(this))
    {
    }
    ~FolderAnswer() override { (void)QSetFolderDialog::Install(m_previous); }
    bool RunFolderDialog(const QSetFolderDialog::Request&, NFilePath& folder) override
    {
        folder = PathOf(m_folder);
        return true;
    }

private:
    std::string m_folder;
    QSetFolderDialog::Presenter* m_previous;
};

} // namespace

// Opening a first-generation project shows the reference dialog with the MS-Runs ordered by
// their pairs; the converted project is opened and listed.
TEST(ConversionGui, OpeningAnOldProjectAsksForTheReference)
{
    // Comes first so that the application is there before any dialog opens and is destroyed after
    // everything that uses it.
    ShownApplication shown;
    ConversionWorld w;
    (void)InstallReferenceChooser({}); // the dialog itself
    const OldRun a = WriteOldRun(w.Old() + "/Runs/A.ims", 1, 3);
    const OldRun b = WriteOldRun(w.Old() + "/Runs/B.ims", 2, 3);
    const OldRun c = WriteOldRun(w.Old() + "/Runs/C.ims", 3, 3);
    // C is paired with both A and B, which have no pairs with each other.
    WritePairs(c, a, c, {{c.peaks[0], a.peaks[0]}});
    WritePairs(b, c, b, {{b.peaks[1], c.peaks[1]}});
    const std::string file = w.Old() + "/Liver/Liver.prj";
    WriteV1Project(file, "Liver", V1Set{"Gels", {&a, &b, &c}, {}});
    fs::create_directories(w.Dest());
    FolderAnswer folder(w.Dest());

    std::string title;
    std::vector<int> rows;
    bool saved = false;
    DialogSteps steps({[&](QDialog& running) {
        auto& dialog = static_cast<NDialogSelector&>(running);
        NString text;
        dialog.GetTitle(text);
        title = Str(text);
        // The row count goes in first, then the row of each name: {3, 0, 1, 2} means three rows
        // with A, B and C from the top.
        rows.push_back(dialog.GetRowCount());
        for (const char* name : {"A.ims", "B.ims", "C.ims"})
            rows.push_back(dialog.FindRow(NStr(name)));
        RunLoopFor(std::chrono::milliseconds(300)); // the table paints its rows
        saved = SaveScreenshot(dialog, "legacy-choose-reference.png");
        // Cleared first so that row 2, which is C.ims, is the only one selected.
        dialog.ClearSelection();
        dialog.SetRowSelected(2, true);
        running.GetPushText(1)->Click();
    }});
    NProject* project =
        w.ws.projects.OpenProject(PathOf(file), true, true, nullptr, nullptr, NFilePath());
    ASSERT_NE(project, nullptr) << w.Told();
    // Shows that the dialog was ended by the click above and not by a forced cancel.
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_EQ(title, "Creating MatchSet - Choose reference");
    EXPECT_EQ(rows, (std::vector<int>{3, 0, 1, 2}));
    EXPECT_TRUE(saved);
    EXPECT_EQ(w.ws.projects.FindByPath(PathOf(w.Dest() + "/Liver/Liver.prj")), project);
    ASSERT_EQ(project->GetContainer().GetCount(), 1);
    // The chosen reference C leads the match set, followed by A and B.
    EXPECT_EQ(ChildNames(project->GetContainer().GetAt(0)),
              (std::vector<std::string>{"C.ims", "A.ims", "B.ims"}));
}
