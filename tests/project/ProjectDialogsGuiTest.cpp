/*
 * Drives the project dialogs as a user would and checks what their runs return. DialogSteps
 * receives callbacks before the dialog is run; while it is open, a callback reads the fields,
 * types and clicks a button, leaving what it saw in locals of the test. Afterwards these are
 * compared with the result, the output arguments and the boxes caught by RecordingPresenter. The
 * application, the presenter and the steps must therefore exist before Run is called, and the
 * captured locals must outlive it.
 */
#include "DialogSteps.h"
#include "GuiFixtures.h"

#include "TempFolder.h"
#include "base/NFilePath.h"
#include "base/NFolder.h"
#include "project/CreateProjectDlg.h"
#include "project/GelPropertiesDlg.h"
#include "project/NPopulation.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/NameAndCommentDlg.h"
#include "project/PropertiesDlg.h"
#include "ui/QEditField.h"
#include "ui/QPushText.h"
#include "ui/QTextEdit.h"
#include "ui/QToggleControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The name and properties dialogs driven through their modal runs, one table of cases per
// dialog; each case's screenshot goes to the test output folder.
namespace
{
NFilePath PathOf(const std::string& text)
{
    NFilePath path;
    path.Set(NFilePath::Empty(), NString(text.c_str()));
    return path;
}

void Enter(QDialog& dialog, int identifier, const std::string& text)
{
    // The identifier must belong to an edit field of the dialog: the result of the lookup is used
    // without a check.
    dialog.GetEditField(identifier)->SetText(NStr(text.c_str()));
}

std::string FieldText(QDialog& dialog, int identifier)
{
    NString text;
    // A missing field gives an empty text, the same as a field with nothing in it.
    if (QEditField* field = dialog.GetEditField(identifier))
        field->GetText(text);
    return Text(text);
}

void Ok(QDialog& dialog)
{
    dialog.GetPushText(QDialog::OkId())->Click();
}

bool Shown(QDialog& dialog, int identifier)
{
    QControl* control = dialog.FindControl(identifier);
    // A control the dialog does not have counts as not shown.
    return control != nullptr && control->IsVisible();
}

// Gives one text per box: the main text alone, or main text and content joined by " / ". A box
// saying "A" with content "B" becomes "A / B".
std::vector<std::string> MainTexts(const RecordingPresenter& presenter)
{
    std::vector<std::string> out;
    for (const RecordingPresenter::Box& box : presenter.boxes)
        out.push_back(box.mainText + (box.content.empty() ? "" : " / " + box.content));
    return out;
}
} // namespace

