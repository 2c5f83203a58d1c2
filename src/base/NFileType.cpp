/*
 * Turns a fixed list of 53 records into filter patterns and default extensions, and decides by
 * them whether a path belongs to a type. The records are parsed once, on the first lookup, and
 * afterwards read through GetInfo by type number. Separately, a single in-memory manager maps type
 * numbers to folders: a lookup goes through FindEntry and falls back to the default folder when no
 * entry lists the type.
 */
#include "base/NFileType.h"

#include "base/SystemHelpers.h"

#include <array>
#include <climits>

namespace
{
struct Record
{
    const char* description;
    const char* pattern; // null: the text between the description's parentheses
};

// The position in the table is the type number, so records must keep their places: 51 and 52 are
// kAllFiles and kNoType, and 10 and 11 are used as literals below. Too many records fail to
// compile; too few leave null descriptions at the end.
constexpr Record kRecords[NFileType::kCount] = {
    {"Spexia gel (*.galv)", nullptr},
    {"GalvoraII gel (*.galv)", nullptr},
    {"Galvora 3 gel (*.galv)", nullptr},
    {"Tiff image (*.tif)", nullptr},
    {"Png image (*.png)", nullptr},
    {"Bmp image (*.bmp)", nullptr},
    {"BioRad image (*.gsc; *.1sc)", "*.gsc;*.1sc"},
    {"Molecular Dynamics image (*.gel)", nullptr},
    {"Fuji image (*.img)", nullptr},
    {"Dataset file (*.ds)", nullptr},
    {"Spexia MS-Run (*.ims)", nullptr},
    {"Text (*.txt)", nullptr},
    {"XML (*.xml)", nullptr},
    {"Gray Levels transformation (*.glt)", nullptr},
    {"Detect parameters (*.dpm)", nullptr},
    {"History (*.hst)", nullptr},
    {"Script (*.srt)", nullptr},
    {"Workspace (*.mws)", nullptr},
    {"Project (*.prj)", nullptr},
    {"MS-Run Data (*.gda)", nullptr},
    {"MatchSet Data (*.mda)", nullptr},
    {"XML (*.xml)", nullptr},
    {"XSL Template (*.xsl)", nullptr},
    // Workbooks are written as Office Open XML.
    {"Microsoft Excel Workbook (*.xlsx)", nullptr},
    {"Template (*.xlt)", nullptr},
    {"CSV (Comma delemited)", "*.csv"},
    {"Executable (*.exe)", nullptr},
    {"TwoDSpotList (*.tds)", nullptr},
    {"Project Export (*.pex)", nullptr},
    {"Workspace Export (*.wex)", nullptr},
    {"MatchSet Export (*.mex)", nullptr},
    {"Old Project Export (*.bkp)", nullptr},
    {"Old Workspace Export (*.bkw)", nullptr},
    {"Old MatchSet Export (*.exp)", nullptr},
    {"Calibration (*.cal)", nullptr},
    {"Step Tablet (*.tab)", nullptr},
    {"Crop Tool (*.cpt)", nullptr},
    {"MzXML (*.mzxml)", nullptr},
    {"MzData (*.mzdata)", nullptr},
    {"Sciex Analyst (*.txt)", nullptr},
    {"Waters MassLynx (*.txt)", nullptr},
    {"Thermo Xcalibur (*.raw)", nullptr},
    {"Bruker Ion Trap (*.yep)", nullptr},
    {"Bruker TOF (*.baf)", nullptr},
    {"Bruker XMass (fid)", nullptr},
    {"Applied Biosystems (*.T2D)", nullptr},
    {"Voyager Elite (*.dat)", nullptr},
    {"SuperHirn parameters file(*.def)", nullptr},
    {"All MS-Data Files ( *.ds; *.gel; *.tif; *.galv; *.img; *.gsc)",
     "*.ds;*.gel;*.tiff;*.tif;*.galv;*.img;*.gsc;*.1sc"},
    {"All MS-Data Files (*.mzxml; *.mzdata; *.txt; *.raw; *.yep; *.baf; fid; *.T2D; *.dat; *.mgf)",
     nullptr},
    {"All Spexia Files (*.ims; *.gda; *.mda)", nullptr},
    {"All Files (*.*)", nullptr},
    {"", ""},
};

/// The entries of text separated by ';', each trimmed, empty ones dropped, joined by ';'.
NString TidyPattern(const NBaseString& text)
{
    NString pattern;
    int start = 0;
    // With <= an empty text, or one ending in ';', gets a last pass over an empty entry, which is
    // then dropped. " *.ds; *.gel" becomes "*.ds;*.gel".
    while (start <= text.GetLength())
    {
        int end = start;
        if (!text.FindChar(';', end, TRange<int>(start, INT_MAX)))
            end = text.GetLength();
        NString entry(text, TRange<int>(start, end - 1));
        entry.Trim(true);
        entry.Trim(false);
        if (!entry.IsEmpty())
            pattern.Append(NStr(pattern.IsEmpty() ? "" : ";"), entry);
        start = end + 1;
    }
    return pattern;
}

NFileType::Info MakeInfo(const Record& record)
{
    NFileType::Info info;
    info.description = record.description;
    const NStr description(record.description);
    NString pattern;
    if (record.pattern != nullptr)
    {
        pattern = record.pattern;
    }
    else
    {
        int open = 0;
        int close = 0;
        // "Tiff image (*.tif)" gives "*.tif". "CSV (Comma delemited)" has plain words there, so
        // its record carries the pattern itself.
        if (description.FindChar('(', open) && description.FindChar(')', close) && close > open)
            pattern.AssignRange(description, TRange<int>(open + 1, close - 1));
    }
    info.pattern = TidyPattern(pattern);
    // The default extension comes from the first entry only.
    int dot = 0;
    int end = 0;
    if (!info.pattern.FindChar(';', end))
        end = info.pattern.GetLength();
    // "*.gsc;*.1sc" has end 5 and dot 1, so characters 2 to 4 give "gsc". "fid" has no dot and its
    // extension stays empty, which Matches relies on.
    if (info.pattern.FindChar('.', dot, TRange<int>(0, end - 1)))
        info.extension.AssignRange(info.pattern, TRange<int>(dot + 1, end - 1));
    return info;
}

/// The pattern's text before its first ';'.
NString FirstEntry(const NBaseString& pattern)
{
    int end = 0;
    if (!pattern.FindChar(';', end))
        end = pattern.GetLength();
    return NString(pattern, TRange<int>(0, end - 1));
}

bool IsBareName(const NBaseString& entry)
{
    int at = 0;
    return !entry.FindChar('.', at) && !entry.FindChar('*', at) && !entry.FindChar('?', at);
}

// The table is built on the first call, once even when threads race for it, and the references
// GetInfo hands out stay valid until the program ends.
const std::array<NFileType::Info, NFileType::kCount>& Table()
{
    static const std::array<NFileType::Info, NFileType::kCount> table = []
    {
        std::array<NFileType::Info, NFileType::kCount> built;
        for (int i = 0; i < NFileType::kCount; ++i)
            built[std::size_t(i)] = MakeInfo(kRecords[i]);
        return built;
    }();
    return table;
}
} // namespace

