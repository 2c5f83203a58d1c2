/*
 * Checks the dialog templates as data, without opening a window. Two helpers, IsBindable and
 * AnchorCodesParse, state which controls and anchor texts are acceptable. One test applies them,
 * along with rules on identifiers and bounds, to every registered dialog, and another feeds them
 * bad controls to show that they do reject. The remaining tests look up single dialogs by
 * identifier and compare their captions, sizes, control order and placement with fixed values, so
 * a deliberate change to one of those templates has to be made here as well.
 */
#include "resources/DialogTemplate.h"
#include "resources/ResourceRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace
{
/// Whether the binding has a row for the class and kind (the low four style bits).
bool IsBindable(const ControlTemplate& control)
{
    // Tested before the class, since the classes other than Button accept every kind that fits
    // into four bits: a Static of kind 15 passes, one of kind 16 does not.
    if (control.kind > 0x0F)
        return false;
    switch (control.controlClass)
    {
    case ControlClass::Button:
        // Only these button kinds have a row; 5, 6, 8 and 10 to 15 are turned down.
        return std::set<int>{0, 1, 2, 3, 4, 7, 9}.count(control.kind) != 0;
    case ControlClass::ListBox:
    case ControlClass::Static:
    case ControlClass::ScrollBar:
    case ControlClass::ComboBox:
    case ControlClass::Edit:
    case ControlClass::Tree:
    case ControlClass::Progress:
    case ControlClass::TrackBar:
    case ControlClass::RichEdit:
        return true;
    }
    // Reached when the class is none of those listed above. A new control class therefore counts
    // as not bindable until it gets a case here.
    return false;
}

/// Every ':' followed by a letter must be one of the anchor codes, in capitals.
bool AnchorCodesParse(const char* text)
{
    // Only a letter directly after the colon makes a code. ":R:B OK" has the codes R and B, while
    // "Ratio: 1:2" has none, as a space and a digit follow its colons. A colon at the very end is
    // followed by the terminator, which is no letter, and the search then ends.
    for (const char* colon = std::strchr(text, ':'); colon != nullptr;
         colon = std::strchr(colon + 1, ':'))
    {
        const char next = colon[1];
        const bool letter = (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z');
        if (letter && std::strchr("LTRBH", next) == nullptr)
            return false;
    }
    return true;
}

std::string Describe(const DialogTemplate& dialog, const ControlTemplate& control)
{
    return "dialog " + std::to_string(dialog.id) + ", control " + std::to_string(control.id);
}
} // namespace

TEST(DialogTemplate, EveryTemplateIsBindable)
{
    // Shared by the whole loop, as dialog identifiers must be unique across the registry. Control
    // identifiers need to be unique only within their dialog, so that set starts anew for each
    // one.
    std::set<int> dialogIds;
    for (const DialogTemplate* dialog : ResourceRegistry::AllDialogs())
    {
        SCOPED_TRACE("dialog " + std::to_string(dialog->id));
        EXPECT_TRUE(dialogIds.insert(dialog->id).second) << "two dialogs share the identifier";
        EXPECT_NE(dialog->caption, nullptr);
        EXPECT_GT(dialog->cx, 0);
        EXPECT_GT(dialog->cy, 0);
        std::set<int> controlIds;
        for (const ControlTemplate& control : dialog->controls)
        {
            SCOPED_TRACE(Describe(*dialog, control));
            // Statics without a role of their own all share -1.
            if (control.id != -1)
            {
                EXPECT_TRUE(controlIds.insert(control.id).second) << "identifier used twice";
            }
            EXPECT_TRUE(IsBindable(control)) << "class and kind outside the binding table";
            // Fatal, unlike the checks around it, because the anchor check below searches the text
            // and cannot take null.
            ASSERT_NE(control.text, nullptr);
            EXPECT_TRUE(AnchorCodesParse(control.text)) << control.text;
            EXPECT_GT(control.cx, 0);
            EXPECT_GT(control.cy, 0);
            EXPECT_GE(control.x, 0);
            EXPECT_GE(control.y, 0);
            EXPECT_LE(control.x + control.cx, dialog->cx) << "leaves the client area";
            // A drop-down list's height is that of its open list, which may pass the window's
            // bottom; its closed line may not.
            const bool dropDown = control.controlClass == ControlClass::ComboBox &&
                                  (control.flags & ControlFlag::kDropDownList) != 0;
            // A drop-down list counts with a closed height of 12. At y 40 with an open height of
            // 60 it fits into a dialog 60 high, since 40 + 12 = 52, although its open list would
            // reach 100.
            EXPECT_LE(control.y + (dropDown ? 12 : control.cy), dialog->cy)
                << "leaves the client area";
        }
    }
}

TEST(DialogTemplate, CheckerRejectsWhatTheBindingRejects)
{
    struct Case
    {
        const char* name;
        ControlTemplate control;
        bool bindable;
        bool anchorsParse;
    };
    using enum ControlClass;
    // The two verdicts are independent: a wrong anchor leaves a control bindable, and a wrong kind
    // leaves its text valid. Each bad case breaks just one rule, so a failure points to the helper
    // at fault.
    const Case cases[] = {
        {"DefaultPushButton", {Button, 1, 0, 1, ":R:B OK", 0, 0, 10, 10}, true, true},
        {"ButtonStyle5", {Button, 5, 0, 1, "", 0, 0, 10, 10}, false, true},
        {"ButtonStyle8", {Button, 8, 0, 1, "", 0, 0, 10, 10}, false, true},
        {"KindBeyondFourBits", {Static, 16, 0, 1, "", 0, 0, 10, 10}, false, true},
        {"LowerCaseAnchor", {Static, 0, 0, 1, ":l:T", 0, 0, 10, 10}, true, false},
        {"UnknownAnchor", {Static, 0, 0, 1, ":X Text", 0, 0, 10, 10}, true, false},
        {"ColonInText", {Static, 0, 0, 1, "Ratio: 1:2", 0, 0, 10, 10}, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsBindable(c.control), c.bindable);
        EXPECT_EQ(AnchorCodesParse(c.control.text), c.anchorsParse);
    }
}

TEST(DialogTemplate, ProgressWindowIsTheSpecifiedOne)
{
    const DialogTemplate* dialog = ResourceRegistry::Dialog(10037);
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->caption, "Dialog");
    EXPECT_EQ(dialog->fontPoints, 8);
    EXPECT_EQ(dialog->cx, 235);
    EXPECT_EQ(dialog->cy, 50);
    // Fatal, because the controls are taken by position below: the progress bar is the second and
    // the hint the third.
    ASSERT_EQ(dialog->controls.size(), 4u);
    const ControlTemplate& hint = dialog->controls[2];
    EXPECT_EQ(hint.id, 1110);
    EXPECT_STREQ(hint.text, "Press <esc> key to cancel");
    EXPECT_EQ(dialog->controls[1].controlClass, ControlClass::Progress);
    EXPECT_EQ(dialog->controls[1].id, 1105);
}

