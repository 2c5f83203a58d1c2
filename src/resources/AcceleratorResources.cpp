/*
 * Holds a table of keyboard shortcuts and translates between key codes and their written form. A
 * caller gets a table from Find and passes it to Lookup to turn a pressed key into a command
 * number. KeyText and ParseKeyText both depend on KeyName for the key's part of the text, so a
 * name added there works in both directions. Nothing here changes at run time, and the tables stay
 * valid for the whole program.
 */
#include "resources/AcceleratorResources.h"

#include <cstdlib>
#include <string_view>

namespace
{
constexpr int kShift = AcceleratorEntry::kShift;
constexpr int kCtrl = AcceleratorEntry::kCtrl;
constexpr int kAlt = AcceleratorEntry::kAlt;
// Modifiers are bits joined with OR, so this is 2 | 1 = 3. Lookup compares the whole value, not
// single bits.
constexpr int kCtrlShift = kCtrl | kShift;

// Virtual keys that are no characters.
constexpr int kPageUp = 33;
constexpr int kPageDown = 34;
constexpr int kLeft = 37;
constexpr int kUp = 38;
constexpr int kRight = 39;
constexpr int kDown = 40;
constexpr int kF2 = 113;
constexpr int kF3 = 114;
constexpr int kF5 = 116;

// The main frame's shortcuts.
constexpr AcceleratorEntry kTable283[] = {
    {kCtrl, '1', 20001},     {kShift, '1', 40190},     {kCtrl, '2', 20005},
    {kShift, '2', 40188},    {kCtrl, '3', 20002},      {kShift, '3', 41026},
    {kCtrl, '4', 20003},     {kShift, '4', 41051},     {kCtrl, '5', 20007},
    {kCtrl, '6', 20008},     {kAlt, 'A', 40086},       {kShift, 'A', 5203},
    {kCtrlShift, 'A', 5434}, {kCtrlShift, 'A', 5401},  {kAlt, 'C', 40120},
    {kAlt, 'D', 41047},      {kAlt, 'E', 40083},       {kShift, 'E', 4601},
    {kCtrl, 'F', 6243},      {kAlt, 'F', 40082},       {kCtrlShift, 'G', 4851},
    {kAlt, 'H', 40090},      {kCtrl, 'I', 6201},       {kCtrl, 'J', 6202},
    {kAlt, 'J', 40376},      {kShift, 'J', 5713},      {kCtrlShift, 'J', 40094},
    {kShift, 'K', 5714},     {kCtrlShift, 'K', 40095}, {kAlt, 'L', 40166},
    {kShift, 'N', 5208},     {kCtrlShift, 'N', 40212}, {kCtrl, 'O', 4401},
    {kCtrl, 'P', 40624},     {kCtrl, 'S', 40652},      {kAlt, 'U', 40167},
    {kCtrlShift, 'U', 4852}, {kAlt, 'V', 40148},       {kCtrl, kDown, 6006},
    {kShift, kDown, 6280},   {0, kF2, 6101},           {0, kF3, 6102},
    {0, kF5, 5441},          {kCtrl, kLeft, 6007},     {0, kPageDown, 6247},
    {0, kPageUp, 6246},      {kCtrl, kRight, 6008},    {kCtrl, kUp, 6005},
    {kShift, kUp, 6279},     {kCtrl, 'W', 40574},      {kAlt, 'X', 40084},
    {kShift, 'X', 4603},     {kAlt, 'Y', 40131},       {kShift, 'Y', 5711},
    {kCtrlShift, 'Y', 5901}, {kCtrl, 'Y', 40259},      {kCtrl, 'Z', 40257},
    {kAlt, 'Z', 40678},      {kCtrlShift, 'Z', 40259}, {kAlt | kShift, 'Z', 40679},
};
/// Names of the virtual keys that are no letter or digit, as wx reads accelerators.
struct KeyName
{
    // The type and its table have to stand before the function KeyName, whose name hides the
    // type's from there on.
    int key;
    const char* name;
};
constexpr KeyName kKeyNames[] = {
    {8, "Back"},     {9, "Tab"},           {13, "Enter"},       {27, "Esc"},
    {32, "Space"},   {33, "PgUp"},         {34, "PgDn"},        {35, "End"},
    {36, "Home"},    {37, "Left"},         {38, "Up"},          {39, "Right"},
    {40, "Down"},    {45, "Insert"},       {46, "Delete"},      {106, "KP_Multiply"},
    {107, "KP_Add"}, {109, "KP_Subtract"}, {110, "KP_Decimal"}, {111, "KP_Divide"},
    {186, ";"},      {187, "="},           {188, ","},          {189, "-"},
    {190, "."},      {191, "/"},           {192, "`"},          {219, "["},
    {220, "\\"},     {221, "]"},           {222, "'"},
};

// Names a key by rule where codes run in sequence and by kKeyNames otherwise. An empty result
// means the key has no name; KeyText and KeyOfName both depend on that.
std::string KeyName(int key)
{
    // For letters and digits the key code is the character itself, so 65 gives "A".
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::string(1, char(key));
    // The keypad digits: 98 gives "KP_2".
    if (key >= 96 && key <= 105)
        return "KP_" + std::to_string(key - 96);
    // The function keys F1 to F24: 113 gives "F2" and 135 gives "F24".
    if (key >= 112 && key <= 135)
        return "F" + std::to_string(key - 111);
    for (const auto& [number, name] : kKeyNames)
        if (number == key)
            return name;
    return {};
}

/// The virtual key of a name of KeyName; 0 when none.
int KeyOfName(std::string_view name)
{
    // Tries the codes 1 to 255 through KeyName instead of keeping a reverse table, so reading and
    // writing cannot disagree. Case matters: "F5" gives 116, "f5" gives 0. The check for an empty
    // name is needed because KeyName returns empty text for unnamed codes, and the first of these
    // would otherwise match.
    for (int key = 1; key < 256; ++key)
        if (!name.empty() && KeyName(key) == name)
            return key;
    return 0;
}
} // namespace