bool NFileType::Matches(const NFilePath& path) const
{
    // The pattern "*.*" has the extension "*", which the comparison at the end would take
    // literally.
    if (m_type == kAllFiles)
        return true;
    const Info& info = GetInfo(m_type);
    // A first entry without '.' or wildcard ("fid") names the file itself, not a missing
    // extension.
    const NString first = FirstEntry(info.pattern);
    // The empty pattern of kNoType would pass IsBareName, hence the first test: it must go on to
    // the extension comparison, where it accepts a path without extension.
    if (!first.IsEmpty() && info.extension.IsEmpty() && IsBareName(first))
    {
        const NStr name(path.GetString(), path.GetNameRange());
        return name.Matches(first, false);
    }
    const NStr extension(path.GetString(), path.GetExtensionRange());
    return extension.Matches(info.extension, false);
}

const NFileType::Info& NFileType::GetInfo(Type type)
{
    return Table()[std::size_t(type)];
}

NFileType::Type GetMSRunFileType()
{
    // The index of the "*.ims" record in kRecords.
    return 10;
}

NFileType::DefaultFolderManager::DefaultFolderManager()
{
    (void)GetDocumentsFolder(m_defaultFolder);
    Data* text = new Data;
    // The entry has a folder of its own: a later SetFolder for kAllFiles changes the default
    // folder but not this one.
    text->folder = m_defaultFolder;
    (void)text->types.Add(11);
    if (!m_entries.Add(text))
        delete text;
}

NFileType::DefaultFolderManager::~DefaultFolderManager()
{
    m_entries.DeleteAll();
}

NFileType::DefaultFolderManager& NFileType::DefaultFolderManager::Get()
{
    static DefaultFolderManager manager;
    return manager;
}

NFilePath NFileType::DefaultFolderManager::GetFolder(Type type) const
{
    const int entry = FindEntry(type);
    return entry >= 0 ? m_entries[entry]->folder : m_defaultFolder;
}

bool NFileType::DefaultFolderManager::HasFolder(Type type) const
{
    return FindEntry(type) >= 0;
}

void NFileType::DefaultFolderManager::SetFolder(Type type, const NFilePath& path)
{
    // For kAllFiles without an entry this leaves the default folder as it is, since RemoveType
    // touches entries only.
    if (path.IsEmpty())
    {
        RemoveType(type);
        return;
    }
    const int entry = FindEntry(type);
    if (entry >= 0)
    {
        // The folder belongs to the entry, so it changes for every type the entry lists.
        m_entries[entry]->folder = path;
        return;
    }
    if (type == kAllFiles)
    {
        m_defaultFolder = path;
        return;
    }
    Data* data = new Data;
    data->folder = path;
    (void)data->types.Add(type);
    if (!m_entries.Add(data))
        delete data;
}

void NFileType::DefaultFolderManager::RemoveType(Type type)
{
    const int entry = FindEntry(type);
    if (entry < 0)
        return;
    Data* data = m_entries[entry];
    (void)data->types.RemoveAt(data->types.IndexOf(type));
    // An entry that still lists other types stays, with its folder.
    if (data->types.GetCount() == 0)
    {
        delete data;
        (void)m_entries.RemoveAt(entry);
    }
}

int NFileType::DefaultFolderManager::FindEntry(Type type) const
{
    // SetFolder adds an entry only when this search fails, so a type stands in one entry at most
    // and the direction of the search does not change the answer.
    for (int i = m_entries.GetCount() - 1; i >= 0; --i)
        if (m_entries[i]->types.IndexOf(type) >= 0)
            return i;
    return -1;
}