TEST(DialogTemplate, WorkspaceWindowHoldsTheTreeAndTheTablePlaceholder)
{
    const DialogTemplate* dialog = ResourceRegistry::Dialog(10139);
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->caption, "Workspace");
    EXPECT_NE(dialog->flags & DialogFlag::kSizable, 0u);
    ASSERT_EQ(dialog->controls.size(), 2u);
    const ControlTemplate& tree = dialog->controls[0];
    const ControlTemplate& table = dialog->controls[1];
    EXPECT_EQ(tree.controlClass, ControlClass::Tree);
    EXPECT_EQ(tree.id, 1072);
    EXPECT_EQ(tree.flags & ControlFlag::kEditLabels, 0u) << "labels are not edited in place";
    EXPECT_EQ(table.controlClass, ControlClass::Static);
    EXPECT_EQ(table.id, 1082);
    // The placeholder's text consists of anchor codes alone, naming all four sides.
    EXPECT_STREQ(table.text, ":L:T:R:B");
    // Side by side over the whole height, the tree at the left.
    for (const ControlTemplate* control : {&tree, &table})
    {
        EXPECT_EQ(control->y, 0);
        EXPECT_EQ(control->cy, dialog->cy);
    }
    EXPECT_EQ(tree.x, 0);
    // A gap must remain between the tree and the table, whereas the table ends exactly at the
    // right edge of the window.
    EXPECT_GT(table.x, tree.x + tree.cx);
    EXPECT_EQ(table.x + table.cx, dialog->cx);
}

