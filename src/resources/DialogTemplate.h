#pragma once

#include <cstdint>
#include <vector>

/// The window classes of a dialog resource's controls, in the order the binding tests them.
enum class ControlClass
{
    Button,
    ListBox,
    Static,
    ScrollBar,
    ComboBox,
    Edit,
    Tree,
    Progress,
    TrackBar,
    RichEdit,
};

/// Style flags of a control template.
namespace ControlFlag
{
constexpr std::uint32_t kGroup = 0x0001; // starts a group (radio groups, tab order)
constexpr std::uint32_t kTabStop = 0x0002;
constexpr std::uint32_t kHidden = 0x0004;
constexpr std::uint32_t kDisabled = 0x0008;
constexpr std::uint32_t kBorder = 0x0010;
constexpr std::uint32_t kDropDownList = 0x0020; // combo box without an edit part
constexpr std::uint32_t kVertical = 0x0040;     // scroll bars and track bars
constexpr std::uint32_t kReadOnly = 0x0080;
constexpr std::uint32_t kExtendedSel = 0x0800; // list box with multiple selection
constexpr std::uint32_t kDropDown = 0x1000;    // push button that opens a menu
constexpr std::uint32_t kDropDownRight = 0x2000; // with kDropDown: the menu ends at its right
constexpr std::uint32_t kEditLabels = 0x4000;    // tree whose labels the user may edit
constexpr std::uint32_t kSimpleList = 0x8000; // combo box whose sorted list shows under its edit line
constexpr std::uint32_t kKeyField = 0x10000; // edit showing the key pressed in it ("Ctrl+Shift+A")
} // namespace ControlFlag

/// One control of a dialog resource. kind holds the low four style bits: for buttons 0 push,
/// 1 default push, 2 and 3 check box, 4 and 9 radio, 7 group box; for statics 3 icon, 7 black
/// frame, 14 bitmap, anything else text; for edits 4 multi-line. Position and size are in dialog
/// units; the text may carry the anchor codes ":L" ":T" ":R" ":B" ":H".
struct ControlTemplate
{
    ControlClass controlClass;
    std::uint8_t kind;
    std::uint32_t flags;
    int id;
    const char* text;
    int x;
    int y;
    int cx;
    int cy;
};

/// Style flags of a dialog template.
namespace DialogFlag
{
constexpr std::uint32_t kSizable = 0x0001;
constexpr std::uint32_t kSysMenu = 0x0002;
} // namespace DialogFlag

/// A dialog resource: caption, font, client size in dialog units and its controls; the order of
/// the controls is their z-order and tab order.
struct DialogTemplate
{
    int id;
    const char* caption;
    int fontPoints;
    const char* fontFace;
    int cx;
    int cy;
    std::uint32_t flags;
    std::vector<ControlTemplate> controls;
};
