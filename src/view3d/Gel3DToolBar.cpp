/*
 * Fills a toolbar with the 3D view's three split buttons and its mode box, and later sets which
 * entries are enabled and checked. Each split button is added first, then looked up by its command
 * number, and its popup is filled through the entry found. The state update reaches the entries by
 * the same numbers, so an entry whose state changes needs a number of its own. No state is kept
 * here: the update works everything out from the Gel3DToolState it is given.
 */
#include "view3d/Gel3DToolBar.h"

#include "base/NStr.h"
#include "base/NStringArray.h"
#include "ui/QToolBar.h"
#include "ui/ToolBarButton.h"
#include "view/DisplayPalettes.h"

#include <utility>

namespace
{
using Entry = QToolBar::Entry;
namespace C = Gel3DCommand;

void Add(QToolBar& bar, Entry& popup, int number, const char* text, int icon = -1,
         bool group = false)
{
    bar.AddButtonToPopupControl(popup, ToolBarButton(number, NStr(text), icon), group);
}

// Returns the new popup for the caller to fill. The callers finish filling it before they add
// anything more to its parent, so the reference is not used after the parent has grown again.
Entry& Sub(QToolBar& bar, Entry& popup, int number, const char* text, int icon = -1,
           bool group = false)
{
    return bar.AddSubPopup(popup, ToolBarButton(number, NStr(text), icon), group);
}

void AddTools(QToolBar& bar)
{
    bar.AddSplitButton(ToolBarButton(C::kToolsPopup, NStr("Tools"), 643), false);
    // The lookup result is dereferenced unchecked, so the split button must already have been
    // added under this number.
    Entry& tools = *bar.Find(C::kToolsPopup);
    // The key names are only part of the label, lined up with spaces; nothing here binds the keys.
    Add(bar, tools, C::kToolRotation, "Rotation                 F6", 606);
    Add(bar, tools, C::kToolZoom, "Zoom/Contrast      F7", 608);
    Entry& translation = Sub(bar, tools, C::kToolTranslation, "Translation", 607);
    Add(bar, translation, C::kToolTranslateZ, "Z");
    Add(bar, translation, C::kToolTranslateY, "Y");
    Add(bar, translation, C::kToolTranslateX, "X");
    Add(bar, translation, C::kToolTranslateXY, "XY");
    Add(bar, tools, C::kToolPeakSelection, "Peak selection", 488);
    // Popups numbered -1 only group their entries; the state update has no number by which to
    // address them.
    Entry& rotate = Sub(bar, tools, -1, "Rotate", -1, true);
    Add(bar, rotate, C::kRotateLeft, "Left           Left Arrow");
    Add(bar, rotate, C::kRotateRight, "Right         Right Arrow");
    Add(bar, rotate, C::kRotateUp, "Up             Up Arrow");
    Add(bar, rotate, C::kRotateDown, "Down        Down Arrow");
    Add(bar, rotate, C::kRotateDefault, "Default");
    // The tab stays: the native menu shows "1" in its accelerator column.
    Add(bar, tools, C::kAutoRotate, "Auto Rotate\t1");
    Entry& zoom = Sub(bar, tools, -1, "Zoom");
    Add(bar, zoom, C::kZoomIn, "In            Home");
    Add(bar, zoom, C::kZoomOut, "Out         End");
    Add(bar, zoom, C::kZoomDefault, "Default");
    Entry& contrast = Sub(bar, tools, -1, "Contrast");
    Add(bar, contrast, C::kContrastUp, "Increase        +");
    Add(bar, contrast, C::kContrastDown, "Decrease        -");
    Add(bar, contrast, C::kContrastDefault, "Default");
    Add(bar, tools, C::kDefaultView, "Show Default View", -1, true);
}

void AddStack(QToolBar& bar)
{
    bar.AddSplitButton(ToolBarButton(C::kStackPopup, NStr("Stack"), 609), false);
    Entry& stack = *bar.Find(C::kStackPopup);
    Add(bar, stack, C::kStack, "Stack", 609);
    // The "Next" icon is the first of those the run animation cycles through.
    Add(bar, stack, C::kNext, "Next                           F9", C::kNext, true);
    Add(bar, stack, C::kPrevious, "Previous                     F8");
    Add(bar, stack, C::kAnimate, "Animate");
    Add(bar, stack, C::kTransparentMode, "Transparent Mode", -1, true);
    Add(bar, stack, C::kSetReference, "Set Reference...");
    // This popup has its own number because the state update enables or disables it as a whole
    // with the transparent mode.
    Entry& settings = Sub(bar, stack, C::kTransparencyPopup, "Transparency Settings");
    const char* const colours[] = {"Red", "Green", "Blue", "Yellow", "Pink", "No color"};
    // The names must stand in the order of the command numbers: index 0 is Red at kColourRed,
    // index 5 is No color at kColourRed + 5. The state update walks the same run of numbers to set
    // the check mark.
    for (int i = 0; i < 6; ++i)
        Add(bar, settings, C::kColourRed + i, colours[i]);
    Add(bar, settings, C::kMoreOpaque, "More opaque           NumPad 3", -1, true);
    Add(bar, settings, C::kLessOpaque, "Less opaque           NumPad 4");
    Add(bar, settings, C::kOpacityDefault, "Default");
}

void AddDisplay(QToolBar& bar)
{
    bar.AddSplitButton(ToolBarButton(C::kDisplayPopup, NStr("Display Options"), 642), true);
    Entry& display = *bar.Find(C::kDisplayPopup);
    Add(bar, display, C::kVisibility, "Visibility...");
    Entry& shape = Sub(bar, display, -1, "Peak shape", -1, true);
    Add(bar, shape, C::kShapeCrossed, "Crossed", 655);
    Add(bar, shape, C::kShapeOutlined, "Outlined", 657);
    Add(bar, shape, C::kShapeFilled, "Filled", 656);
    Add(bar, shape, C::kShapeNone, "None", 658);
    Entry& options = Sub(bar, display, -1, "Display Options");
    Add(bar, options, C::kAxes, "Axes", -1, true);
    Add(bar, options, C::kCoordinates, "Coordinates");
    Add(bar, options, C::kGrid, "Grid");
    Add(bar, options, C::kWireframe, "Wireframe", -1, true);
    Add(bar, options, C::kSmooth, "Smooth");
    Add(bar, options, C::kLights, "Lights");
    Add(bar, options, C::kPixels, "Pixels");
    Entry& size = Sub(bar, options, -1, "Display Size", -1, true);
    Add(bar, size, C::kSquare, "Square");
    Add(bar, size, C::kNormalized, "Normalized");
    Entry& palettes = Sub(bar, display, C::kPalettes, "Color Palette", 610);
    // "White" (palette 12) leads; the others follow by number.
    Add(bar, palettes, C::kPaletteWhite, GetPaletteName(12).GetText());
    // Palette n gets the command kPaletteGray + n, so the twelve numbers from kPaletteGray on must
    // stay consecutive. Palette 12 is outside this run and has a command of its own.
    for (int palette = 0; palette < 12; ++palette)
        Add(bar, palettes, C::kPaletteGray + palette, GetPaletteName(palette).GetText());
}
} // namespace

