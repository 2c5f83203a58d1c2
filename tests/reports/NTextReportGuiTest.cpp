#include "reports/NTextReport.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "ui/QTextEdit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

// The text report built by the native layer from its resource: the message line, the edit that
// holds the text and follows the window's size.
TEST(NTextReportGui, ShowsTheTextInTheResourcesEditThatFollowsTheWindow)
{
    ShownApplication shown;
    const std::string text = "first line\nsecond line\n\tindented";
    NTextReport* report =
        NTextReport::Show(NStr("Listing"), NStr("Imported files"), NStr(text.c_str()));
    RunLoopFor(std::chrono::milliseconds(20));
    QTextEdit* edit = report->GetTextEdit(NTextReport::kEditId);
    ASSERT_NE(edit, nullptr);
    NString shownText;
    report->GetText(shownText);
    EXPECT_EQ(std::string(shownText.GetText()), text);
    NString message;
    report->GetMessageText(message);
    EXPECT_EQ(std::string(message.GetText()), "Imported files");

    const QPoint before = edit->GetSize();
    report->SetSize(report->GetSize() + QPoint(60, 40));
    (void)RunLoopUntil([&] { return edit->GetSize().y == before.y + 40; });
    EXPECT_EQ(edit->GetSize().y, before.y + 40);
    EXPECT_GE(edit->GetSize().x, before.x + 60 - edit->GetCharSize().x);
    report->CloseWindow();
    RunLoopFor(std::chrono::milliseconds(20));
}
