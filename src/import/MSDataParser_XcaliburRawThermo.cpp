/*
 * Copies the scans of a raw file into a single image, using a reader component that reports errors
 * by exceptions. Parse opens the reader, writes the headers and calls ReadScans, which walks the
 * controllers and leaves the points of each MS scan to ReadMassList. The scan variable belongs to
 * Parse and is updated by ReadScans, so that the handler in Parse can name the scan that raised
 * the error. Failures found by the code itself return false instead, and Parse closes the reader
 * on both paths.
 */
#include "import/MSDataParser_XcaliburRawThermo.h"

#include "import/VendorComponents.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace
{
/// The controller type of mass spectra.
constexpr long kMSController = 0;
/// Bytes of a precursor record and the place of its precursor scan number.
constexpr std::size_t kPrecursorRecordSize = 24;
// The number takes four bytes, 20 to 23, which are the last of the 24-byte record.
constexpr std::size_t kPrecursorScanOffset = 20;

NString Text(const std::string& text)
{
    return NString(text.c_str());
}

void CloseQuietly(XcaliburRawReader& reader)
{
    // Used on failure paths, where a second exception from Close must not escape or replace the
    // error already being reported.
    try
    {
        reader.Close();
    }
    catch (const std::exception&)
    {
    }
}

/// The precursor scan number of the first record; false when info holds no whole record.
bool FirstPrecursorScan(const VendorArray& info, long recordCount, std::int32_t& out)
{
    if (recordCount < 1 || info.GetType() != VendorArray::Type::kRecords)
        return false;
    const std::span<const std::uint8_t> record = info.GetRecord(0);
    if (record.size() < kPrecursorRecordSize)
        return false;
    // The bytes are joined lowest first, whatever the byte order or alignment of the machine: 2C
    // 01 00 00 gives 300.
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 4; ++k)
        bits |= std::uint32_t(record[kPrecursorScanOffset + k]) << (8 * k);
    out = std::int32_t(bits);
    return true;
}
} // namespace

