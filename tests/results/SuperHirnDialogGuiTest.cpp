/*
 * Drives the superHirn parameter dialog through scripted steps, with message boxes recorded and
 * the file chooser answered from a list. The first opening is refused twice, once without a
 * parameter file and once without a source folder, and then accepted. A second dialog object shows
 * that the accepted values outlive the first one, until ResetMemory clears them.
 */
#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "ScriptedFileDialogs.h"

#include "TempFolder.h"
#include "base/NFileType.h"
#include "results/SuperHirnDialog.h"
#include "ui/QEditField.h"
#include "ui/QPopUpList.h"
#include "ui/QPushText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Gives an empty text for a missing field as well as for an empty one, which is why the first step
// checks separately that the fields exist.
std::string FieldText(QDialog& dialog, int identifier)
{
    NString text;
    if (QEditField* field = dialog.GetEditField(identifier))
        field->GetText(text);
    return Text(text);
}

void Ok(QDialog& dialog)
{
    dialog.GetPushText(QDialog::OkId())->Click();
}
} // namespace

TEST(SuperHirnDialogGuiTest, BoundFromItsResourceAndRefusesEmptyFields)
{
    ShownApplication shown;
    RecordingPresenter presenter;
    ScriptedFileDialogs files;
    TempFolder temp;
    // The folder under "MZXML DIRECTORY" is where the source field gets its text from. The test
    // never creates it, so the dialog accepts a folder that does not exist.
    const std::string parameters = temp / "run.def";
    TempFolder::WriteBytes(parameters, "MY PROJECT NAME=P\nMZXML DIRECTORY=" + (temp / "mz") +
                                           "\nPEPXML DIRECTORY=\nROOT PARAMETER FILE=r\n");
    files.answerPaths = {parameters};
    // The remembered values are shared by all dialog objects, so an earlier test could otherwise
    // fill the file field and the first OK would not be refused.
    SuperHirn::DialogParameters::ResetMemory();
    bool bound = false;
    std::string shownSource;
    // Steps 1 and 3 press OK with a field empty and leave the dialog open for the next step; step
    // 4 puts the folder back and its OK ends Run.
    DialogSteps steps(
        {[&](QDialog& dialog)
         {
             bound = dialog.GetEditField(SuperHirn::DialogParameters::kParameterFileId) &&
                     dialog.GetEditField(SuperHirn::DialogParameters::kSourceFolderId) &&
                     dialog.GetPopUpList(SuperHirn::DialogParameters::kProjectId) &&
                     dialog.GetPushText(SuperHirn::DialogParameters::kFileButtonId) &&
                     dialog.GetPushText(SuperHirn::DialogParameters::kFolderButtonId);
             Ok(dialog); // no parameter file yet
         },
         [&](QDialog& dialog)
         {
             // The chooser answers with run.def, and the source field is read straight after, so
             // the click has to fill it before it returns.
             dialog.GetPushText(SuperHirn::DialogParameters::kFileButtonId)->Click();
             shownSource = FieldText(dialog, SuperHirn::DialogParameters::kSourceFolderId);
         },
         [&](QDialog& dialog)
         {
             // Painted by now.
             (void)SaveScreenshot(dialog, "superhirn-dialog-10209.png");
             // The parameter file stays set, so this refusal can only be about the folder.
             dialog.GetEditField(SuperHirn::DialogParameters::kSourceFolderId)->SetText(NStr(""));
             Ok(dialog);
         },
         [&](QDialog& dialog)
         {
             dialog.GetEditField(SuperHirn::DialogParameters::kSourceFolderId)
                 ->SetText(NStr(shownSource.c_str()));
             Ok(dialog);
         }});
    SuperHirn::DialogParameters dialog;
    NString title;
    dialog.GetTitle(title);
    EXPECT_EQ(Text(title), "Import MS-Runs and run superHirn");
    SuperHirn::RunParameters result;
    ASSERT_TRUE(dialog.Run(result));
    EXPECT_TRUE(bound);
    EXPECT_FALSE(steps.HadToCancel());
    // One box for each refused OK; the accepted one in step 4 adds none.
    ASSERT_EQ(presenter.boxes.size(), 2u);
    EXPECT_EQ(presenter.boxes[0].mainText, "File can not be empty.");
    EXPECT_EQ(presenter.boxes[0].title, "Import MS-Runs and run superHirn");
    EXPECT_EQ(presenter.boxes[1].mainText, "Source folder can not be empty.");
    ASSERT_EQ(files.asked.size(), 1u);
    EXPECT_EQ(files.asked[0].title, "Choose superHirn parameters file");
    // Pins the number of the file type, which the next check ties to the *.def description.
    EXPECT_EQ(files.asked[0].types, (std::vector<NFileType::Type>{47}));
    EXPECT_EQ(Text(NFileType::GetInfo(47).description), "SuperHirn parameters file(*.def)");
    EXPECT_EQ(shownSource, temp / "mz");
    EXPECT_EQ(Text(result.parameterFile), parameters);
    EXPECT_EQ(Text(result.sourceFolder), temp / "mz");

    // The next opening shows the remembered file and folder.
    DialogSteps again(
        {[&](QDialog& second)
         {
             EXPECT_EQ(FieldText(second, SuperHirn::DialogParameters::kParameterFileId),
                       parameters);
             EXPECT_EQ(FieldText(second, SuperHirn::DialogParameters::kSourceFolderId),
                       temp / "mz");
             second.GetPushText(QDialog::CancelId())->Click();
         }});
    SuperHirn::DialogParameters second;
    // Cancel makes Run return false.
    EXPECT_FALSE(second.Run(result));
    // Leaves nothing remembered for later tests in the same process.
    SuperHirn::DialogParameters::ResetMemory();
}
