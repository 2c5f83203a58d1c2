/*
 * Turns text that users type or files hold into names that can serve as a folder or file name, and
 * finds free names in lists. IsValidFileName is the central test: CheckName applies it to trimmed
 * text and explains a refusal, RepairReadName and FolderNameOf rewrite what fails it.
 * MakeUniqueName and MakeUniqueNameWithSuffix count upwards until ContainsName no longer finds the
 * candidate. Lengths are bytes of UTF-8 throughout, and no state is kept between calls.
 */
#include "project/NameRules.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NString.h"
#include "base/NStringArray.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

// 250 + 5 gives 255, the usual NAME_MAX, so raising the limit by even one byte stops the build
// there.
static_assert(kMaxNameBytes + 5 <= NAME_MAX);

namespace
{
// Empty text counts as blank because the loop never runs. Only spaces and tabs are blanks here; a
// line break is not.
bool IsBlankOnly(const NBaseString& text)
{
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] != ' ' && text[i] != '\t')
            return false;
    return true;
}

bool HasControlCharacter(const NBaseString& text)
{
    for (int i = 0; i < text.GetLength(); ++i)
    {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative; without the cast they would
        // pass for control characters.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

/// text cut to at most bytes, never inside a UTF-8 sequence.
NString CutToBytes(const NBaseString& text, int bytes)
{
    int n = std::min(text.GetLength(), bytes);
    // Steps back while the first byte left out continues a character. "ab€" has 5 bytes; cut to 4,
    // n goes from 4 over 3 to 2, where the euro sign starts, and "ab" remains. Text that fits is
    // not touched.
    while (n > 0 && n < text.GetLength() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n > 0 ? NString(text, TRange<int>(0, n - 1)) : NString();
}
} // namespace

bool CheckName(NString& name, const NBaseString& kindWord, bool testCharacters, NString& message)
{
    // name is trimmed in place, so the caller sees the trimmed text even when the name is then
    // refused.
    if (!IsBlankOnly(name))
    {
        name.Trim(true);
        name.Trim(false);
    }
    // A blank name would become a folder that no one can tell from its neighbours.
    if (IsBlankOnly(name))
    {
        if (!kindWord.IsEmpty())
            message = NString(NStr("The "), kindWord, NStr(" name cannot be empty."));
        return false;
    }
    // Without testCharacters the length is not tested either.
    if (!testCharacters || IsValidFileName(name))
        return true;
    // Length is told first: a name that is too long and also holds a refused character gets this
    // message.
    if (name.GetLength() > kMaxNameBytes)
    {
        message = NString(NStr("The "), kindWord, NStr(" name is too long."));
        return false;
    }
    message = NString(NStr("The "), kindWord,
                      NStr(" name cannot contain any of the following characters:\n\\/:*?\"<>|"));
    return false;
}

bool IsValidFileName(const NBaseString& text)
{
    if (IsBlankOnly(text) || HasControlCharacter(text))
        return false;
    // "." and ".." stand for the folder itself and its parent, so they could not name a new entry.
    if (text.IsEqual(NStr(".")) || text.IsEqual(NStr("..")) || text.GetLength() > kMaxNameBytes)
        return false;
    return NFilePath::IsValidFileName(text);
}

void GetInvalidNameText(const NBaseString& name, NString& out)
{
    if (name.GetLength() > kMaxNameBytes)
        out = NString(NStr("A name cannot hold more than "),
                      NStr(std::to_string(kMaxNameBytes).c_str()), NStr(" bytes."));
    else
        NFilePath::GetInvalidFileNameText(out);
}

void MakeUniqueName(const NStringArray& names, const NBaseString& name, NString& unique)
{
    // unique is overwritten while name is still needed, so the two must be different objects. With
    // "Gel" and "gel_1" in the list, "GEL" becomes "GEL_2". The result is not added to the list.
    unique = name;
    for (int n = 1; ContainsName(names, unique); ++n)
        unique = NString(name, NStr("_"), NStr(std::to_string(n).c_str()));
}

void MakeUniqueNameWithSuffix(const NStringArray& names, const NBaseString& base, NString& full,
                              NString& suffix, const NStringArray* extraBases)
{
    for (int n = 0;; ++n)
    {
        // With base "A", suffix "_copy", extra base "B" and a list of "A_copy" and "B_copy_1", n =
        // 0 fails on A, n = 1 fails on B, and n = 2 gives "A_copy_2" and the suffix "_copy_2".
        const NString number(n == 0 ? "" : ("_" + std::to_string(n)).c_str());
        const NString tail(suffix, number);
        bool taken = ContainsName(names, NString(base, tail));
        for (int i = 0; !taken && extraBases != nullptr && i < extraBases->GetCount(); ++i)
            taken = ContainsName(names, NString(*(*extraBases)[i], tail));
        if (!taken)
        {
            full = NString(base, tail);
            // suffix changes only once a free number is found; changed earlier, the numbers would
            // pile up as "_1_2".
            suffix = tail;
            return;
        }
    }
}

bool AddUniqueName(NStringArray& names, const NBaseString& name)
{
    return names.AddUnique(name);
}

bool RemoveName(NStringArray& names, const NBaseString& name)
{
    if (!ContainsName(names, name))
        return false;
    names.RemoveString(name);
    return true;
}

bool ContainsName(const NStringArray& names, const NBaseString& name)
{
    return names.IndexOf(name, false) >= 0;
}

bool RepairReadName(NString& name, const NStringArray& taken, const NBaseString& fallback,
                    const NBaseString& file)
{
    // A valid name is left alone even when taken already holds it.
    if (IsValidFileName(name))
        return false;
    const NString original = name;
    std::string text(name.GetText(), std::size_t(name.GetLength()));
    for (char& c : text)
    {
        const auto u = static_cast<unsigned char>(c);
        // Replacing single bytes cannot damage a UTF-8 character, since the bytes of a longer
        // sequence are all 0x80 or above.
        if (u < 0x20 || u == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr)
            c = '_';
    }
    // The cut comes before the trimming because it can leave a blank at the new end.
    NString repaired = CutToBytes(NStr(text.c_str()), kMaxNameBytes);
    repaired.Trim(true);
    repaired.Trim(false);
    if (!IsValidFileName(repaired))
        repaired = fallback;
    MakeUniqueName(taken, repaired, name);
    // The number that makes it unique must fit too.
    for (int room = kMaxNameBytes; name.GetLength() > kMaxNameBytes && room > 0;)
    {
        // A 250-byte name that gets "_1" has 252 bytes, so room drops to 248 and the next try
        // fits. If that try needs "_10", it has 251 bytes and room drops to 247. room shrinks in
        // each round, which ends the loop.
        room -= name.GetLength() - kMaxNameBytes;
        MakeUniqueName(taken, CutToBytes(repaired, room), name);
    }
    ShowMessage(nullptr, NMessageKind::Warning, NStr("Read MatchSet"),
                NString(NStr("The name '"), original, NStr("' is not a valid file name.")),
                NString(NStr("It was read from '"), file, NStr("' and renamed '"), name,
                        NStr("'.")),
                -1);
    return true;
}

NString FolderNameOf(const NBaseString& name)
{
    NString trimmed(name);
    NString message;
    if (CheckName(trimmed, NStr(""), true, message))
        return trimmed;
    std::string text(name.GetText(), std::size_t(name.GetLength()));
    for (char& c : text)
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos ||
            static_cast<unsigned char>(c) < 32)
            c = '_';
    if (text.size() > std::size_t(kMaxNameBytes))
    {
        // A character the limit cuts through goes whole.
        std::size_t end = std::size_t(kMaxNameBytes);
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        text.resize(end);
    }
    // Runs after the cut, which can expose a blank at the end. Tabs have become '_' by now, so
    // only spaces are left to remove.
    while (!text.empty() && text.front() == ' ')
        text.erase(text.begin());
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (text.empty() || text == "." || text == "..")
        text = "Project";
    return NString(text.c_str());
}
