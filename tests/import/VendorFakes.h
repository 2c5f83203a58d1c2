/*
 * Answers the vendor readers' calls from plain structs filled by a test, and takes one file from
 * parse to built images so that the outcome can be checked. A test wraps a struct in a factory,
 * keeps the factories installed through a guard and calls RunPipeline meanwhile. The factories,
 * and the fakes except the Bruker spectrum, hold references to those structs, which must therefore
 * outlive them. Spectra can be fetched only after a successful open or, for raw files, after a
 * controller is selected. Calls out of turn and planted failures mostly end in AutomationError.
 */
#pragma once

#include "ImportFixtures.h"
#include "ImportRun.h"
#include "TempFolder.h"

#include "import/ImportFormats.h"
#include "import/ImportProgress.h"
#include "import/ParsedTmpFileManager.h"
#include "import/ReduceImageManager.h"
#include "import/VendorComponents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

/// Small stand-ins for the vendors' reader components, and one import of a file through the
/// pipeline as the import worker runs it.
namespace fakes
{
/// Installs the factories for the life of the guard, and none after.
struct Installed
{
    Installed(VendorComponents::VoyagerFactory voyager, VendorComponents::XcaliburFactory xcalibur,
              VendorComponents::BrukerFactory bruker)
    {
        VendorComponents::InstallVoyager(std::move(voyager));
        VendorComponents::InstallXcalibur(std::move(xcalibur));
        VendorComponents::InstallBruker(std::move(bruker));
    }
    // A copy would clear the factories when it is destroyed, while the first guard is still meant
    // to keep them installed.
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
    ~Installed()
    {
        // Empty factories replace whatever is installed, not what was there before the guard, so
        // guards must not be nested: the inner one's end would leave the outer one without
        // factories.
        VendorComponents::InstallVoyager({});
        VendorComponents::InstallXcalibur({});
        VendorComponents::InstallBruker({});
    }
};

// Makes a one-dimensional array. The second number of the dimension pair is the element count, so
// three values give {0, 3}.
inline VendorArray Column(const std::vector<double>& values)
{
    return VendorArray::Doubles({{0, std::uint32_t(values.size())}}, values);
}

/// One spectrum of a fake Bruker acquisition.
struct BrukerSpectrum
{
    double time = 0;
    long level = 1;
    fixtures::Points points;
    double precursorMass = 0;
    bool twoDimensional = false; // the values come as a two-dimensional array
    // These replace only the m/z values. The intensities still come from points, so a list of
    // another length makes the two arrays disagree.
    std::vector<double> masses = {};      // when set, given instead of the points' m/z
    bool failValues = false;              // the values call fails
};

// Read by reference at each call, so a change made during a run, for instance from onItem, is seen
// by the calls that follow.
struct BrukerAcquisition
{
    std::string folder; // the only folder that opens
    std::vector<BrukerSpectrum> spectra = {};
    std::function<void(long)> onItem = {}; // called as spectrum t is fetched
};

class FakeEdalSpectrum : public EdalSpectrum
{
public:
    // Copies the spectrum, so this object stays valid even if the acquisition's vector changes
    // later.
    explicit FakeEdalSpectrum(const BrukerSpectrum& spectrum) : m_spectrum(spectrum) {}
    void GetMassIntensityValues(long kind, VendorArray& masses, VendorArray& intensities) override
    {
        // Only kind 1 is answered; another kind fails just as failValues does, before either
        // output array is touched.
        if (kind != 1 || m_spectrum.failValues)
            throw AutomationError(-2147467259);
        std::vector<double> mz;
        std::vector<double> intensity;
        for (const auto& [m, i] : m_spectrum.points)
        {
            mz.push_back(m);
            intensity.push_back(i);
        }
        if (!m_spectrum.masses.empty())
            mz = m_spectrum.masses;
        // The second dimension has extent 1, so the element count and the order of values match
        // the flat form. Only the masses change shape; the intensities stay one-dimensional.
        if (m_spectrum.twoDimensional)
            masses = VendorArray::Doubles({{0, std::uint32_t(mz.size())}, {0, 1}}, mz);
        else
            masses = Column(mz);
        intensities = Column(intensity);
    }
    long GetMSLevel() override { return m_spectrum.level; }
    double GetRetentionTime() override { return m_spectrum.time; }
    void GetPrecursorInfo(VendorArray& info, VendorArray& unused) override
    {
        // One row of two values: the precursor mass comes first, followed by a fixed 2.0.
        info = VendorArray::Doubles({{0, 1}, {0, 2}}, {m_spectrum.precursorMass, 2.0});
        unused = VendorArray();
    }

private:
    BrukerSpectrum m_spectrum;
};

class FakeEdalCollection : public EdalSpectrumCollection
{
public:
    explicit FakeEdalCollection(const BrukerAcquisition& acquisition) : m_acquisition(acquisition)
    {
    }
    long GetCount() override { return long(m_acquisition.spectra.size()); }
    std::unique_ptr<EdalSpectrum> GetItem(long index) override
    {
        // Items count from 1. With three spectra, 1 to 3 are valid and 0 or 4 throws, and a
        // refused index does not reach onItem.
        if (index < 1 || index > GetCount())
            throw AutomationError(-2147024809);
        // Runs before the spectrum is copied, so the callback can still alter the one about to be
        // returned.
        if (m_acquisition.onItem)
            m_acquisition.onItem(index);
        return std::make_unique<FakeEdalSpectrum>(m_acquisition.spectra[std::size_t(index - 1)]);
    }

private:
    const BrukerAcquisition& m_acquisition;
};

class FakeEdalAnalysis : public EdalAnalysis
{
public:
    explicit FakeEdalAnalysis(const BrukerAcquisition& acquisition) : m_acquisition(acquisition)
    {
    }
    void Open(const NBaseString& folder) override
    {
        if (m_acquisition.folder != folder.GetText())
            throw AutomationError(-2147467259);
        // Reached only when the folder text matches exactly; after a refused open, GetSpectra
        // keeps throwing.
        m_open = true;
    }
    std::unique_ptr<EdalSpectrumCollection> GetSpectra() override
    {
        if (!m_open)
            throw AutomationError(-2147418113);
        return std::make_unique<FakeEdalCollection>(m_acquisition);
    }

private:
    const BrukerAcquisition& m_acquisition;
    bool m_open = false;
};

// Each call of the factory makes a new, unopened analysis over the same acquisition. The lambda
// captures a reference, so a temporary must not be passed.
inline VendorComponents::BrukerFactory Bruker(const BrukerAcquisition& acquisition)
{
    return [&acquisition] { return std::make_unique<FakeEdalAnalysis>(acquisition); };
}

/// One scan of a fake raw file.
struct ThermoScan
{
    long number = 0;
    long order = 1;
    double minutes = 0;
    fixtures::Points points = {};
    int precursorScan = -1; // the precursor record's scan number; none when negative
    double precursorMass = 0;
    std::function<void(VendorArray&, long&)> damage = {}; // alters the mass list answered
    bool fail = false;                                    // every call about the scan fails
};

// Scans belong to one controller, and a file may list several controllers of the same type;
// SetCurrentController tells them apart by their order in the list.
struct ThermoController
{
    long type = 0;
    std::vector<ThermoScan> scans = {};
};

struct RawFile
{
    std::string path; // the only file that opens
    std::vector<ThermoController> controllers;
};

class FakeRawReader : public XcaliburRawReader
{
public:
    explicit FakeRawReader(const RawFile& file) : m_file(file) {}
    void Open(const NBaseString& path) override
    {
        if (m_file.path != path.GetText())
            throw AutomationError(-2147467259);
    }
    void Close() override {}
    // The code is the same fixed value whatever call failed before.
    void GetErrorCode(long& code) override { code = 7; }
    void GetNumberOfControllers(long& count) override { count = long(m_file.controllers.size()); }
    void GetControllerType(long index, long& type) override
    {
        // The index counts from 0 over the controllers of all types, unlike the number given to
        // SetCurrentController, which counts from 1 within one type.
        type = m_file.controllers.at(std::size_t(index)).type;
    }
    void SetCurrentController(long type, long number) override
    {
        long seen = 0;
        // The count grows only on controllers of the wanted type. With types 0, 1, 0, asking for
        // type 0 and number 2 selects the third entry. If none fits, the earlier selection stays
        // and the call throws.
        for (const ThermoController& controller : m_file.controllers)
            if (controller.type == type && ++seen == number)
            {
                m_current = &controller;
                return;
            }
        throw AutomationError(-2147024809);
    }
    void GetNumSpectra(long& count) override { count = long(Current().scans.size()); }
    // First and last go by position in the list, not by smallest or largest number, so the
    // controller needs at least one scan and its scans should be listed in ascending order.
    void GetFirstSpectrumNumber(long& scan) override { scan = Current().scans.front().number; }
    void GetLastSpectrumNumber(long& scan) override { scan = Current().scans.back().number; }
    void RTFromScanNum(long scan, double& minutes) override { minutes = Scan(scan).minutes; }
    void GetMassListFromScanNum(long& scan, const NBaseString&, long, long, long, long,
                                double& peakWidth, VendorArray& massList, VendorArray& peakFlags,
                                long& arraySize) override
    {
        const ThermoScan& s = Scan(scan);
        std::vector<double> values;
        for (const auto& [m, i] : s.points)
        {
            values.push_back(m);
            values.push_back(i);
        }
        // The first index runs fastest, so each point's mass and intensity lie side by side: (100,
        // 5) and (200, 6) are stored as 100, 5, 200, 6.
        massList = VendorArray::Doubles({{0, 2}, {0, std::uint32_t(s.points.size())}}, values);
        peakFlags = VendorArray();
        peakWidth = 0;
        arraySize = long(s.points.size());
        // Comes last so that damage receives the finished list and count and can make them
        // disagree or replace the array.
        if (s.damage)
            s.damage(massList, arraySize);
    }
    void GetPrecursorInfoFromScanNum(long scan, VendorArray& info, long& recordCount) override
    {
        const ThermoScan& s = Scan(scan);
        // Zero still yields a record; only a negative scan number means none, and then the byte
        // vector is empty too.
        recordCount = s.precursorScan < 0 ? 0 : 1;
        // A record has 24 bytes, all zero but the last four, which hold the scan number with its
        // lowest byte first. Scan 258 gives 2, 1, 0, 0 at offsets 20 to 23.
        std::vector<std::uint8_t> bytes(recordCount * 24, 0);
        if (recordCount > 0)
            for (int k = 0; k < 4; ++k)
                bytes[20 + k] = std::uint8_t(std::uint32_t(s.precursorScan) >> (8 * k));
        info = VendorArray::Records(24, bytes, std::uint32_t(recordCount));
    }
    void GetMSOrderForScanNum(long scan, long& order) override { order = Scan(scan).order; }
    void GetPrecursorMassForScanNum(long scan, long, double& mass) override
    {
        // Taken from its own field, so a scan can have a precursor mass without a precursor
        // record, or the reverse.
        mass = Scan(scan).precursorMass;
    }

private:
    const ThermoController& Current() const
    {
        // Nothing is selected at construction, and Open selects nothing either, so every scan
        // query throws until SetCurrentController has succeeded.
        if (m_current == nullptr)
            throw AutomationError(-2147418113);
        return *m_current;
    }
    const ThermoScan& Scan(long number) const
    {
        // Looks scans up by their number rather than their position, so numbers may start anywhere
        // and have gaps. With duplicates the first one answers.
        for (const ThermoScan& scan : Current().scans)
            if (scan.number == number)
            {
                if (scan.fail)
                    throw AutomationError(-2147467259);
                return scan;
            }
        throw AutomationError(-2147024809);
    }

