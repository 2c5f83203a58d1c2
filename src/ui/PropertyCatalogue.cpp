/*
 * Answers what a property id is called, how its header reads and what kind of value it holds, from
 * one constant table indexed by id. GetPropertyEntry is the checked way in; the caption, name and
 * numeric lookups go through it and so inherit its fallback to entry 0. Because a row's position
 * is its id, a row inserted in the middle renumbers the later ones. The compiler rejects more than
 * kPropertyCount rows but accepts fewer, leaving null captions at the end, so the count and the
 * table have to grow together.
 */
#include "ui/PropertyCatalogue.h"

#include "base/NStringArray.h"

#include <array>
#include <strings.h>

namespace
{
// By id. Captions repeat ("Gray Levels", "Slope"): ids, not captions, identify properties.
constexpr std::array<PropertyEntry, kPropertyCount> kCatalogue = {{
    {"Property not available", nullptr, 12},    // 0
    {"", "CaptionLetter", 0},                   // 1
    {"FileName", nullptr, 8},                   // 2
    {"FilePath", nullptr, 0},                   // 3
    {"Id", nullptr, 0},                         // 4
    {"Rows", nullptr, 2},                       // 5
    {"Cols", nullptr, 2},                       // 6
    {"Peaks", nullptr, 2},                      // 7
    {"Annotations", nullptr, 2},                // 8
    {"Gray Levels", nullptr, 2},                // 9
    {"MinGray", nullptr, 2},                    // 10
    {"MaxGray", nullptr, 2},                    // 11
    {"MinValue", nullptr, 1},                   // 12
    {"MaxValue", nullptr, 1},                   // 13
    {"PixSize", nullptr, 2},                    // 14
    {"Resolution", nullptr, 2},                 // 15
    {"Bit Depth", nullptr, 2},                  // 16
    {"Gray Levels", nullptr, 2},                // 17
    {"Saturated Area", nullptr, 1},             // 18
    {"Background Clipping", nullptr, 1},        // 19
    {"Normalization", nullptr, 0},              // 20
    {"GelName", nullptr, 0},                    // 21
    {"Match Count", nullptr, 2},                // 22
    {"PercentMatches", nullptr, 1},             // 23
    {"GelId1", nullptr, 2},                     // 24
    {"GelId2", nullptr, 2},                     // 25
    {"GelValue1", nullptr, 1},                  // 26
    {"GelValue2", nullptr, 1},                  // 27
    {"Category", nullptr, 0},                   // 28
    {"Label", nullptr, 0},                      // 29
    {"PeakID", nullptr, 2},                     // 30
    {"Pixel X", nullptr, 2},                    // 31
    {"Pixel Y", nullptr, 2},                    // 32
    {"X Align", nullptr, 2},                    // 33
    {"Y Align", nullptr, 2},                    // 34
    {"Pixel Intensity", nullptr, 2},            // 35
    {"Vol", nullptr, 1},                        // 36
    {"%Vol", "PercentVol", 1},                  // 37
    {"Area", nullptr, 1},                       // 38
    {"Intensity", nullptr, 1},                  // 39
    {"Real X", nullptr, 1},                     // 40
    {"Real Y", nullptr, 1},                     // 41
    {"Real X Min", nullptr, 1},                 // 42
    {"Real X Max", nullptr, 1},                 // 43
    {"Real Y Min", nullptr, 1},                 // 44
    {"Real Y Max", nullptr, 1},                 // 45
    {"Dige Name", nullptr, 0},                  // 46
    {"Vol Ratio", nullptr, 1},                  // 47
    {"Slope", nullptr, 1},                      // 48
    {"Saliency", nullptr, 1},                   // 49
    {"Match ID", nullptr, 2},                   // 50
    {"Central Tendency", "CentralTendency", 1}, // 51
    {"Dispersion", nullptr, 1},                 // 52
    {"Coef. Variation", "CoefVariation", 1},    // 53
    {"Range Ratio", "RangeRatio", 1},           // 54
    {"Separability", nullptr, 1},               // 55
    {"Similarity", nullptr, 1},                 // 56
    {"Class", nullptr, 0},                      // 57
    {"Max", nullptr, 1},                        // 58
    {"Gels", nullptr, 1},                       // 59
    {"Classes", nullptr, 1},                    // 60
    {"Axe", nullptr, 1},                        // 61
    {"%Variance", "PercentVariance", 1},        // 62
    {"Contrib. Axe1", nullptr, 1},              // 63
    {"Contrib. Axe2", nullptr, 1},              // 64
    {"Quality", nullptr, 1},                    // 65
    {"Slope", nullptr, 1},                      // 66
    {"Offset", nullptr, 1},                     // 67
    {"Correlation", nullptr, 1},                // 68
    {"Fitting Error", nullptr, 1},              // 69
    {"Calibration Name", nullptr, 0},           // 70
    {"Calibration Formula", nullptr, 0},        // 71
    {"Calibration Unit", nullptr, 0},           // 72
    {"Calibration Date", nullptr, 6},           // 73
    {"Calibration Creator", nullptr, 0},        // 74
    {"Modified", nullptr, 6},                   // 75
    {"Created", nullptr, 6},                    // 76
    {"Size(KB)", nullptr, 2},                   // 77
    {"File Type", nullptr, 0},                  // 78
    {"Image Path", nullptr, 0},                 // 79
    {"Parameter", nullptr, 0},                  // 80
    {"Value", nullptr, 0},                      // 81
    {"Calibration Value", nullptr, 1},          // 82
    {"UserDefined", nullptr, 0},                // 83
    {"File Version", nullptr, 2},               // 84
    {"MatchSet", nullptr, 0},                   // 85
    {"Mass Step", nullptr, 1},                  // 86
    {"Peptide ID", nullptr, 2},                 // 87
    {"Charge", nullptr, 0},                     // 88
    {"Parent ID", nullptr, 2},                  // 89
    {"Spectrum ID", nullptr, 0},                // 90
    {"Cm X", nullptr, 1},                       // 91
    {"Cm Y", nullptr, 1},                       // 92
    {"Inch X", nullptr, 1},                     // 93
    {"Inch Y", nullptr, 1},                     // 94
    {"SpotsSet", nullptr, 3},                   // 95
    {"Enable", nullptr, 10},                    // 96
    {"Student T NoProb", nullptr, 1},           // 97
    {"Wilcoxon", nullptr, 1},                   // 98
    {"Kolmogorov", nullptr, 1},                 // 99
    {"Anova NoProb", nullptr, 1},               // 100
    {"Student T", nullptr, 1},                  // 101
    {"Wilcoxon Prob", nullptr, 1},              // 102
    {"Kolmogorov Prob", nullptr, 1},            // 103
    {"Anova", nullptr, 1},                      // 104
    {"PeakID Ref", nullptr, 2},                 // 105
    {"Max Contrib.", nullptr, 1},               // 106
    {"Type", nullptr, 0},                       // 107
    {"Real width", nullptr, 0},                 // 108
    {"Real height", nullptr, 0},                // 109
    {"Histogram", nullptr, 9},                  // 110
    {"Image", nullptr, 9},                      // 111
    {"Gel Images", nullptr, 9},                 // 112
    {"State", nullptr, 9},                      // 113
    {" ", "EmptyCol", 7},                       // 114
}};

// Indexed by kind, so the order is fixed and the last index has to stay kKindUndefined, the bound
// GetPropertyKindName tests. Kinds 0, 4, 5 and 8 share "String", so a kind cannot be recovered
// from its name alone.
constexpr const char* kKindNames[] = {"String",          "Float", "Int",      "Boolean", "String",
                                      "String",          "Date",  "",         "String",  "View",
                                      "BoolWithDefault", "Combo", "Undefined"};
} // namespace

