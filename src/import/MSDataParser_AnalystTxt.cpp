/*
 * Streams a tab-separated text export into the parse file as one image, holding one line at a
 * time. Parse checks the file header, begins the image, calls ReadScan for the announced scans in
 * turn and writes the image header last, when the number of stored scans is known. The ReadScan
 * calls share the stream's position, so they must follow the order of the file. Missing or
 * malformed scan data only raise a warning, while a bad file header, a failed write or a stop by
 * the user fails the parse.
 */
#include "import/MSDataParser_AnalystTxt.h"

#include "base/NBigString.h"
#include "base/NDynamicArray.h"
#include "base/NIAsciiStreamFile.h"
#include "base/NStr.h"
#include "import/TextExportLine.h"

#include <string>

namespace
{
constexpr int kStreamBuffer = 4096;
/// Point lines read between two looks at the stop request.
constexpr int kLinesPerStopCheck = 4096;

// k counts from 0 but the message from 1: k = 0 ends in "in scan 1".
NString InScan(const char* text, int k)
{
    return NString((std::string(text) + " in scan " + std::to_string(k + 1)).c_str());
}

struct ScanHeaderLine
{
    int scanNumber = 0;
    double retentionTime = 0;
    int pointCount = 0;
};

// Field indices count from 0, so these are the 2nd, 4th and 6th fields. The test stops at the
// first that fails, so out may be partly filled when the answer is false.
bool IsScanHeaderLine(const NBaseString& line, ScanHeaderLine& out)
{
    TextExportLine fields;
    fields.Split(line, '\t');
    return fields.GetCount() == 6 && fields.GetInt(1, out.scanNumber) &&
           fields.GetDouble(3, out.retentionTime) && fields.GetInt(5, out.pointCount);
}
} // namespace

// A line that passes IsScanHeaderLine passes here too; only its place as the first line read makes
// it the file header.
bool MSDataParser_AnalystTxt::IsFileHeaderLine(const NBaseString& line, int& scanCount)
{
    TextExportLine fields;
    fields.Split(line, '\t');
    return fields.GetCount() == 6 && fields.GetInt(5, scanCount);
}

bool MSDataParser_AnalystTxt::Parse(const NFilePath& inputPath,
                                    const ParsedTmpFileManager::Parameters& parameters)
{
    // Declared before the stream, which is given its address, so that it is destroyed after the
    // stream.
    NDynamicArray<char> buffer;
    (void)buffer.SetCount(kStreamBuffer);
    NIAsciiStreamFile stream(inputPath, &buffer);
    if (!stream.Open(true))
    {
        SetImportError(NStr("Error while opening file"));
        return false;
    }
    NBigString line(1024);
    if (!stream.ReadLine(line))
    {
        SetImportError(NStr("Error while getting file header line"));
        return false;
    }
    int scanCount = 0;
    if (!IsFileHeaderLine(line, scanCount))
    {
        SetImportError(NStr("Bad file format"));
        return false;
    }
    if (!BeginSingleImage(inputPath))
        return false;
    // A count of 0 or less skips the loop, so ReadScan never divides by zero, and the parse can
    // still succeed without scans.
    for (int k = 0; k < scanCount; ++k)
    {
        const Outcome outcome = ReadScan(stream, k, scanCount, parameters);
        if (outcome == Outcome::kFailed)
            return false;
        if (outcome == Outcome::kEnd)
            break;
    }
    if (!WriteImageHeader(true))
        return false;
    if (!stream.Close())
    {
        SetImportError(NStr("Error while closing file"));
        return false;
    }
    return true;
}

MSDataParser_AnalystTxt::Outcome
MSDataParser_AnalystTxt::ReadScan(NIAsciiStreamFile& stream, int k, int scanCount,
                                  const ParsedTmpFileManager::Parameters& parameters)
{
    const double fraction = double(k + 1) / scanCount;
    if (!ReportProgress(fraction))
    {
        SetImportError(InScan("Interrupt by user", k));
        return Outcome::kFailed;
    }
    SetScanHeader(0, 0.0, 0);
    NBigString line(1024);
    // The data are read, not trusted: a file shorter than its header announced ends here.
    if (!stream.ReadLine(line))
    {
        SetImportWarning(InScan("Error while getting scan header line", k));
        return Outcome::kEnd;
    }
    ScanHeaderLine header;
    if (!IsScanHeaderLine(line, header))
    {
        SetImportWarning(InScan("Error while parsing scan header line", k));
        return Outcome::kNext;
    }
    ScanHeader& scan = GetScanHeaderRecord();
    scan.number = header.scanNumber;
    scan.retentionTime = header.retentionTime;
    const bool accepted = parameters.AcceptsScan(header.retentionTime, k);
    // Past the upper end of a window the whole read ends, successfully. For the time window this
    // relies on retention times rising through the file. A scan before the window goes on, because
    // its lines must still be read to get past them.
    if (!accepted && ((parameters.m_timeWindow && parameters.m_maxTime < header.retentionTime) ||
                      (parameters.m_scanWindow && parameters.m_maxScan < k)))
        return Outcome::kEnd;
    if (header.pointCount < 1)
        return Outcome::kNext;
    if (accepted && !WriteScanHeader(false))
        return Outcome::kFailed;
    bool ended = false;
    for (int read = 0, sinceCheck = 0; read < header.pointCount;)
    {
        if (++sinceCheck == kLinesPerStopCheck)
        {
            sinceCheck = 0;
            // The fraction has not changed; the call is made for its answer, so that a scan with
            // very many points can be stopped midway.
            if (!ReportProgress(fraction))
            {
                SetImportError(InScan("Interrupt by user", k));
                return Outcome::kFailed;
            }
        }
        if (!stream.ReadLine(line))
        {
            SetImportWarning(InScan("Error while getting point value line", k));
            ended = true;
            break;
        }
        if (!accepted)
        {
            ++read;
            continue;
        }
        double mass = 0;
        double intensity = 0;
        if (!TextExportLine::IsPointLine(line, mass, intensity))
        {
            // A blank line does not count as a point, a malformed one does. With 3 points
            // announced, the lines good, blank, malformed, good are all read and 2 points are
            // stored.
            if (line.IsEmpty())
                continue;
            SetImportWarning(InScan("Error while parsing point value line", k));
            ++read;
            continue;
        }
        ++read;
        if (!StorePoint(mass, intensity, parameters))
            return Outcome::kFailed;
    }
    // A scan cut short by the end of the file is completed and counted as well, keeping the points
    // read so far.
    if (accepted)
    {
        if (!WriteScanHeader(true))
            return Outcome::kFailed;
        ++GetImageHeaderRecord().scanCount;
    }
    return ended ? Outcome::kEnd : Outcome::kNext;
}