TEST(PropertiesDlgGuiTest, ShowsTheFileAndRefusesWhatMayNotChange)
{
    TempFolder temp;
    // The one project file that exists; "none.prj" in the first case is never created.
    const std::string existing = temp / "P/P.prj";
    std::filesystem::create_directories(temp / "P");
    TempFolder::WriteBytes(existing, "<Project/>");
    struct Case
    {
        const char* name;
        std::string path;
        bool nameEditable;
        std::string typedName;
        bool result;
        std::string newName; // starts as "old"
        std::vector<std::string> boxes;
        bool dashes; // file name and date show "-"
    };
    // Result and new name are separate outcomes. A locked name gives a box and keeps "old", yet
    // the run returns true. A name breaking the character rule returns false, although the new
    // name already holds "a/b". Callers must look at the result before using the name.
    const Case cases[] = {
        {"MissingFile", temp / "none.prj", true, "old", false, "old", {}, true},
        {"RenamedWithFile", existing, true, "new", true, "new", {}, false},
        {"NameNotEditable", existing, false, "new", true, "old",
         {"Name can not be edited while MatchSet is open."}, false},
        {"NameRuleRefuses", existing, true, "a/b", false, "a/b",
         {"The MatchSet name cannot contain any of the following characters:\n\\/:*?\"<>|"},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShownApplication shown;
        RecordingPresenter presenter;
        std::string title;
        std::string file;
        std::string date;
        // Starts as true, so the check below fails if the step never runs.
        bool seriesShown = true;
        // Only one step is scripted, so a dialog that stayed open after OK would have no step left
        // to close it. The fields are read before the new name is typed.
        DialogSteps steps({[&](QDialog& dialog)
                           {
                               NString text;
                               dialog.GetTitle(text);
                               title = Text(text);
                               file = FieldText(dialog, PropertiesDlg::kFileId);
                               date = FieldText(dialog, PropertiesDlg::kDateId);
                               seriesShown = Shown(dialog, PropertiesDlg::kSeriesId);
                               Enter(dialog, PropertiesDlg::kNameId, c.typedName);
                               (void)SaveScreenshot(dialog, std::string("PropertiesDlg") +
                                                                c.name + ".png");
                               Ok(dialog);
                           }});
        PropertiesDlg dialog(PropertiesDlg::kMatchSetResource, NStr("MatchSet"));
        NUserInfo user;
        user.SetCreator(NStr("maria"));
        NString newName("old");
        NString newComment;
        EXPECT_EQ(dialog.Run(NStr("old"), NStr("c"), user, PathOf(c.path), newName, newComment,
                             c.nameEditable),
                  c.result);
        EXPECT_FALSE(steps.HadToCancel());
        EXPECT_EQ(title, "MatchSet Properties");
        // A plain Run hides the series option; RunForMatchSet, tested below, can show it.
        EXPECT_FALSE(seriesShown);
        EXPECT_EQ(Text(newName), c.newName);
        EXPECT_EQ(MainTexts(presenter), c.boxes);
        if (c.dashes)
        {
            EXPECT_EQ(file, "-");
            EXPECT_EQ(date, "-");
        }
        else
        {
            EXPECT_EQ(file, c.path);
            EXPECT_NE(date, "-");
            // Date and time are separated by a blank, so finding one tells a full time stamp from
            // a bare date.
            EXPECT_NE(date.find(' '), std::string::npos) << date;
        }
    }
}

TEST(PropertiesDlgGuiTest, ADigeMatchSetShowsNeitherOption)
{
    ShownApplication shown;
    // Declared before the nodes, which are given its address, so that it is destroyed after them.
    NProject project(NStr("P"), NStr(""));
    std::unique_ptr<NPopulation> dige(
        NPopulation::NewNode(&project, NStr("D"), NPopulation::kDige, NStr(""), false));
    // Created with true as the last argument, and the series toggle is expected to be checked for
    // this node.
    std::unique_ptr<NPopulation> plain(
        NPopulation::NewNode(&project, NStr("M"), NPopulation::kNode, NStr(""), true));
    for (NPopulation* node : {dige.get(), plain.get()})
    {
        SCOPED_TRACE(Text(node->GetName()));
        std::vector<bool> options;
        DialogSteps steps({[&](QDialog& dialog)
                           {
                               // Order of the pair: normalize first, then series.
                               options = {Shown(dialog, PropertiesDlg::kNormalizeId),
                                          Shown(dialog, PropertiesDlg::kSeriesId)};
                               if (!node->IsDige())
                               {
                                   EXPECT_TRUE(dialog.GetToggleControl(PropertiesDlg::kSeriesId)
                                                   ->IsChecked());
                                   (void)SaveScreenshot(dialog, "PropertiesDlgMatchSet.png");
                               }
                               Ok(dialog);
                           }});
        PropertiesDlg dialog(PropertiesDlg::kMatchSetResource, NStr("MatchSet"));
        NString name(node->GetName());
        NString comment;
        // Current state of the node, handed to the dialog as the starting value of the series
        // toggle.
        bool series = node->IsSeries();
        bool normalize = false;
        // OK without any change returns false, so a false result does not mean that the dialog was
        // cancelled.
        EXPECT_FALSE(dialog.RunForMatchSet(*node, name, comment, series, normalize));
        const bool shownOptions = !node->IsDige();
        EXPECT_EQ(options, (std::vector<bool>{shownOptions, shownOptions}));
    }
}

TEST(GelPropertiesDlgGuiTest, RenamesOnlyOntoFreeNames)
{
    TempFolder temp;
    const std::string image = temp / "Run.ims";
    TempFolder::WriteBytes(image, "run");
    TempFolder::WriteBytes(temp / "Other.ims", "other");
    // Differs from Run.ims only in case. The test needs a file system that keeps the two apart, or
    // this write would replace the first file.
    TempFolder::WriteBytes(temp / "run.ims", "another run");
    struct Case
    {
        const char* name;
        bool allowRename;
        std::vector<std::string> typed; // one per run of the dialog
        bool result;
        bool rename;
        std::string newName;
        std::vector<std::string> boxes;
    };
    // A true result does not imply a rename: in the first case "New" is refused with the caller's
    // text, then the unchanged "Run" is accepted with rename false and an empty new name. "Other"
    // is taken, so the dialog stays open for "Fresh". The blanks around " Fresh " are trimmed.
    const Case cases[] = {
        {"RefusedByCallerThenOldName", false, {"New", "Run"}, true, false, "", {"Not now."}},
        {"FreeName", true, {" Fresh "}, true, true, "Fresh", {}},
        {"TakenThenFree", true, {"Other", "Fresh"}, true, true, "Fresh",
         {"The file 'Other' already exists."}},
        // Another file differs from the old one only in case: it is a file of its own here.
        {"CaseOnlyOntoAnotherFile", true, {"run"}, false, false, "",
         {"The file 'run' already exists."}},
        {"BadCharacters", true, {"a:b"}, false, false, "",
         {"The MS-Run name cannot contain any of the following characters:\n\\/:*?\"<>|"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShownApplication shown;
        RecordingPresenter presenter;
        std::vector<DialogSteps::Step> script;
        std::vector<std::string> seen;
        // Makes one step per typed name. The text is captured by value and the list of seen texts
        // by reference, since the steps run only later, inside the dialog.
        for (const std::string& typed : c.typed)
            script.push_back(
                [&seen, typed](QDialog& dialog)
                {
                    // Noted before typing, so each entry shows what the previous attempt left in
                    // the field.
                    seen.push_back(FieldText(dialog, GelPropertiesDlg::kRunPathId) + " | " +
                                   FieldText(dialog, GelPropertiesDlg::kNameId));
                    Enter(dialog, GelPropertiesDlg::kNameId, typed);
                    Ok(dialog);
                });
        DialogSteps steps(script);
        GelPropertiesDlg dialog;
        NString newName;
        // Starts as true, so that a false afterwards must have been written by the dialog.
        bool rename = true;
        EXPECT_EQ(dialog.Run(PathOf(image), PathOf(image), newName, c.allowRename,
                             NStr("Not now."), rename),
                  c.result);
        EXPECT_EQ(rename, c.rename);
        EXPECT_EQ(Text(newName), c.newName);
        EXPECT_EQ(MainTexts(presenter), c.boxes);
        // The typing survives a refusal.
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0], "- | Run");
        // With "Other" then "Fresh" typed, the second step must find "- | Other".
        for (std::size_t i = 1; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], "- | " + c.typed[i - 1]);
    }
    EXPECT_TRUE(std::filesystem::exists(temp / "run.ims"));
}

