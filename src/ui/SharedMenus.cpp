/*
 * Builds the shared menus once and hands out references to them, so a change made through one
 * reference is seen by every user of that menu. The history menus are built during static
 * initialisation, the stack menus on the first GetStackMenus call.
 */
#include "ui/SharedMenus.h"

#include "ui/Menu.h"

namespace
{
/// The three item menus of the history tree.
struct HistoryMenus
{
    HistoryMenus()
    {
        parameterItem.Reset(NString(), true);
        parameterItem.AddItem(2, "Modify");
        actionScriptItem.Reset(NString(), true);
        // Item numbers count only within their own menu: 1 is "Set User Action" here but "Copy" in
        // actionItem, so a handler must know which menu was shown.
        actionScriptItem.AddItem(1, "Set User Action")
            .AddSeparator()
            .AddItem(3, "Cut")
            .AddItem(4, "Copy")
            .AddItem(5, "Paste");
        actionItem.Reset(NString(), true);
        actionItem.AddItem(1, "Copy");
    }

    Menu parameterItem;
    Menu actionScriptItem;
    Menu actionItem;
};

// Built during static initialisation, as the history window expects them ready.
HistoryMenus s_historyMenus;

/// The stack layout menu and the pane selection menu.
struct StackMenuPair
{
    StackMenuPair()
    {
        layout.Reset(NString(), true);
        // Items appear in the order added, not by number: 40604 comes last.
        layout.AddItem(40602, "Stacked", 458)
            .AddItem(40603, "Tiled", 459)
            .AddItem(40605, "One Row", 461)
            .AddItem(40609, "One Column", 462)
            .AddItem(40604, "Free...", 460);
        selection.Reset(NString(), true);
        selection.AddItem(9, "Hide selection")
            .AddItem(2, "Remove selection")
            .AddSeparator()
            .AddItem(28, "Hide")
            .AddItem(29, "Remove")
            .AddSeparator()
            .AddItem(16, "Properties");
    }

    Menu layout;
    Menu selection;
};
} // namespace

StackMenus GetStackMenus()
{
    // Later calls return references to this same pair.
    static StackMenuPair menus;
    return {menus.layout, menus.selection};
}

Menu& GetParameterItemMenu()
{
    return s_historyMenus.parameterItem;
}

Menu& GetActionScriptItemMenu()
{
    return s_historyMenus.actionScriptItem;
}

Menu& GetActionItemMenu()
{
    return s_historyMenus.actionItem;
}
