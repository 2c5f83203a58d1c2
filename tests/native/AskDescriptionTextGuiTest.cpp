#include "ui/AskDescriptionText.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "base/NString.h"
#include "base/QPoint.h"
#include "ui/QPushText.h"
#include "ui/QTextEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// A step that types text into the edit field and presses OK.
DialogSteps::Step Type(const std::string& text, std::vector<std::string>* seen = nullptr)
{
    return [text, seen](QDialog& dialog)
    {
        QTextEdit* edit = dialog.GetTextEdit(kDescriptionTextId);
        ASSERT_NE(edit, nullptr);
        if (seen != nullptr)
        {
            NString shown;
            edit->GetText(shown);
            seen->push_back(Text(shown));
        }
        edit->SetText(NStr(text.c_str()));
        dialog.GetPushText(1)->Click();
    };
}
} // namespace

// A refused text keeps the dialog open with what was typed; an accepted multi-line text is the
// answer. The dialog is at least 300 x 200 pixels.
TEST(AskDescriptionTextGui, RefusalKeepsTheDialogOpen)
{
    ShownApplication shown;
    RecordingPresenter presenter;
    std::vector<std::string> seen;
    int checks = 0;
    QPoint size;
    DialogSteps steps({Type("refused", &seen), [&](QDialog& dialog)
                       {
                           size = dialog.GetSize();
                           (void)SaveScreenshot(dialog, "label-text-dialog.png");
                           Type("line 1\nline 2", &seen)(dialog);
                       }});
    NString text(NStr("start"));
    ASSERT_TRUE(AskDescriptionText(NStr("Edit Label"), NStr("Enter label text"), text,
                                   [&](const NBaseString& typed)
                                   {
                                       ++checks;
                                       return !NString(typed).IsEqual(NStr("refused"));
                                   }));
    EXPECT_EQ(Text(text), "line 1\nline 2");
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"start", "refused"}));
    EXPECT_GE(size.x, 300);
    EXPECT_GE(size.y, 200);
}
