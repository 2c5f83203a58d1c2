#pragma once

#include "base/NString.h"

class NTagName;

// The kinds of the program's own XML documents (their root element names and versions) and the
// file information written into a document's description.

/// The document kinds.
enum class DocumentKind : int
{
    Report = 0,
    Gel = 1,
    Script = 2,
    History = 3,
    SheetState = 4,
    GelState = 5,
    SheetAndRunsState = 6,
    Image = 7,
    Spots = 8,
    Unused = 9,
};
constexpr int kDocumentKindCount = 10;

/// The kind's name: "Report", "Gel", "Script", "History", "Sheet State", "Gel State",
/// "Sheet And MS-Runs State", "Image", "Spots", "Unused"; empty outside 0..9.
[[nodiscard]] NStr GetDocumentKindName(int kind);
/// "1.0" for every kind; empty outside 0..9.
[[nodiscard]] NStr GetDocumentKindVersion(int kind);

/// Where the file information goes: the group and key texts of a document's description.
class DescriptionTexts
{
public:
    virtual ~DescriptionTexts() = default;
    /// Sets the key's text in the group, appending the group or the key when missing.
    virtual void SetText(const NTagName& group, const NTagName& key, const NBaseString& text) = 0;
};

/// The group "Fileinfo": "Type", "Version", "User", "Date", "Application Name", "Application
/// Version" and "Organisation", in this order, for the kind.
void WriteFileInfo(DescriptionTexts& description, int kind);
