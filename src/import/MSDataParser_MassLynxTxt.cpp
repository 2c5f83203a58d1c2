/*
 * Parses a tab-separated text export in one forward pass, with each stage picking up the stream
 * where the previous one left it. Parse skips the '$' header up to the first FUNCTION line, lets
 * ReadFunction1 write the scans, writes the image header, then lets ReadFunction2 add the
 * precursors. m_function carries the number of the function section last reached and decides which
 * stages run. The line tests split a line into fields and check their count, name and number. Byte
 * and line counters drive the progress reports, which are also where a stop request is noticed.
 */
#include "import/MSDataParser_MassLynxTxt.h"

#include "base/NBigString.h"
#include "base/NDynamicArray.h"
#include "base/NFile.h"
#include "base/NIAsciiStreamFile.h"
#include "base/NStr.h"
#include "import/TextExportLine.h"

#include <cmath>
#include <string>

namespace
{
constexpr int kStreamBuffer = 4096;
/// Lines read inside a scan between two looks at the stop request.
constexpr int kLinesPerStopCheck = 4096;

NString WithIndex(const char* text, int index)
{
    return NString((std::string(text) + " " + std::to_string(index)).c_str());
}

// Exactly two tab-separated fields are accepted, the second a number, so a line with extra columns
// is refused.
bool IsRetentionTimeLine(const NBaseString& line, double& minutes)
{
    TextExportLine fields;
    fields.Split(line, '\t');
    return fields.GetCount() == 2 && fields.FieldIs(0, "Retention Time") &&
           fields.GetDouble(1, minutes);
}

// The middle of the three fields is not looked at; the mass is the third one.
bool IsParentMassLine(const NBaseString& line, double& mass)
{
    TextExportLine fields;
    fields.Split(line, '\t');
    return fields.GetCount() == 3 && fields.FieldIs(0, "Set Mass") && fields.GetDouble(2, mass);
}
} // namespace

bool MSDataParser_MassLynxTxt::IsFunctionLine(const NBaseString& line, int& function)
{
    TextExportLine fields;
    fields.Split(line, ' ');
    return fields.GetCount() == 2 && fields.FieldIs(0, "FUNCTION") && fields.GetInt(1, function);
}

bool MSDataParser_MassLynxTxt::IsScanLine(const NBaseString& line, int& index)
{
    TextExportLine fields;
    fields.Split(line, '\t');
    // The number goes into a local first, so index keeps its old value when the line is no scan
    // line. The readers rely on that to name the last scan in their error messages.
    int number = 0;
    if (fields.GetCount() != 3 || !fields.FieldIs(0, "Scan") || !fields.GetInt(2, number))
        return false;
    // Scan numbers in the text start at 1 and indices at 0: "Scan", any field, 12 gives index 11.
    index = number - 1;
    return true;
}

bool MSDataParser_MassLynxTxt::ReadLine(NIAsciiStreamFile& stream, NBigString& line)
{
    if (!stream.ReadLine(line))
        return false;
    // One byte is added for the line end, which the line's length is taken not to include. The sum
    // serves progress only, so it may be approximate.
    m_bytesRead += line.GetLength() + 1;
    return true;
}

bool MSDataParser_MassLynxTxt::Continue()
{
    m_linesSinceCheck = 0;
    // Clamped because a last line without a line end still counts one byte extra. An empty file
    // reports 0 instead of dividing by zero.
    return ReportProgress(m_fileSize > 0 ? std::min(1.0, double(m_bytesRead) / m_fileSize) : 0.0);
}

bool MSDataParser_MassLynxTxt::Parse(const NFilePath& inputPath,
                                     const ParsedTmpFileManager::Parameters& parameters)
{
    NDynamicArray<char> buffer;
    (void)buffer.SetCount(kStreamBuffer);
    NIAsciiStreamFile stream(inputPath, &buffer);
    if (!stream.Open(true))
    {
        SetImportError(NStr("Error while opening file"));
        return false;
    }
    m_fileSize = NFile::GetSize(inputPath);
    m_bytesRead = 0;
    m_function = 0;
    NBigString line(1024);
    for (;;)
    {
        if (!ReadLine(stream, line))
        {
            SetImportError(NStr("Error while getting file header line"));
            return false;
        }
        // Tested before the '$' rule below, which would otherwise refuse the FUNCTION line as a
        // bad header.
        if (IsFunctionLine(line, m_function))
            break;
        if (!line.IsEmpty() && line[0] != '$')
        {
            SetImportError(NStr("Bad file format"));
            return false;
        }
        if (++m_linesSinceCheck == kLinesPerStopCheck && !Continue())
        {
            SetImportError(NStr("Interrupt by user"));
            return false;
        }
    }
    if (!BeginSingleImage(inputPath))
        return false;
    // A file whose first function is not 1 skips this stage but still gets its image header
    // written below.
    if (m_function == 1 && !ReadFunction1(stream, line, parameters))
        return false;
    if (!WriteImageHeader(true))
        return false;
    // m_function is still 1 when ReadFunction1 stopped past the window or at the end of the file.
    // If it stopped on a FUNCTION line, that line is consumed and its number stored, so searching
    // again would skip a section.
    if (m_function == 1 && !FindNextFunction(stream, line))
        return false;
    // Precursors are read only if the section reached directly after function 1, or the first one
    // in the file, is number 2.
    if (m_function == 2 && !ReadFunction2(stream, line, parameters))
        return false;
    if (!stream.Close())
    {
        SetImportError(NStr("Error while closing file"));
        return false;
    }
    return true;
}