std::unique_ptr<XcaliburRawReader>
MSDataParser_XcaliburRawThermo::CreateRawReader(const NFilePath& path)
{
    std::unique_ptr<XcaliburRawReader> reader = VendorComponents::CreateXcaliburRawReader();
    if (reader == nullptr)
        return nullptr;
    // A failed open becomes null, just like a missing component, so callers cannot tell the two
    // apart and Parse gives one message for both.
    try
    {
        reader->Open(path.GetString());
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
    return reader;
}

bool MSDataParser_XcaliburRawThermo::Parse(const NFilePath& inputPath,
                                           const ParsedTmpFileManager::Parameters& parameters)
{
    std::unique_ptr<XcaliburRawReader> reader = CreateRawReader(inputPath);
    if (reader == nullptr)
    {
        SetImportError(NStr("Error while initializing parser Xcalibur dll is missing or not "
                            "registred"));
        return false;
    }
    SetFileHeader(inputPath.GetString(), 1);
    if (!WriteFileHeader(false))
    {
        SetImportError(NString(NStr("Error while writing file "), inputPath.GetString()));
        CloseQuietly(*reader);
        return false;
    }
    SetImageHeader(0, DBL_MAX, -DBL_MAX, 0, DBL_MAX, -DBL_MAX);
    if (!WriteImageHeader(false))
    {
        SetImportError(NString(NStr("Error while writing file header "), inputPath.GetString()));
        CloseQuietly(*reader);
        return false;
    }
    // 0 means that no scan is being read; the error message then leaves the scan number out.
    long scan = 0;
    try
    {
        if (!ReadScans(*reader, parameters, scan))
        {
            CloseQuietly(*reader);
            return false;
        }
        // An error raised while closing belongs to no scan.
        scan = 0;
        reader->Close();
    }
    catch (const std::exception&)
    {
        // A reader error ends the file: what was read so far is not the whole file.
        long code = 0;
        try
        {
            reader->GetErrorCode(code);
        }
        catch (const std::exception&)
        {
        }
        SetImportError(Text(scan != 0 ? "Error in XCalibur library in scan " + std::to_string(scan)
                                      : std::string("Error in XCalibur library")));
        CloseQuietly(*reader);
        return false;
    }
    // The image header is written again last, when its scan count is complete and the reader has
    // closed without an error.
    return WriteImageHeader(true);
}

bool MSDataParser_XcaliburRawThermo::ReadScans(XcaliburRawReader& reader,
                                               const ParsedTmpFileManager::Parameters& parameters,
                                               long& scan)
{
    long controllerCount = 0;
    reader.GetNumberOfControllers(controllerCount);
    // Controllers are selected below by type and by their number within that type, counted from 1,
    // so the first pass only counts. Types 0, 1, 0 give two MS controllers, selected as 1 and 2.
    int msControllers = 0;
    for (long i = 0; i < controllerCount; ++i)
    {
        if (!ReportProgress(0))
        {
            SetImportError(NStr("Interrupt by user"));
            return false;
        }
        long type = -1;
        reader.GetControllerType(i, type);
        if (type == kMSController)
            ++msControllers;
    }
    ImageHeader& image = GetImageHeaderRecord();
    for (int controller = 1; controller <= msControllers; ++controller)
    {
        reader.SetCurrentController(kMSController, controller);
        long spectra = 0;
        long first = 0;
        long last = 0;
        reader.GetNumSpectra(spectra);
        reader.GetFirstSpectrumNumber(first);
        reader.GetLastSpectrumNumber(last);
        for (scan = first; scan <= last && scan >= first; ++scan)
        {
            // Scan numbers may span more than the spectrum count: with first 1 and 5 spectra, scan
            // 8 gives 7/5, which is clamped to 1. A count of 0 avoids the division.
            const double fraction = spectra > 0 ? double(scan - first) / double(spectra) : 0.0;
            if (!ReportProgress(std::clamp(fraction, 0.0, 1.0)))
            {
                SetImportError(Text("Interrupt by user in scan " + std::to_string(scan)));
                return false;
            }
            long order = 0;
            reader.GetMSOrderForScanNum(scan, order);
            // Scans of order 2 become precursors and store no points, scans of order 1 store their
            // points, and other orders are skipped.
            if (order == 2)
            {
                double retentionTime = 0;
                reader.RTFromScanNum(scan, retentionTime);
                VendorArray info;
                long records = 0;
                reader.GetPrecursorInfoFromScanNum(scan, info, records);
                double precursorMass = 0;
                reader.GetPrecursorMassForScanNum(scan, order, precursorMass);
                // Without a whole precursor record there is no parent scan to link to, so the scan
                // is left out. Scan 12 with parent 10 is labelled "12(ms 10)".
                std::int32_t parent = 0;
                if (FirstPrecursorScan(info, records, parent))
                    AddPrecursor(parent, int(scan), retentionTime, precursorMass,
                                 Text(std::to_string(scan) + "(ms " + std::to_string(parent) +
                                      ")"));
            }
            else if (order == 1)
            {
                double retentionTime = 0;
                reader.RTFromScanNum(scan, retentionTime);
                ++image.scanCount;
                SetScanHeader(int(scan), retentionTime, 0);
                if (!WriteScanHeader(false) || !ReadMassList(reader, scan, parameters) ||
                    !WriteScanHeader(true))
                    return false;
            }
            // Stepping past LONG_MAX would overflow, so the loop ends before the increment.
            if (scan == LONG_MAX)
                break;
        }
        // An error while selecting the next controller must not be blamed on the last scan of this
        // one.
        scan = 0;
    }
    return true;
}

bool MSDataParser_XcaliburRawThermo::ReadMassList(
    XcaliburRawReader& reader, long scan, const ParsedTmpFileManager::Parameters& parameters)
{
    long scanNumber = scan;
    double peakWidth = 0;
    VendorArray masses;
    VendorArray flags;
    long arraySize = 0;
    reader.GetMassListFromScanNum(scanNumber, NString(), 0, 0, 0, 0, peakWidth, masses, flags,
                                  arraySize);
    const VendorArray::Bound bound = masses.GetBound(1);
    // The last index of the second dimension, computed in 64 bits so that the sum cannot overflow:
    // lower 0 and count 500 give 499. Lower 0 and count 0 give -1, which is refused below.
    const std::int64_t upper = std::int64_t(bound.lower) + std::int64_t(bound.count) - 1;
    if (masses.GetType() != VendorArray::Type::kDoubles || masses.GetDimensionCount() < 2 ||
        bound.lower < 0 || upper < 0 || std::int64_t(bound.count) > INT_MAX)
    {
        SetImportError(Text("Bad data array in scan " + std::to_string(scan)));
        return false;
    }
    // Only the pairs that the array holds.
    const std::int64_t pairs =
        std::clamp(std::int64_t(arraySize), std::int64_t(0), masses.GetElementCount() / 2);
    // Masses and intensities alternate, so pair 3 lies at elements 6 and 7. A reported size of 10
    // with only 12 elements is cut to 6 pairs, which keeps both indexes inside the array.
    for (std::int64_t i = 0; i < pairs; ++i)
    {
        double mass = 0;
        double intensity = 0;
        (void)masses.GetDoubleAt(2 * i, mass);
        (void)masses.GetDoubleAt(2 * i + 1, intensity);
        if (!StorePoint(mass, intensity, parameters))
            return false;
    }
    return true;
}