// The span refers to a constant array, so the caller may keep it. An unknown identifier gives an
// empty span, for which Lookup returns -1.
std::span<const AcceleratorEntry> AcceleratorResources::Find(int identifier)
{
    if (identifier == 283)
        return kTable283;
    return {};
}

// Searches in table order, so the order decides when a key combination occurs more than once: in
// kTable283 Ctrl+Shift+A stands first with 5434 and then with 5401, and the result is 5434.
int AcceleratorResources::Lookup(std::span<const AcceleratorEntry> table, int modifiers, int key)
{
    for (const AcceleratorEntry& entry : table)
    {
        // The modifiers must be equal as a whole. Ctrl+Z finds 40257 and Ctrl+Shift+Z finds 40259,
        // with neither standing in for the other.
        if (entry.key == key && entry.modifiers == modifiers)
            return entry.number;
    }
    return -1;
}

// Writes the modifiers in the fixed order Ctrl, Alt, Shift, whatever their bit values, so Alt and
// Shift with Z gives "Alt+Shift+Z".
std::string AcceleratorResources::KeyText(int modifiers, int key)
{
    const std::string name = KeyName(key);
    // Returns before any modifier is added, so a key without a name never yields a bare "Ctrl+".
    if (name.empty())
        return name;
    std::string text;
    if ((modifiers & AcceleratorEntry::kCtrl) != 0)
        text += "Ctrl+";
    if ((modifiers & AcceleratorEntry::kAlt) != 0)
        text += "Alt+";
    if ((modifiers & AcceleratorEntry::kShift) != 0)
        text += "Shift+";
    return text + name;
}

// Takes modifiers off the front until one part is left, which must be a key name. For
// "Ctrl+Shift+A" it removes "Ctrl", then "Shift", and looks up "A", giving the modifiers 3 and the
// key 65. The modifiers may come in any order, and a repeated one changes nothing because the bits
// are joined with OR. Splitting at '+' is unambiguous since no name from KeyName contains that
// character.
bool AcceleratorResources::ParseKeyText(const std::string& text, int& modifiers, int& key)
{
    std::string_view rest(text);
    int readModifiers = 0;
    // A '+' right at the end is the last part's own separator, never a key of its own here.
    for (;;)
    {
        const std::size_t plus = rest.find('+');
        // For "Ctrl+" the loop stops here with the whole text left over. No key has that name, so
        // the result is false.
        if (plus == std::string_view::npos || plus + 1 == rest.size())
            break;
        const std::string_view part = rest.substr(0, plus);
        if (part == "Ctrl")
            readModifiers |= AcceleratorEntry::kCtrl;
        else if (part == "Alt")
            readModifiers |= AcceleratorEntry::kAlt;
        else if (part == "Shift")
            readModifiers |= AcceleratorEntry::kShift;
        else
            return false;
        rest.remove_prefix(plus + 1);
    }
    // Empty text also ends up here and is refused, as KeyOfName returns 0 for it.
    const int readKey = KeyOfName(rest);
    if (readKey == 0)
        return false;
    // The outputs are written only after everything has been read, which is what leaves them
    // unchanged on failure.
    modifiers = readModifiers;
    key = readKey;
    return true;
}
