/*
 * Checks how a multi-line text edit translates between the program's line feeds and the carriage
 * return pairs of the native control, and how it reports selections and fits its width. The tests
 * drive a QTextEdit through its public methods and look at, or set, the text, selection and size
 * held by a fake peer.
 */
#include "ui/QTextEdit.h"

#include "FakeListPeers.h"
#include "ui/QControlsSupervisor.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using fake_list::TextEditPeer;

/// Text edit 1700 over a fake multi-line edit.
class QTextEditFixture : public ::testing::Test
{
protected:
    // Members are set up in the order of their declaration, so supervisor and peer exist before
    // the edit that takes both. The supervisor is also destroyed after the two raw pointers, which
    // it owns directly or through the edit.
    QTextEditFixture() : peer(new TextEditPeer), edit(new QTextEdit(peer, &supervisor, 1700)) {}

    [[nodiscard]] std::string Text()
    {
        NString text;
        edit->GetText(text);
        return text.GetText();
    }

    QControlsSupervisor supervisor;
    TextEditPeer* peer; // owned by edit
    QTextEdit* edit;    // owned by supervisor
};

struct LineCase
{
    const char* name;
    const char* program; // as the program keeps it
    const char* shown;   // as the edit control holds it
};

class QTextEditLines : public QTextEditFixture, public ::testing::WithParamInterface<LineCase>
{
};

TEST_P(QTextEditLines, SetTextAddsCarriageReturnsAndGetTextTakesThemOff)
{
    edit->SetText(GetParam().program);
    EXPECT_EQ(peer->text, GetParam().shown);
    // The shown text is put back by hand, so the reading direction is tested even where SetText
    // went wrong.
    peer->text = GetParam().shown;
    EXPECT_EQ(Text(), GetParam().program);
}

INSTANTIATE_TEST_SUITE_P(Texts, QTextEditLines,
                         ::testing::Values(LineCase{"LineFeed", "a\nb", "a\r\nb"},
                                           LineCase{"LeadingAndTrailing", "\na\n", "\r\na\r\n"},
                                           LineCase{"EmptyLines", "a\n\nb", "a\r\n\r\nb"},
                                           LineCase{"LoneCarriageReturnStays", "a\rb", "a\rb"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QTextEditFixture, CarriageReturnBeforeALineFeedIsNotDoubled)
{
    edit->SetText("a\r\nb\nc");
    EXPECT_EQ(peer->text, "a\r\nb\r\nc");
}

TEST_F(QTextEditFixture, GetTextKeepsALoneCarriageReturnOnly)
{
    peer->text = "a\r\r\nb\r";
    // Only the carriage return directly before the line feed is removed. The one ahead of it and
    // the one at the end of the text stay.
    EXPECT_EQ(Text(), "a\r\nb\r");
}

TEST_F(QTextEditFixture, SelectionNeedsStartBeforeEnd)
{
    peer->text = "ab\r\ncd";
    NString selected("stale");
    // Equal ends are a mere caret, which counts as no selection.
    peer->selectionStart = 3;
    peer->selectionEnd = 3;
    EXPECT_FALSE(edit->HasSelection());
    EXPECT_FALSE(edit->GetSelectedText(selected));

    peer->selectionStart = 1;
    peer->selectionEnd = 5;
    EXPECT_TRUE(edit->HasSelection());
    ASSERT_TRUE(edit->GetSelectedText(selected));
    // Offsets count the control's own characters and the end is exclusive: 1 to 5 in "ab\r\ncd"
    // covers "b\r\nc", which loses its carriage return on the way out.
    EXPECT_STREQ(selected.GetText(), "b\nc");
}

struct WidthCase
{
    const char* name;
    int width;
    int charWidth;
    int expected;
};

class QTextEditWidth : public QTextEditFixture, public ::testing::WithParamInterface<WidthCase>
{
};

TEST_P(QTextEditWidth, SetTextCutsTheWidthToWholeCharacterUnits)
{
    peer->size = QPoint(GetParam().width, 40);
    peer->charWidth = GetParam().charWidth;
    edit->SetText("x");
    // 100 holds 14 units of 7, which gives 98. With no character width the unit is 96 / 12 = 8,
    // and 12 of these give 96. The height must not change.
    EXPECT_EQ(peer->size, QPoint(GetParam().expected, 40));
}

INSTANTIATE_TEST_SUITE_P(Widths, QTextEditWidth,
                         ::testing::Values(WidthCase{"Remainder", 100, 7, 98},
                                           WidthCase{"WholeUnits", 98, 7, 98},
                                           // No average width: a twelfth of 96 pixels per inch.
                                           WidthCase{"NoFontWidth", 100, 0, 96}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
