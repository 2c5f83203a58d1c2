/*
 * Holds an editable list of key pairs that starts as a copy of the built-in accelerator table.
 * FindCommand decides which pair of a key counts, and GetKeys, GetKeyText and Assign all ask it,
 * so they agree. Save turns the list into text and Load reads that text back, testing each pair
 * before taking it. Load replaces the whole list, so changes that were not saved before it are
 * lost.
 */
#include "app/KeyboardShortcuts.h"

#include "base/NString.h"
#include "command/NCommandManager.h"
#include "platform/NSettingsStore.h"
#include "platform/RegistryKey.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace
{
constexpr int kAccelerators = 283;
constexpr const char* kStoreKey = "CommandBars";
constexpr const char* kStoreValue = "Shortcuts";
/// Marks a kept table: an empty value stands for the built-in one.
constexpr std::string_view kStoreMark = "1|";
constexpr int kAllModifiers =
    AcceleratorEntry::kShift | AcceleratorEntry::kCtrl | AcceleratorEntry::kAlt;

// Makes a new copy on each call, so edits of m_entries leave the resource table alone and
// IsBuiltIn has an unchanged list to compare with.
std::vector<AcceleratorEntry> BuiltIn()
{
    const auto table = AcceleratorResources::Find(kAccelerators);
    return {table.begin(), table.end()};
}

bool Same(const AcceleratorEntry& a, const AcceleratorEntry& b)
{
    return a.modifiers == b.modifiers && a.key == b.key && a.number == b.number;
}

// Load lets a pair found here skip its other tests, so a built-in pair on a key that IsReserved
// refuses still loads.
bool IsBuiltInPair(const std::vector<AcceleratorEntry>& builtIn, const AcceleratorEntry& entry)
{
    return std::any_of(builtIn.begin(), builtIn.end(),
                       [&](const AcceleratorEntry& pair) { return Same(pair, entry); });
}

// The number must fill the whole text: "12" reads, while "", "12x", " 12" and "+12" fail, as does
// a number too large for int. value may be written even when the answer is false, as for "12x".
bool ReadInt(std::string_view text, int& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

/// "modifiers,key,number"; false when it does not read as a pair of a known key.
bool ReadPair(std::string_view text, AcceleratorEntry& out)
{
    const std::size_t first = text.find(',');
    const std::size_t second = first == std::string_view::npos ? first : text.find(',', first + 1);
    if (second == std::string_view::npos)
        return false;
    // Filled aside, so that out stays untouched when a later part fails.
    AcceleratorEntry entry{};
    // For "2,65,100" the commas stand at 1 and 4, which gives "2", "65" and "100". A third comma
    // would fall into the last part and make it fail.
    if (!ReadInt(text.substr(0, first), entry.modifiers) ||
        !ReadInt(text.substr(first + 1, second - first - 1), entry.key) ||
        !ReadInt(text.substr(second + 1), entry.number))
        return false;
    if ((entry.modifiers & ~kAllModifiers) != 0 || entry.number <= 0 || entry.number > 65535 ||
        AcceleratorResources::KeyText(entry.modifiers, entry.key).empty())
        return false;
    out = entry;
    return true;
}
} // namespace

KeyboardShortcuts::KeyboardShortcuts() : m_entries(BuiltIn()) {}

int KeyboardShortcuts::FindCommand(int modifiers, int key) const
{
    return AcceleratorResources::Lookup(m_entries, modifiers, key);
}

std::vector<AcceleratorEntry> KeyboardShortcuts::GetKeys(int number) const
{
    std::vector<AcceleratorEntry> keys;
    for (const AcceleratorEntry& entry : m_entries)
        // A pair hidden by an earlier pair of the same key never runs: it is no key of number.
        if (entry.number == number && FindCommand(entry.modifiers, entry.key) == number)
            keys.push_back(entry);
    return keys;
}

std::string KeyboardShortcuts::GetKeyText(int number) const
{
    const std::vector<AcceleratorEntry> keys = GetKeys(number);
    return keys.empty() ? std::string()
                        : AcceleratorResources::KeyText(keys.front().modifiers, keys.front().key);
}

// The order of the tests matters. The rule that Ctrl or Alt frees a key must come after the one
// for Ctrl+1 to Ctrl+6, or those six would be free.
bool KeyboardShortcuts::IsReserved(int modifiers, int key)
{
    constexpr int kEscape = 27;
    if (key == kEscape || key == 16 || key == 17 || key == 18)
        return true;
    // The panes' mouse modes keep Ctrl+1 to Ctrl+6.
    if (modifiers == AcceleratorEntry::kCtrl && key >= '1' && key <= '6')
        return true;
    // Ctrl+Shift+1 gets here and is free, since the test above wants Ctrl alone.
    if ((modifiers & (AcceleratorEntry::kCtrl | AcceleratorEntry::kAlt)) != 0)
        return false;
    // Windows virtual-key codes: 186 to 192 and 219 to 222 are punctuation, 96 to 111 the numeric
    // keypad.
    const bool types = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') ||
                       (key >= 186 && key <= 192) || (key >= 219 && key <= 222) ||
                       (key >= 96 && key <= 111);
    const bool edits = key == 8 || key == 9 || key == 13 || key == 32 || key == 46;
    const bool moves = key >= 37 && key <= 40;
    // Shift with a letter or a digit is a shortcut of the table already; the others stay free.
    if ((modifiers & AcceleratorEntry::kShift) != 0)
        return edits || (key >= 186 && key <= 192) || (key >= 219 && key <= 222);
    return types || edits || moves;
}

// Drops hidden pairs of the key as well as the first one. The new pair goes to the end, so
// GetKeyText goes on showing an older key of number if there is one.
bool KeyboardShortcuts::Assign(int modifiers, int key, int number)
{
    if (IsReserved(modifiers, key) || AcceleratorResources::KeyText(modifiers, key).empty() ||
        FindCommand(modifiers, key) == number)
        return false;
    std::erase_if(m_entries, [&](const AcceleratorEntry& entry)
                  { return entry.modifiers == modifiers && entry.key == key; });
    m_entries.push_back({modifiers, key, number});
    return true;
}

// Compares number too, so a pair of the same key for another command stays and, if it was hidden,
// may now become the one that runs.
bool KeyboardShortcuts::Remove(int modifiers, int key, int number)
{
    return std::erase_if(m_entries,
                         [&](const AcceleratorEntry& entry) {
                             return Same(entry, {modifiers, key, number});
                         }) > 0;
}

void KeyboardShortcuts::ResetAll()
{
    m_entries = BuiltIn();
}

// Order counts: removing a built-in key and assigning it again moves it to the end, and the answer
// is then false unless it was last before.
bool KeyboardShortcuts::IsBuiltIn() const
{
    const std::vector<AcceleratorEntry> builtIn = BuiltIn();
    return std::equal(m_entries.begin(), m_entries.end(), builtIn.begin(), builtIn.end(), Same);
}

void KeyboardShortcuts::Load(NSettingsStore& store)
{
    // Done first, so that each early return below leaves the built-in table in place.
    ResetAll();
    NString value;
    if (!store.GetValue(RegistryKey::kCurrentUser, NStr(kStoreKey), NStr(kStoreValue), value))
        return;
    // The view reads value's own buffer, so value must stay unchanged until the loop has ended. A
    // negative length is taken as 0, since the cast would make it huge.
    const std::string_view text(value.GetText(), std::size_t(std::max(value.GetLength(), 0)));
    if (!text.starts_with(kStoreMark))
        return;
    const std::vector<AcceleratorEntry> builtIn = BuiltIn();
    std::vector<AcceleratorEntry> loaded;
    bool damaged = false;
    std::string_view rest = text.substr(kStoreMark.size());
    while (!rest.empty())
    {
        // A missing ';' gives npos, which min turns into the end of the text. An empty piece, as
        // between two ';', does not read and counts as damage.
        const std::size_t end = std::min(rest.find(';'), rest.size());
        AcceleratorEntry entry{};
        // The dialog's rules: no reserved key, no number that is no command. The built-in
        // pairs stand as they are.
        const bool valid = ReadPair(rest.substr(0, end), entry) &&
                           (IsBuiltInPair(builtIn, entry) ||
                            (!IsReserved(entry.modifiers, entry.key) &&
                             NCommandManager::Instance().FindCommand(entry.number) != nullptr));
        if (valid)
            loaded.push_back(entry);
        damaged = damaged || !valid;
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    // A value of the mark alone arrives here with no pairs and no damage, so a table the user
    // emptied stays empty. The lookup below searches loaded and not the growing m_entries, so two
    // built-in pairs of one free key both come back.
    m_entries = loaded;
    // A damaged table keeps the built-in keys that its good pairs leave free.
    if (damaged)
        for (const AcceleratorEntry& entry : builtIn)
            if (AcceleratorResources::Lookup(loaded, entry.modifiers, entry.key) < 0)
                m_entries.push_back(entry);
}

// The built-in table is written as an empty value, which Load ignores for want of the mark. Other
// tables read like "1|2,65,100;".
bool KeyboardShortcuts::Save(NSettingsStore& store) const
{
    std::string text;
    if (!IsBuiltIn())
    {
        text = kStoreMark;
        for (const AcceleratorEntry& entry : m_entries)
            text += std::to_string(entry.modifiers) + ',' + std::to_string(entry.key) + ',' +
                    std::to_string(entry.number) + ';';
    }
    return store.SetValue(RegistryKey::kCurrentUser, NStr(kStoreKey), NStr(kStoreValue),
                          NStr(text.c_str()));
}
