/*
 * Translates a wx key code in two stages: codes that lie in consecutive runs (letters, digits,
 * number pad digits, function keys) are converted by arithmetic, and the rest are searched for in
 * a constant table. Nothing is kept between calls, and a code that neither stage knows gives 0.
 */
#include "native/XKeyCodes.h"

#include <wx/defs.h>

namespace
{
// One row of the table. Several wx codes may share a virtual key (WXK_HOME and WXK_NUMPAD_HOME
// both give 36), so the table cannot be read backwards to a single wx code.
struct KeyPair
{
    int wxKey;
    int virtualKey;
};

// Keys whose number is not their own character.
constexpr KeyPair kKeys[] = {
    {WXK_BACK, 8},
    {WXK_TAB, 9},
    {WXK_RETURN, 13},
    {WXK_ESCAPE, 27},
    {WXK_SPACE, 32},
    {WXK_DELETE, 46},
    {WXK_CANCEL, 3},
    {WXK_CLEAR, 12},
    {WXK_SHIFT, 16},
    {WXK_CONTROL, 17},
    {WXK_ALT, 18},
    {WXK_PAUSE, 19},
    {WXK_CAPITAL, 20},
    {WXK_PAGEUP, 33},
    {WXK_PAGEDOWN, 34},
    {WXK_END, 35},
    {WXK_HOME, 36},
    {WXK_LEFT, 37},
    {WXK_UP, 38},
    {WXK_RIGHT, 39},
    {WXK_DOWN, 40},
    {WXK_SELECT, 41},
    {WXK_PRINT, 42},
    {WXK_EXECUTE, 43},
    {WXK_SNAPSHOT, 44},
    {WXK_INSERT, 45},
    {WXK_HELP, 47},
    {WXK_WINDOWS_LEFT, 91},
    {WXK_WINDOWS_RIGHT, 92},
    {WXK_WINDOWS_MENU, 93},
    {WXK_MENU, 93},
    {WXK_MULTIPLY, 106},
    {WXK_ADD, 107},
    {WXK_SEPARATOR, 108},
    {WXK_SUBTRACT, 109},
    {WXK_DECIMAL, 110},
    {WXK_DIVIDE, 111},
    {WXK_NUMLOCK, 144},
    {WXK_SCROLL, 145},
    // The number pad: with Num Lock off its keys move like the cursor block.
    {WXK_NUMPAD_SPACE, 32},
    {WXK_NUMPAD_TAB, 9},
    {WXK_NUMPAD_ENTER, 13},
    {WXK_NUMPAD_F1, 112},
    {WXK_NUMPAD_F2, 113},
    {WXK_NUMPAD_F3, 114},
    {WXK_NUMPAD_F4, 115},
    {WXK_NUMPAD_HOME, 36},
    {WXK_NUMPAD_LEFT, 37},
    {WXK_NUMPAD_UP, 38},
    {WXK_NUMPAD_RIGHT, 39},
    {WXK_NUMPAD_DOWN, 40},
    {WXK_NUMPAD_PAGEUP, 33},
    {WXK_NUMPAD_PAGEDOWN, 34},
    {WXK_NUMPAD_END, 35},
    {WXK_NUMPAD_BEGIN, 12},
    {WXK_NUMPAD_INSERT, 45},
    {WXK_NUMPAD_DELETE, 46},
    {WXK_NUMPAD_MULTIPLY, 106},
    {WXK_NUMPAD_ADD, 107},
    {WXK_NUMPAD_SEPARATOR, 108},
    {WXK_NUMPAD_SUBTRACT, 109},
    {WXK_NUMPAD_DECIMAL, 110},
    {WXK_NUMPAD_DIVIDE, 111},
    // Punctuation keys of the US layout, by either of their characters.
    {';', 186},
    {':', 186},
    {'=', 187},
    {'+', 187},
    {',', 188},
    {'<', 188},
    {'-', 189},
    {'_', 189},
    {'.', 190},
    {'>', 190},
    {'/', 191},
    {'?', 191},
    {'`', 192},
    {'~', 192},
    {'[', 219},
    {'{', 219},
    {'\\', 220},
    {'|', 220},
    {']', 221},
    {'}', 221},
    {'\'', 222},
    {'"', 222},
};
} // namespace

int XKeyCodes::ToVirtualKey(int wxKeyCode)
{
    if (wxKeyCode >= 'A' && wxKeyCode <= 'Z')
        return wxKeyCode;
    // Both cases of a letter give the capital's number: 'c' is 99, and 99 - 97 + 65 is 67, the
    // code of 'C'.
    if (wxKeyCode >= 'a' && wxKeyCode <= 'z')
        return wxKeyCode - 'a' + 'A';
    if (wxKeyCode >= '0' && wxKeyCode <= '9')
        return wxKeyCode;
    // The pad's digits stay distinct from the main row: WXK_NUMPAD5 gives 96 + 5 = 101, while '5'
    // gives 53.
    if (wxKeyCode >= WXK_NUMPAD0 && wxKeyCode <= WXK_NUMPAD9)
        return 96 + (wxKeyCode - WXK_NUMPAD0);
    // F5 lies four after WXK_F1 and gives 112 + 4 = 116.
    if (wxKeyCode >= WXK_F1 && wxKeyCode <= WXK_F24)
        return 112 + (wxKeyCode - WXK_F1);
    for (const KeyPair& pair : kKeys)
    {
        if (pair.wxKey == wxKeyCode)
            return pair.virtualKey;
    }
    // The unknown code itself must not be returned, since the two numberings overlap: '%' is 37 as
    // a character, but 37 as a virtual key is the left arrow.
    return 0;
}