    const RawFile& m_file;
    const ThermoController* m_current = nullptr;
};

inline VendorComponents::XcaliburFactory Xcalibur(const RawFile& file)
{
    return [&file] { return std::make_unique<FakeRawReader>(file); };
}

/// One spectrum of a fake Voyager file.
struct VoyagerSpectrum
{
    std::string position; // "YPosAbs"; no text when empty
    fixtures::Points points = {};
    // Affects GetSpectrumData alone; the position can still be read.
    bool failData = false;
};

// Spectra have no number of their own: the fake numbers them from 1 in list order.
struct VoyagerFile
{
    std::string path; // the only file that opens
    std::vector<VoyagerSpectrum> spectra;
};

class FakeDataAccess : public BiospecDataAccess
{
public:
    explicit FakeDataAccess(const VoyagerFile& file) : m_file(file) {}
    long OpenFile(const NBaseString& path) override
    {
        if (m_file.path != path.GetText())
            throw AutomationError(-2147467259);
        m_open = true;
        return 1;
    }
    // Before a successful open the count is 0 rather than an error, while asking for a spectrum
    // then throws.
    long GetSpectrumCount() override { return m_open ? long(m_file.spectra.size()) : 0; }
    long GetSpectrumProperty(long spectrum, const NBaseString& name, NString& text) override
    {
        // The number is checked before the name, so a bad number throws even for a property that
        // is not known. A return of 0 leaves text as the caller had it.
        const VoyagerSpectrum& s = Spectrum(spectrum);
        if (std::string(name.GetText()) != "YPosAbs" || s.position.empty())
            return 0;
        text = s.position.c_str();
        return 1;
    }
    long GetSpectrumData(long spectrum, VendorArray& data) override
    {
        const VoyagerSpectrum& s = Spectrum(spectrum);
        if (s.failData)
            throw AutomationError(-2147467259);
        std::vector<double> values;
        for (const auto& point : s.points)
            values.push_back(point.first);
        // All masses come before all intensities, because the first index, the point, runs
        // fastest: (100, 5) and (200, 6) are stored as 100, 200, 5, 6. The raw file fake uses the
        // opposite layout.
        for (const auto& point : s.points)
            values.push_back(point.second);
        data = VendorArray::Doubles({{0, std::uint32_t(s.points.size())}, {0, 2}}, values);
        return long(s.points.size());
    }

private:
    const VoyagerSpectrum& Spectrum(long number) const
    {
        if (!m_open || number < 1 || number > long(m_file.spectra.size()))
            throw AutomationError(-2147024809);
        return m_file.spectra[std::size_t(number - 1)];
    }