// The reference points into the constant table, so it stays valid for the whole run.
const PropertyEntry& GetPropertyEntry(int id)
{
    // The range is tested before the cast because operator[] checks nothing and a negative id
    // would become a huge index: -1 and 115 both give entry 0, while 114 gives the blank column.
    return kCatalogue[id >= 0 && id < kPropertyCount ? std::size_t(id) : 0];
}

NStr GetPropertyCaption(int id)
{
    return NStr(GetPropertyEntry(id).caption);
}

NStr GetPropertyName(int id)
{
    // Id 37 gives "PercentVol" rather than its caption "%Vol"; id 36 has a null name and gives
    // "Vol".
    const PropertyEntry& entry = GetPropertyEntry(id);
    return NStr(entry.name != nullptr ? entry.name : entry.caption);
}

// Searches from id 0 upwards, so the lowest id wins where names repeat: "slope" gives 48, not 66.
// Captions are not compared when an entry has its own name: "%Vol" matches nothing and gives
// kLabelProperty.
int FindPropertyByName(const NBaseString& name)
{
    for (int id = 0; id < kPropertyCount; ++id)
    {
        const NStr candidate = GetPropertyName(id);
        // Equal lengths are required because strncasecmp looks only at the first GetLength
        // characters: without the test "Max" would stop at id 11, "MaxGray", instead of reaching
        // id 58.
        if (candidate.GetLength() == name.GetLength() &&
            strncasecmp(candidate.GetText(), name.GetText(), std::size_t(name.GetLength())) == 0)
            return id;
    }
    // This is also the id of the real property "Label", so the result alone does not tell a miss
    // from a match.
    return kLabelProperty;
}

NStr GetPropertyKindName(int kind)
{
    // A kind out of range does not fall back to an entry as an id does: 13 and -1 give empty text,
    // just as kind 7 does.
    return NStr(kind >= 0 && kind <= kKindUndefined ? kKindNames[kind] : "");
}

bool IsNumericProperty(int id)
{
    // The answer follows the table's kind, not the caption: "Parent ID" (89) is Int and passes,
    // "Charge" (88) is String and fails. An unknown id reads entry 0, whose kind is Undefined, and
    // gives false.
    const int kind = GetPropertyEntry(id).kind;
    return kind == kKindFloat || kind == kKindInt;
}

void GetPropertyCaptions(NStringArray& list)
{
    // Going down from the highest id, the later of two equal captions is the one added: "Slope"
    // goes in at 66 and is refused at 48. Such refusals are expected, so the result is ignored,
    // and a position in the list is not an id.
    for (int id = kPropertyCount - 1; id >= 0; --id)
        (void)list.AddUnique(GetPropertyCaption(id));
}