TEST(DialogTemplate, HistoryScriptUndoAndAboutHoldTheirControls)
{
    struct Case
    {
        int dialog;
        std::vector<std::pair<int, ControlClass>> controls; // in order, statics without a role left out
    };
    using enum ControlClass;
    const Case cases[] = {
        {10076, {{1001, Static}, {1072, Tree}, {1002, Static}, {1350, ComboBox}}},
        {10075, {{1001, Static}, {1072, Tree}}},
        {10069,
         {{1001, Static}, {1100, ListBox}, {1002, Static}, {1350, ComboBox}, {1, Button},
          {2, Button}}},
        {434,
         {{1124, Static}, {1003, Static}, {1002, Static}, {1000, Button}, {1001, Button},
          {4, Button}, {1121, Button}, {1, Button}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dialog);
        const DialogTemplate* dialog = ResourceRegistry::Dialog(c.dialog);
        ASSERT_NE(dialog, nullptr);
        std::vector<std::pair<int, ControlClass>> controls;
        // Statics with -1 are skipped. The rest is compared as a whole, so a missing, additional
        // or reordered control fails just like one of the wrong class.
        for (const ControlTemplate& control : dialog->controls)
            if (control.id != -1)
                controls.emplace_back(control.id, control.controlClass);
        EXPECT_EQ(controls, c.controls);
    }
    // Used without a null check: 434 is among the cases above, where a missing dialog would have
    // ended the test.
    const DialogTemplate* about = ResourceRegistry::Dialog(434);
    EXPECT_EQ(about->cx, 372);
    EXPECT_EQ(about->cy, 294);
    EXPECT_STREQ(about->fontFace, "MS Shell Dlg");
    // The filter label and list sit at the lower left.
    for (int id : {10076, 10069})
        for (const ControlTemplate& control : ResourceRegistry::Dialog(id)->controls)
            if (control.id == 1002)
            {
                // The codes for left and bottom must stand next to each other in this order, but
                // may appear anywhere in the text.
                EXPECT_NE(std::string(control.text).find(":L:B"), std::string::npos);
            }
}

TEST(DialogTemplate, PlotWindowsHoldThePaneAndTheRangeBarPlaceholder)
{
    struct Placeholder
    {
        int id;
        int x, y, cx, cy;
    };
    // In 10165 the bar lies under the pane: the pane ends at y 164, where the bar begins, and 164
    // + 8 = 172 is the least height the window can have. In 10171 the bar runs down the left side,
    // from y 10 to 164.
    const struct
    {
        int dialog;
        Placeholder pane;
        Placeholder rangeBar;
    } cases[] = {
        {10165, {1200, 0, 0, 324, 164}, {1207, 10, 164, 304, 8}},
        {10171, {1200, 10, 0, 313, 173}, {1208, 3, 10, 8, 154}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dialog);
        const DialogTemplate* dialog = ResourceRegistry::Dialog(c.dialog);
        ASSERT_NE(dialog, nullptr);
        EXPECT_NE(dialog->flags & DialogFlag::kSizable, 0u);
        ASSERT_EQ(dialog->controls.size(), 2u);
        // The position in the template matters as well: the pane has to be the first control and
        // the range bar the second.
        for (int i = 0; i < 2; ++i)
        {
            const ControlTemplate& control = dialog->controls[i];
            const Placeholder& expected = i == 0 ? c.pane : c.rangeBar;
            EXPECT_EQ(control.controlClass, ControlClass::Static);
            EXPECT_EQ(control.id, expected.id);
            EXPECT_EQ(control.x, expected.x);
            EXPECT_EQ(control.y, expected.y);
            EXPECT_EQ(control.cx, expected.cx);
            EXPECT_EQ(control.cy, expected.cy);
            // Each placeholder lies inside the window.
            EXPECT_LE(control.x + control.cx, dialog->cx);
            EXPECT_LE(control.y + control.cy, dialog->cy);
        }
    }
}
