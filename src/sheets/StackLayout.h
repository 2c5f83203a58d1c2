#pragma once

class GelStackPane;

/// The image layouts of a stack's layout menu: command number, entry text and (columns, rows),
/// -1 for an automatic count. "Free..." asks for its counts.
struct StackLayoutEntry
{
    int command;
    const char* text;
    int columns;
    int rows;
};

inline constexpr int kStackLayoutFree = 40604;
inline constexpr StackLayoutEntry kStackLayouts[] = {
    {40602, "Stacked", 1, 1},
    {40603, "Tiled", -1, -1},
    {40605, "One Row", -1, 1},
    {40609, "One Column", 1, -1},
    {kStackLayoutFree, "Free...", 0, 0},
};

/// The stacks a layout chosen on clicked applies to: the selected stacks of its sheet holding
/// more than one pane when clicked is one of them, else clicked alone; each, the last first,
/// returns to its added order and takes the layout. "Free..." asks for the counts, starting
/// from the smallest current ones. False for unknown commands and a refused "Free...".
bool ApplyStackLayout(GelStackPane& clicked, int command);