    const VoyagerFile& m_file;
    bool m_open = false;
};

inline VendorComponents::VoyagerFactory Voyager(const VoyagerFile& file)
{
    return [&file] { return std::make_unique<FakeDataAccess>(file); };
}

/// One file through the pipeline's steps, as the import worker takes them.
struct PipelineRun
{
    bool done = false;
    std::string error;
    std::string warning;
    fixtures::TmpFile tmp;          // the parse file as the parser left it
    // Filled from the builder's list even when building reports failure, so entries here do not
    // prove that done is true.
    std::vector<std::string> built; // the MS image files written
    bool tmpLeft = false;           // the temporary file still exists after the run
    std::vector<DataParser::Precursor> precursors;
};

// Runs the steps in order, each only if the earlier ones succeeded, but cleans up and collects
// messages in every case. The before callback gets the initialised manager ahead of any file
// creation, and returning false ends the run there.
inline PipelineRun RunPipeline(int fileType, const std::string& input,
                               const std::string& destination,
                               const ParsedTmpFileManager::Parameters& parameters =
                                   ParsedTmpFileManager::Parameters(0.5),
                               ImportProgress* progress = nullptr,
                               const std::function<bool(ParsedTmpFileManager&)>& before = {})
{
    ParsedFileInformation information;
    information.m_inputPath = PathOf(input);
    const std::filesystem::path target(destination);
    // The destination is split for the import: "/out/run.ims" gives the folder "/out" and the name
    // "run.ims".
    information.m_destinationFolder = PathOf(target.parent_path().string());
    information.m_destinationName = NStr(target.filename().string().c_str());
    ParsedTmpFileManager manager;
    manager.Init(ImportFormats::GetTypeIndex(fileType), information, parameters);
    PipelineRun run;
    run.done = (!before || before(manager)) && manager.CreateDestinationFile() &&
               manager.CreateTmpFiles();
    const std::string tmpPath = manager.GetTmpPath().GetText();
    if (run.done)
    {
        (void)manager.PrepareParser(progress);
        // Success is judged by this result alone. The copy and the precursors below are gathered
        // even after a failed parse, so tests can look at what it left.
        run.done = manager.RunParser();
        // The parse may have stayed in memory: its copy gives the file's bytes.
        const std::string copy = tmpPath + ".copy";
        std::error_code copyError;
        if (manager.CopyTmpFile(PathOf(copy), copyError))
            run.tmp = fixtures::ReadTmpFile(copy);
        // The error code overload is used so that a copy that was not made does not throw here.
        std::filesystem::remove(copy, copyError);
        if (manager.GetParser() != nullptr)
            run.precursors = manager.GetParser()->GetPrecursors();
    }
    if (run.done)
    {
        manager.CreateImageBuilder(progress);
        run.done = manager.BuildImages();
        for (const ReduceImageManager::BuiltImage& image : manager.GetImageBuilder()->GetImages())
            run.built.push_back(image.path.GetText());
    }
    // Deletion stands first in the condition so that it also happens after a failed step; the
    // other way round, short-circuiting would skip it. A failed deletion makes the run fail.
    if (!tmpPath.empty())
        run.done = manager.DeleteTmpFiles() && run.done;
    run.tmpLeft = !tmpPath.empty() && std::filesystem::exists(tmpPath);
    run.error = manager.GetInformation().m_messages.GetImportError().GetText();
    run.warning = manager.GetInformation().m_messages.GetImportWarning().GetText();
    return run;
}

/// Stops the parse at the first report after the nth.
class StopAfter : public ImportProgress
{
public:
    explicit StopAfter(int reports) : m_left(reports) {}
    // The old value is compared, then lowered: with 2 the first two reports return true and the
    // third false. With 0 the first report already stops the parse.
    bool ReportProgress(double) override { return m_left-- > 0; }
    // Leaves the counter alone, so building images neither uses up reports nor gets stopped.
    bool ReportBuildProgress(double) override { return true; }

private:
    int m_left;
};
} // namespace fakes