bool MSDataParser_MassLynxTxt::ReadFunction1(NIAsciiStreamFile& stream, NBigString& line,
                                             const ParsedTmpFileManager::Parameters& parameters)
{
    int index = 0;
    while (ReadLine(stream, line))
    {
        if (!Continue())
        {
            SetImportError(WithIndex("Interrupt by user in scan", index));
            return false;
        }
        int function = 0;
        if (IsFunctionLine(line, function))
        {
            m_function = function;
            return true;
        }
        // Lines between scans that are neither a function nor a scan line are passed over.
        if (!IsScanLine(line, index))
            continue;
        // The header is set up before the time is known; the retention time is filled in once its
        // line has been parsed.
        SetScanHeader(index, 0.0, 0);
        double minutes = 0;
        if (!ReadLine(stream, line) || !IsRetentionTimeLine(line, minutes) ||
            !ReadLine(stream, line) || !line.IsEmpty())
        {
            SetImportError(WithIndex("Error while parsing time line in scan", index));
            return false;
        }
        GetScanHeaderRecord().retentionTime = minutes;
        const bool accepted = parameters.AcceptsScan(minutes, index);
        // Ends function 1 early once a scan lies beyond the upper limit of a window, on the
        // assumption that time and index rise through the file. With m_maxScan 50, index 51 stops
        // the reading. A scan before the window does not stop it; its points are read past
        // instead.
        if (!accepted && ((parameters.m_timeWindow && parameters.m_maxTime < minutes) ||
                          (parameters.m_scanWindow && parameters.m_maxScan < index)))
            return true;
        if (accepted && !WriteScanHeader(false))
            return false;
        if (!ReadPoints(stream, line, accepted, index, parameters))
            return false;
        if (accepted)
        {
            if (!WriteScanHeader(true))
                return false;
            ++GetImageHeaderRecord().scanCount;
        }
    }
    return true;
}

bool MSDataParser_MassLynxTxt::ReadPoints(NIAsciiStreamFile& stream, NBigString& line,
                                          bool accepted, int index,
                                          const ParsedTmpFileManager::Parameters& parameters)
{
    // An empty line and the end of the file both end the scan successfully.
    while (ReadLine(stream, line) && !line.IsEmpty())
    {
        if (++m_linesSinceCheck == kLinesPerStopCheck && !Continue())
        {
            SetImportError(WithIndex("Interrupt by user in scan", index));
            return false;
        }
        // Points of a scan outside the windows are skipped unparsed, so a malformed value there
        // does not fail the import.
        if (!accepted)
            continue;
        double mass = 0;
        double intensity = 0;
        if (!TextExportLine::IsPointLine(line, mass, intensity))
        {
            SetImportError(WithIndex("Error while parsing point value line in scan", index));
            return false;
        }
        if (!StorePoint(mass, intensity, parameters))
            return false;
    }
    return true;
}

bool MSDataParser_MassLynxTxt::FindNextFunction(NIAsciiStreamFile& stream, NBigString& line)
{
    while (ReadLine(stream, line))
    {
        if (++m_linesSinceCheck == kLinesPerStopCheck && !Continue())
        {
            SetImportError(NStr("Interrupt by user"));
            return false;
        }
        // Only the first eight characters are compared, so a FUNCTION line of another layout also
        // ends the search; m_function then stays as it was.
        if (line.GetLength() >= 8 && NStr(line, 8).IsEqual(NStr("FUNCTION")))
        {
            int function = 0;
            if (IsFunctionLine(line, function))
                m_function = function;
            return true;
        }
    }
    return true;
}

bool MSDataParser_MassLynxTxt::ReadFunction2(NIAsciiStreamFile& stream, NBigString& line,
                                             const ParsedTmpFileManager::Parameters& parameters)
{
    int index = 0;
    if (!ReadLine(stream, line))
        return true;
    for (;;)
    {
        if (!Continue())
        {
            SetImportError(WithIndex("Interrupt by user in MSMS scan", index));
            return false;
        }
        int function = 0;
        if (IsScanLine(line, index))
        {
            // A scan must be laid out as scan line, retention time, two empty lines and parent
            // mass; any deviation fails the import.
            double minutes = 0;
            if (!ReadLine(stream, line) || !IsRetentionTimeLine(line, minutes) ||
                !ReadLine(stream, line) || !line.IsEmpty())
            {
                SetImportError(WithIndex("Error while parsing time line in MSMS scan", index));
                return false;
            }
            double mass = 0;
            if (!ReadLine(stream, line) || !line.IsEmpty() || !ReadLine(stream, line) ||
                !IsParentMassLine(line, mass))
            {
                SetImportError(
                    WithIndex("Error while parsing parent mass line in MSMS scan", index));
                return false;
            }
            // A non-finite time or mass drops the precursor without failing the import.
            if (std::isfinite(minutes) && std::isfinite(mass) &&
                parameters.AcceptsScan(minutes, index) && parameters.AcceptsMass(mass))
                AddPrecursor(index, index, minutes, mass, NStr(std::to_string(index).c_str()));
        }
        else if (IsFunctionLine(line, function))
            return true;
        // The points of an MS/MS scan match neither test above and are passed over here one line
        // at a time. The end of the file is a normal end.
        if (!ReadLine(stream, line))
            return true;
    }
}