void AddGel3DTools(QToolBar& bar)
{
    AddTools(bar);
    AddStack(bar);
    AddDisplay(bar);
}

// The texts stand in the order of the mode values, 0 for Peaks and 1 for Region, so the mode is
// passed on unchanged.
void AddGel3DSynchronisationCombo(QToolBar& bar, int mode)
{
    NStringArray texts;
    (void)texts.Add(NStr("Peaks"));
    (void)texts.Add(NStr("Region"));
    bar.AddComboBox(C::kSynchronisation, texts, NStr("Synchronisation"), mode, 100);
}

// Sets both states of the listed entries from s alone, so it can be called after any change and
// repeated without harm. The checks of the tool and palette entries are not touched here.
void UpdateGel3DToolStates(QToolBar& bar, const Gel3DToolState& s)
{
    const int n = s.runCount;
    // Stepping needs a stack of at least two runs, and in transparent mode at least three. Two
    // stacked runs can be stepped through while opaque, but not once transparency is on.
    const bool steppable = n >= 2 && s.stacked && (!s.transparent || n > 2);
    // Stack and Transparent Mode stay enabled while they are on, even if fewer than two runs are
    // left, so that they can still be switched off. Animate likewise stays enabled while it runs.
    // The animation and the auto rotation exclude each other: each can be started only while the
    // other is off. Next and Previous are disabled during the animation, which does the stepping
    // itself.
    const std::pair<int, bool> enabled[] = {
        {C::kGrid, !s.wireframe},
        {C::kStack, n >= 2 || s.stacked},
        {C::kAutoRotate, !s.animating},
        {C::kTransparentMode, n >= 2 || s.transparent},
        {C::kSetReference, n >= 2 && s.transparent},
        {C::kTransparencyPopup, s.transparent},
        {C::kNext, steppable && !s.animating},
        {C::kPrevious, steppable && !s.animating},
        {C::kAnimate, s.animating || (steppable && !s.autoRotating)},
    };
    for (const auto& [number, on] : enabled)
        bar.EnableButton(number, on);
    // Checks do not depend on the enable states: Grid keeps its mark while Wireframe disables it.
    // The four shapes compare one value, so at most one is checked, and a value other than 1, 2, 3
    // or -1 leaves all four clear.
    const std::pair<int, bool> checked[] = {
        {C::kShapeCrossed, s.peakShape == 2},
        {C::kShapeOutlined, s.peakShape == 3},
        {C::kShapeFilled, s.peakShape == 1},
        {C::kShapeNone, s.peakShape == -1},
        {C::kCoordinates, s.coordinates},
        {C::kGrid, s.grid},
        {C::kAxes, s.axes},
        {C::kSmooth, s.smooth},
        {C::kLights, s.lights},
        {C::kPixels, s.pixels},
        {C::kWireframe, s.wireframe},
        {C::kSquare, s.squareSize},
        {C::kNormalized, s.normalizedSize},
        {C::kTransparentMode, s.transparent},
        {C::kAutoRotate, s.autoRotating},
        {C::kStack, s.stacked},
        {C::kAnimate, s.animating},
    };
    for (const auto& [number, on] : checked)
        bar.SetButtonChecked(number, on);
    // Visits the whole range, so the mark of the colour chosen before is cleared in the same pass
    // that sets the new one.
    for (int number = C::kColourRed; number <= C::kColourNone; ++number)
        bar.SetButtonChecked(number, number == s.transparencyColourCommand);
}
