/*
 * Finds and reads the XML files that hold the matched peak pairs of two MS-Runs. Both entry points
 * rely on Location, which walks from the folder of one run's file through "pairs" to the two
 * identifier names. A file may lie under either run, so both functions try both orders, and the
 * reader then uses the root's attribute to tell which side belongs to which run.
 */
#include "legacy/PairsFile.h"

#include "base/NFilePath.h"
#include "base/NInputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "base/XMLNode.h"
#include "msrun/FileID.h"
#include "msrun/GlobalID.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace
{

constexpr std::size_t kReservedPairs = 4096;

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    // The four-iterator form also compares the lengths, so a prefix is not equal. tolower needs an
    // unsigned char value: a negative char would be undefined.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

/// folder/name as written when it exists, else the first entry of folder (in name order) whose
/// name equals name ignoring case.
std::optional<std::filesystem::path> Child(const std::filesystem::path& folder,
                                           const std::string& name)
{
    // Errors are reported here rather than thrown; a folder that cannot be opened simply yields no
    // match.
    std::error_code error;
    const std::filesystem::path exact = folder / name;
    if (std::filesystem::exists(exact, error))
        return exact;
    std::vector<std::string> matches;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
    {
        const std::string entry = it->path().filename().string();
        if (EqualIgnoringCase(entry, name))
            matches.push_back(entry);
    }
    if (matches.empty())
        return std::nullopt;
    // Directory order is unspecified, so sorting makes the choice repeatable: for "pairs", "PAIRS"
    // wins over "Pairs".
    std::sort(matches.begin(), matches.end());
    return folder / matches.front();
}

/// The pairs file F(a)/pairs/T(a)/T(b); none when a step is missing or it is no regular file.
std::optional<std::filesystem::path> Location(const FileID& a, const FileID& b)
{
    // Without an entry and an identifier on both sides no path can be built, so the disk is not
    // touched.
    if (a.GetEntry() == 0 || b.GetEntry() == 0 || a.GetIdentifier().IsNil() ||
        b.GetIdentifier().IsNil())
        return std::nullopt;
    const std::filesystem::path file(std::string(a.GetPath().GetText()));
    std::optional<std::filesystem::path> at = Child(file.parent_path(), "pairs");
    if (at)
        at = Child(*at, std::string(a.GetIdentifier().GetText().GetText()));
    if (at)
        at = Child(*at, std::string(b.GetIdentifier().GetText().GetText()));
    std::error_code error;
    if (!at || !std::filesystem::is_regular_file(*at, error))
        return std::nullopt;
    return at;
}

} // namespace

bool PairsFileExists(const FileID& a, const FileID& b)
{
    return Location(a, b).has_value() || Location(b, a).has_value();
}

bool ReadPairsFile(const FileID& x, const FileID& y, std::vector<std::int32_t>& xPeaks,
                   std::vector<std::int32_t>& yPeaks)
{
    xPeaks.clear();
    yPeaks.clear();
    std::optional<std::filesystem::path> file = Location(y, x);
    if (!file)
        file = Location(x, y);
    if (!file)
        return false;
    NInputXML reader;
    if (!reader.Open(NFilePath(NFilePath(), NStr(file->string().c_str())), NTagName(NStr("Gels")),
                     false, false))
        return false;
    const XMLNode root = reader.GetNode();
    NString gel1;
    NString gel2;
    if (!root.GetAttribute(NTagName(NStr("Gel1")), gel1) ||
        !root.GetAttribute(NTagName(NStr("Gel2")), gel2))
        return false;
    gel1.Trim(true);
    gel1.Trim(false);
    // The old program wrote identifiers in either case: they compare as identifiers.
    GlobalID first;
    // For a "Pair" with Id1 = 5 and Id2 = 9, x gets 5 and y gets 9 when "Gel1" is x. Otherwise x
    // gets 9 and y gets 5.
    const bool xFirst = first.FromString(gel1) && first == x.GetIdentifier();

    xPeaks.reserve(kReservedPairs);
    yPeaks.reserve(kReservedPairs);
    XMLNode child;
    for (root.GetFirstChild(child); !child.IsEmpty(); child.GetNextSibling(child))
    {
        NString name;
        if (!child.GetName(name) || !name.IsEqual(NStr("Pair")))
            continue;
        int id1 = 0;
        int id2 = 0;
        // A pair that lacks a side names no peak of it.
        if (!child.GetAttributeInt(NTagName(NStr("Id1")), id1) ||
            !child.GetAttributeInt(NTagName(NStr("Id2")), id2))
            continue;
        // Both lists grow together, which keeps index i of one matched to index i of the other.
        xPeaks.push_back(xFirst ? id1 : id2);
        yPeaks.push_back(xFirst ? id2 : id1);
    }
    return true;
}
