/*
 * Reads a Bruker analysis through the EDAL library and stores its MS1 spectra as the scans of one
 * image, and its MS/MS spectra as precursors attached to the MS1 scan before them. Parse begins
 * the image, has ReadSpectra walk the spectra in recorded order, and writes the image header only
 * after a complete walk. That order matters, because a running MS1 counter gives both the scan
 * numbers and the parent of each precursor. Exceptions derived from std::exception end in Parse as
 * an import error, and in OpenAnalysis as a null result.
 */
#include "import/MSDataParser_BrukerYepAndBaf.h"

#include "import/VendorComponents.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace
{
/// The values of kind 1: m/z and intensities.
constexpr long kMassIntensityKind = 1;

// The library is given the folder that holds the data file, not the file itself.
NFilePath FolderOf(const NFilePath& path)
{
    NFilePath folder;
    path.GetFolder(folder);
    return folder;
}

bool IsOneDimensional(const VendorArray& array)
{
    return array.GetType() == VendorArray::Type::kDoubles && array.GetDimensionCount() == 1;
}

NString Text(const std::string& text)
{
    return NString(text.c_str());
}
} // namespace

// Null stands both for a library that cannot be created and for an analysis that does not open;
// Parse creates its own analysis and reports the two with different messages.
std::unique_ptr<EdalAnalysis> MSDataParser_BrukerYepAndBaf::OpenAnalysis(const NFilePath& path)
{
    std::unique_ptr<EdalAnalysis> analysis = VendorComponents::CreateBrukerAnalysis();
    if (analysis == nullptr)
        return nullptr;
    try
    {
        analysis->Open(FolderOf(path).GetString());
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
    return analysis;
}

bool MSDataParser_BrukerYepAndBaf::Parse(const NFilePath& inputPath,
                                         const ParsedTmpFileManager::Parameters& parameters)
{
    if (!BeginSingleImage(inputPath))
        return false;
    std::unique_ptr<EdalAnalysis> analysis = VendorComponents::CreateBrukerAnalysis();
    if (analysis == nullptr)
    {
        SetImportError(NStr("CreateInstance failed for EDAL lib"));
        return false;
    }
    bool done = false;
    try
    {
        done = ReadSpectra(*analysis, FolderOf(inputPath), parameters);
    }
    catch (const std::exception&)
    {
        SetImportError(NStr("Error in EDAL lib"));
        return false;
    }
    // A false from ReadSpectra skips the final header; the image's scan count is complete only
    // after a full walk.
    return done && WriteImageHeader(true);
}

bool MSDataParser_BrukerYepAndBaf::ReadSpectra(EdalAnalysis& analysis, const NFilePath& folder,
                                               const ParsedTmpFileManager::Parameters& parameters)
{
    analysis.Open(folder.GetString());
    std::unique_ptr<EdalSpectrumCollection> spectra = analysis.GetSpectra();
    if (spectra == nullptr)
        throw AutomationError(-1);
    const long count = spectra->GetCount();
    // Number of MS1 spectra passed so far, including those outside the windows, so it can run
    // ahead of image.scanCount. If the windows reject the first two, the first stored scan gets
    // number 2 while image.scanCount becomes 1.
    int scanCounter = 0;
    // The MS/MS spectra recorded under each MS1 scan counted, behind those before the first.
    std::vector<int> msmsUnderScan(1, 0);
    ImageHeader& image = GetImageHeaderRecord();
    // The collection is indexed from 1, so the last spectrum is count itself and reports a
    // fraction of 1.
    for (long t = 1; t <= count; ++t)
    {
        if (!ReportProgress(double(t) / double(count)))
        {
            SetImportError(Text("Interrupt by user in spectrum " + std::to_string(t)));
            return false;
        }
        std::unique_ptr<EdalSpectrum> spectrum = spectra->GetItem(t);
        if (spectrum == nullptr)
            throw AutomationError(-1);
        const double retentionTime = spectrum->GetRetentionTime();
        const long level = spectrum->GetMSLevel();
        if (level == 1)
        {
            // The window sees the MS1 ordinal, which advances for rejected spectra too.
            if (!parameters.AcceptsScan(retentionTime, scanCounter + 1))
            {
                // The counter and the vector grow together, here and for stored scans:
                // msmsUnderScan keeps one element more than scanCounter, which the MS/MS branch
                // needs for its index.
                ++scanCounter;
                msmsUnderScan.push_back(0);
                continue;
            }
            VendorArray masses;
            VendorArray intensities;
            spectrum->GetMassIntensityValues(kMassIntensityKind, masses, intensities);
            if (!IsOneDimensional(masses) || !IsOneDimensional(intensities))
                continue;
            ++image.scanCount;
            // The scan takes the counter's value before the increment, so scan numbers start at 0.
            SetScanHeader(scanCounter, retentionTime, 0);
            ++scanCounter;
            msmsUnderScan.push_back(0);
            if (!WriteScanHeader(false))
                return false;
            // Only the points both arrays hold.
            const std::int64_t points =
                std::min(masses.GetElementCount(), intensities.GetElementCount());
            for (std::int64_t i = 0; i < points; ++i)
            {
                double mass = 0;
                double intensity = 0;
                (void)masses.GetDoubleAt(i, mass);
                (void)intensities.GetDoubleAt(i, intensity);
                if (!StorePoint(mass, intensity, parameters))
                    return false;
            }
            if (!WriteScanHeader(true))
                return false;
        }
        else if (level == 2)
        {
            VendorArray info;
            VendorArray unused;
            spectrum->GetPrecursorInfo(info, unused);
            if (info.GetType() != VendorArray::Type::kDoubles || info.GetDimensionCount() != 2)
                continue;
            double precursorMass = 0;
            // An unreadable precursor mass becomes 0 and still has to pass the mass window below.
            if (!info.GetDoubleAt(0, precursorMass))
                precursorMass = 0;
            // The latest MS1 spectrum, or -1 when none has come yet. After three MS1 spectra
            // scanCounter is 3 and the parent is 2.
            const int parent = scanCounter - 1;
            // The parent's MS1 ordinal, as its own spectrum was tested.
            if (!parameters.AcceptsScan(retentionTime, parent + 1) ||
                !parameters.AcceptsMass(precursorMass))
                continue;
            VendorArray masses;
            VendorArray intensities;
            // These values are not stored; they only show whether the spectrum has content. One
            // with fewer than 2 intensities is passed over and takes no number under its parent.
            spectrum->GetMassIntensityValues(kMassIntensityKind, masses, intensities);
            if (!IsOneDimensional(masses) || !IsOneDimensional(intensities) ||
                intensities.GetElementCount() < 2)
                continue;
            // The shift by one gives parent -1 the element 0. For parent 2 the element is 3, and
            // its first MS/MS spectrum gets k = 1 and the label "1 (2)".
            const int k = ++msmsUnderScan[std::size_t(parent + 1)];
            AddPrecursor(parent, k, retentionTime, precursorMass,
                         Text(std::to_string(k) + " (" + std::to_string(parent) + ")"));
        }
        else
        {
            // Any level other than 1 or 2 fails the whole parse, unlike unusable arrays, which
            // cost only their own spectrum.
            SetImportError(Text("Unknown MS level " + std::to_string(level) + " in spectrum " +
                                std::to_string(t)));
            return false;
        }
    }
    return true;
}