TEST(CreateProjectDlgGuiTest, BuildsThePathAndRefusesBadNames)
{
    TempFolder temp;
    const std::string location = temp.Path();
    std::filesystem::create_directories(temp / "Taken");
    TempFolder::WriteBytes(temp / "Taken/Taken.prj", "<Project/>");
    // The workspace is built on these two objects, so they are declared before it and outlive it.
    ProjectsManager projects;
    WorkspaceLocations locations;
    locations.projectsFolder = NFolder(PathOf(location), NStr("Projects"));
    NWorkspace workspace(projects, locations);
    InstallWorkspace(&workspace);
    // This project lives under Known, away from the dialog's location. Typing "data" therefore
    // meets no file on disk and is refused only for the name, compared without regard to case.
    NProject* known = projects.CreateProject(false, NStr("DATA"), NStr(""),
                                             PathOf(temp / "Known/DATA/DATA.prj"));
    ASSERT_NE(known, nullptr);
    struct Attempt
    {
        std::string name;
        std::string location; // empty: as shown
        bool clearLocation;
    };
    struct Case
    {
        const char* name;
        std::vector<Attempt> attempts;
        bool result;
        std::string path;
        std::vector<std::string> boxes;
    };
    // The message for an existing file names the last part of the folder path, which differs from
    // run to run.
    const std::string folderName = std::filesystem::path(location).filename().string();
    // The path is location, name as folder, then name with extension: "Data2" gives
    // Data2/Data2.prj. A name already ending in .prj gets no second extension, but its folder
    // keeps it. The two blanks after the slash in the forbidden character text come from the join
    // plus a leading blank in the content.
    const Case cases[] = {
        {"Plain", {{"Data2", "", false}}, true, location + "/Data2/Data2.prj", {}},
        {"ExtensionNotDoubled", {{"Old.prj", "", false}}, true, location + "/Old.prj/Old.prj", {}},
        {"EmptyLocation", {{"Data2", "", true}},
         false, "", {"Please enter a valid name / Project name cannot be empty."}},
        {"ForbiddenCharacter", {{"a*b", "", false}}, false, "",
         {"Please enter a valid name /  A filename cannot contain any of the following "
          "characters:\n\\/:*?\"<>|"}},
        {"FileExists", {{"Taken", "", false}}, false, "",
         {"The file 'Taken' already exists in folder '" + folderName +
          " / Please choose another name or another destination folder."}},
        {"WorkspaceNameInOtherCase", {{"data", "", false}, {"Fresh", "", false}}, true,
         location + "/Fresh/Fresh.prj",
         {"A project with the specified name already exists / Please choose another name."}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShownApplication shown;
        RecordingPresenter presenter;
        std::vector<DialogSteps::Step> script;
        // The attempts belong to one run: after the workspace name is refused, the dialog stays
        // open and the next step overwrites the name.
        for (const Attempt& attempt : c.attempts)
            script.push_back(
                [attempt, name = std::string(c.name)](QDialog& dialog)
                {
                    Enter(dialog, CreateProjectDlg::kNameId, attempt.name);
                    if (attempt.clearLocation)
                        Enter(dialog, CreateProjectDlg::kLocationId, "");
                    dialog.GetTextEdit(CreateProjectDlg::kCommentId)->SetText(NStr("why"));
                    if (name == "Plain")
                        (void)SaveScreenshot(dialog, "CreateProjectDlg.png");
                    Ok(dialog);
                });
        DialogSteps steps(script);
        CreateProjectDlg dialog(NStr("New Project"), NFolder(PathOf(location), NStr("")));
        NString name;
        NString comment;
        NFilePath path;
        EXPECT_EQ(dialog.Run(name, comment, path), c.result);
        EXPECT_EQ(MainTexts(presenter), c.boxes);
        // The path and the comment are compared only for a successful run.
        if (c.result)
        {
            EXPECT_EQ(Text(path.GetString()), c.path);
            EXPECT_EQ(Text(comment), "why");
        }
    }
    // The workspace is a local object, so its pointer is withdrawn before it goes out of scope.
    InstallWorkspace(nullptr);
}

TEST(NameAndCommentDlgGuiTest, TrimsBothTextsAndClearsOnCancel)
{
    ShownApplication shown;
    bool optionsShown = true;
    // Two steps for two dialogs: the first ends the first run with OK, the second cancels the
    // other. The order of the blocks below must match.
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           optionsShown = dialog.FindControl(NameAndCommentDlg::kSeriesId)
                                              ->IsVisible();
                           Enter(dialog, NameAndCommentDlg::kNameId, "  Set 2 ");
                           dialog.GetTextEdit(NameAndCommentDlg::kCommentId)
                               ->SetText(NStr(" note "));
                           (void)SaveScreenshot(dialog, "NameAndCommentDlg.png");
                           Ok(dialog);
                       },
                       [&](QDialog& dialog)
                       {
                           // Checked just before cancelling, so that a series flag still false
                           // afterwards shows the toggle was not taken over.
                           dialog.GetToggleControl(NameAndCommentDlg::kSeriesId)->SetChecked(true);
                           dialog.GetPushText(QDialog::CancelId())->Click();
                       }});
    {
        NameAndCommentDlg dialog(NameAndCommentDlg::kResourceId, NStr("Create MatchSet"),
                                 NStr("Name:"), NStr("MatchSet"), true);
        NString name("Set");
        NString comment;
        bool changed = false;
        EXPECT_TRUE(dialog.Run(name, comment, changed));
        EXPECT_EQ(Text(name), "Set 2");
        EXPECT_EQ(Text(comment), "note");
        EXPECT_TRUE(changed);
        // Run without options keeps the series toggle hidden.
        EXPECT_FALSE(optionsShown);
    }
    {
        NameAndCommentDlg dialog(NameAndCommentDlg::kResourceId, NStr("Create MatchSet"),
                                 NStr("Name:"), NStr("MatchSet"), true);
        // Name, comment and normalize start filled, so that the clearing on cancel can be seen.
        NString name("Set");
        NString comment("c");
        bool series = false;
        bool normalize = true;
        bool changed = true;
        EXPECT_FALSE(dialog.RunWithOptions(name, comment, series, normalize, changed));
        EXPECT_TRUE(name.IsEmpty());
        EXPECT_TRUE(comment.IsEmpty());
        EXPECT_FALSE(series);
        EXPECT_FALSE(normalize);
    }
    // Checked after both blocks, since the same steps object served the two dialogs.
    EXPECT_FALSE(steps.HadToCancel());
}
