#include "import/ImportFormats.h"

#include "base/QBusyState.h"
#include "import/MSDataParser_AnalystTxt.h"
#include "import/MSDataParser_BrukerYepAndBaf.h"
#include "import/MSDataParser_MassLynxTxt.h"
#include "import/MSDataParser_MzData.h"
#include "import/MSDataParser_MzXML.h"
#include "import/MSDataParser_T2D.h"
#include "import/MSDataParser_VoyagerDat.h"
#include "import/MSDataParser_XcaliburRawThermo.h"
#include "import/PreviewMSData_AnalystTxt.h"
#include "import/PreviewMSData_BrukerYepAndBaf.h"
#include "import/PreviewMSData_MassLynxTxt.h"
#include "import/PreviewMSData_MzData.h"
#include "import/PreviewMSData_MzXML.h"
#include "import/PreviewMSData_T2D.h"
#include "import/PreviewMSData_VoyagerDat.h"
#include "import/PreviewMSData_XcaliburRawThermo.h"
#include "import/VendorComponents.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct Format
{
    int fileType;
    int massUnit;
    int scanUnit;
};

// Axis units: 4 spectrum index, 6 minutes, 7 seconds, 8 m/z.
constexpr Format kFormats[ImportFormats::kTypeCount] = {
    {49, 0, 0}, // every MS data file: still to be detected
    {37, 8, 7}, // mzXML
    {38, 8, 4}, // mzData
    {39, 8, 6}, // Analyst text
    {40, 8, 6}, // MassLynx text
    {41, 8, 6}, // Thermo raw
    {42, 8, 7}, // Bruker yep
    {43, 8, 7}, // Bruker baf
    {44, 8, 7}, // Bruker fid
    {45, 8, 4}, // T2D
    {46, 8, 4}, // Voyager
};

template <class Probe>
bool Recognises(const NFilePath& path)
{
    Probe probe;
    probe.Init(path);
    return probe.TestFileType();
}

/// Whether text holds the start tag that opens with start ("<name").
bool HasElement(std::string_view text, std::string_view start)
{
    for (std::size_t at = text.find(start); at != std::string_view::npos;
         at = text.find(start, at + 1))
    {
        const std::size_t end = at + start.size();
        if (end < text.size() && std::string_view(" \t\r\n/>").find(text[end]) != text.npos)
            return true;
    }
    return false;
}

/// Whether path is an mzML file: its extension says so, or its head holds the root element (the
/// indexed form wraps it). Only a regular file is read, without blocking.
bool IsMzML(const NFilePath& path)
{
    NString extension;
    path.GetExtension(extension);
    if (extension.Matches(NStr("mzML"), false))
        return true;
    const int descriptor = open(path.GetText(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    char head[4096];
    ssize_t length = 0;
    struct stat status
    {
    };
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
        length = read(descriptor, head, sizeof head);
    (void)close(descriptor);
    const std::string_view text(head, std::size_t(std::max<ssize_t>(length, 0)));
    return HasElement(text, "<mzML") || HasElement(text, "<indexedmzML");
}

/// Whether path names something other than a regular file or a folder (a pipe, a device, a
/// socket): opening it to probe could block or read without end.
bool IsSpecialFile(const NFilePath& path)
{
    struct stat status
    {
    };
    return stat(path.GetText(), &status) == 0 && !S_ISREG(status.st_mode) &&
           !S_ISDIR(status.st_mode);
}

/// The Bruker kind by the file's name: "fid" 44, extension "baf" 43, "yep" 42, else none.
int BrukerFileType(const NFilePath& path)
{
    NString name;
    NString extension;
    path.GetNameOf(name);
    path.GetExtension(extension);
    if (name.Matches(NStr("fid"), false))
        return 44;
    if (extension.Matches(NStr("baf"), false))
        return 43;
    if (extension.Matches(NStr("yep"), false))
        return 42;
    return -1;
}
} // namespace

int ImportFormats::GetFileType(int typeIndex)
{
    return typeIndex >= 0 && typeIndex < kTypeCount ? kFormats[typeIndex].fileType : -1;
}

int ImportFormats::GetTypeIndex(int fileType)
{
    for (int i = 0; i < kTypeCount; ++i)
        if (kFormats[i].fileType == fileType)
            return i;
    return -1;
}

bool ImportFormats::GetAxisUnits(int fileType, int& massUnit, int& scanUnit)
{
    const int index = GetTypeIndex(fileType);
    if (index <= 0)
        return false;
    massUnit = kFormats[index].massUnit;
    scanUnit = kFormats[index].scanUnit;
    return true;
}

std::unique_ptr<DataParser> ImportFormats::CreateParser(int fileType)
{
    switch (fileType)
    {
    case 37:
        return std::make_unique<MSDataParser_MzXML>();
    case 38:
        return std::make_unique<MSDataParser_MzData>();
    case 39:
        return std::make_unique<MSDataParser_AnalystTxt>();
    case 40:
        return std::make_unique<MSDataParser_MassLynxTxt>();
    case 45:
        return std::make_unique<MSDataParser_T2D>();
    case 41:
        return std::make_unique<MSDataParser_XcaliburRawThermo>();
    case 42:
    case 43:
    case 44:
        return std::make_unique<MSDataParser_BrukerYepAndBaf>();
    case 46:
        return std::make_unique<MSDataParser_VoyagerDat>();
    default:
        return nullptr;
    }
}

int DetectMSDataFileType(const NFilePath& path)
{
    if (IsSpecialFile(path))
        return ImportFormats::kNoFormat;
    const QBusyState busy;
    if (Recognises<PreviewMSData_MzXML>(path))
        return 37;
    if (Recognises<PreviewMSData_MzData>(path))
        return 38;
    if (Recognises<PreviewMSData_AnalystTxt>(path))
        return 39;
    if (Recognises<PreviewMSData_MassLynxTxt>(path))
        return 40;
    if (Recognises<PreviewMSData_T2D>(path))
        return 45;
    // The vendors' probes: Bruker (its kind told by the file's name), Thermo, Voyager.
    if (const int bruker = BrukerFileType(path);
        bruker != -1 && Recognises<PreviewMSData_BrukerYepAndBaf>(path))
        return bruker;
    if (Recognises<PreviewMSData_XcaliburRawThermo>(path))
        return 41;
    if (Recognises<PreviewMSData_VoyagerDat>(path))
        return 46;
    return ImportFormats::kNoFormat;
}

NString DescribeUnrecognisedFormat(const NFilePath& path)
{
    if (IsMzML(path))
        return NString(NStr("mzML files are not read; convert them to mzXML"));
    return VendorComponents::DescribeMissingReader(path);
}

NString DescribeUnreadableInput(const NFilePath& path)
{
    struct stat status
    {
    };
    if (stat(path.GetText(), &status) == 0 && S_ISDIR(status.st_mode))
        return NString(NStr("is a folder"));
    if (IsSpecialFile(path))
        return NString(NStr("is not a regular file"));
    // Without blocking: a pipe with no writer must not hold the import.
    const int descriptor = open(path.GetText(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return NString(NStr("cannot be read: "), NStr(std::strerror(errno)));
    (void)close(descriptor);
    return NString();
}
