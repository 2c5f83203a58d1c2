/*
 * Checks XKeyCodes::ToVirtualKey against a table that pairs wxWidgets key codes with the expected
 * virtual key numbers. The table's rows become separately named tests that share one body, so a
 * wrong mapping is reported by its key's name.
 */
#include "native/XKeyCodes.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <string>

namespace
{
// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// wxKey takes WXK_ constants and plain characters alike, and a virtualKey of 0 means the key has
// no number.
struct KeyCase
{
    const char* name;
    int wxKey;
    int virtualKey;
};

class XKeyCodesTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(XKeyCodesTest, GivesTheVirtualKeyNumber)
{
    EXPECT_EQ(XKeyCodes::ToVirtualKey(GetParam().wxKey), GetParam().virtualKey);
}

// Characters cannot simply pass through, because their codes collide with other keys' numbers: '.'
// is 46, which is Delete, '!' is 33, which is PageUp, and 'q' is 113, one past F1's 112, where 81
// is wanted. The mapping is also many to one, with Return and NumpadEnter both giving 13 and '='
// and '+' both 187, so a number does not lead back to one wx key. A new row belongs with its
// group, and codes without a number expect 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, XKeyCodesTest,
    ::testing::Values(
        // Editing and navigation keys.
        KeyCase{"Escape", WXK_ESCAPE, 27}, KeyCase{"Delete", WXK_DELETE, 46},
        KeyCase{"Back", WXK_BACK, 8}, KeyCase{"Tab", WXK_TAB, 9}, KeyCase{"Return", WXK_RETURN, 13},
        KeyCase{"Space", WXK_SPACE, 32}, KeyCase{"Insert", WXK_INSERT, 45},
        KeyCase{"Left", WXK_LEFT, 37}, KeyCase{"Up", WXK_UP, 38}, KeyCase{"Right", WXK_RIGHT, 39},
        KeyCase{"Down", WXK_DOWN, 40}, KeyCase{"PageUp", WXK_PAGEUP, 33},
        KeyCase{"PageDown", WXK_PAGEDOWN, 34}, KeyCase{"End", WXK_END, 35},
        KeyCase{"Home", WXK_HOME, 36},
        // Modifiers.
        KeyCase{"Shift", WXK_SHIFT, 16}, KeyCase{"Control", WXK_CONTROL, 17},
        KeyCase{"RawControl", WXK_RAW_CONTROL, 17}, KeyCase{"Alt", WXK_ALT, 18},
        // Function keys, both ends.
        KeyCase{"F1", WXK_F1, 112}, KeyCase{"F5", WXK_F5, 116}, KeyCase{"F12", WXK_F12, 123},
        // Letters and digits are their upper-case characters.
        KeyCase{"LetterA", 'A', 65}, KeyCase{"LetterZ", 'Z', 90}, KeyCase{"LowerCaseQ", 'q', 81},
        KeyCase{"Digit0", '0', 48}, KeyCase{"Digit9", '9', 57},
        // The number pad, with and without Num Lock.
        KeyCase{"Numpad0", WXK_NUMPAD0, 96}, KeyCase{"Numpad9", WXK_NUMPAD9, 105},
        KeyCase{"NumpadMultiply", WXK_NUMPAD_MULTIPLY, 106},
        KeyCase{"NumpadAdd", WXK_NUMPAD_ADD, 107},
        KeyCase{"NumpadSubtract", WXK_NUMPAD_SUBTRACT, 109},
        KeyCase{"NumpadDecimal", WXK_NUMPAD_DECIMAL, 110},
        KeyCase{"NumpadDivide", WXK_NUMPAD_DIVIDE, 111},
        KeyCase{"NumpadEnter", WXK_NUMPAD_ENTER, 13}, KeyCase{"NumpadHome", WXK_NUMPAD_HOME, 36},
        KeyCase{"NumpadDelete", WXK_NUMPAD_DELETE, 46},
        KeyCase{"NumpadPageDown", WXK_NUMPAD_PAGEDOWN, 34},
        // Punctuation by either character of its key.
        KeyCase{"Semicolon", ';', 186}, KeyCase{"Colon", ':', 186}, KeyCase{"Equals", '=', 187},
        KeyCase{"Plus", '+', 187}, KeyCase{"Comma", ',', 188}, KeyCase{"Minus", '-', 189},
        KeyCase{"Period", '.', 190}, KeyCase{"Slash", '/', 191}, KeyCase{"Grave", '`', 192},
        KeyCase{"OpenBracket", '[', 219}, KeyCase{"Backslash", '\\', 220},
        KeyCase{"CloseBracket", ']', 221}, KeyCase{"Quote", '\'', 222},
        KeyCase{"DoubleQuote", '"', 222},
        // Nothing for keys without a number.
        KeyCase{"None", WXK_NONE, 0}, KeyCase{"Exclamation", '!', 0},
        KeyCase{"ControlLetterCode", WXK_CONTROL_C, 0}, KeyCase{"LatinOneLetter", 0xE9, 0},
        KeyCase{"SpecialKey", WXK_SPECIAL1, 0}, KeyCase{"Negative", -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
