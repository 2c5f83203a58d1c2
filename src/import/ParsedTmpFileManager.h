#pragma once

#include "base/NFilePath.h"
#include "import/MassAndScanInterface.h"
#include "import/ParsedFileInformation.h"

#include <memory>
#include <system_error>
#include <vector>

class DataParser;
class ImportProgress;
class ImportQuestions;
class NLCMSPreferences;
class PrecursorAnnotations;
class ReduceImageManager;
class TmpFileInMemory;

/// One file of an import: its status record, its temporary parse file, its format and windows,
/// and the parser made for it. The steps of a run answer false on failure, with the cause in the
/// record's error text.
class ParsedTmpFileManager
{
public:
    /// The options of one parse: the mass step and the mass, time and scan windows.
    class Parameters : public MassAndScanInterface
    {
    public:
        /// The windows disabled with zero bounds.
        explicit Parameters(double massStep);
        /// The import mass step of preferences, the windows disabled.
        explicit Parameters(const NLCMSPreferences& preferences);
        Parameters(const Parameters& other) = default;
        Parameters& operator=(const Parameters& other) = default;

        [[nodiscard]] double GetMinMass() const override { return m_minMass; }
        [[nodiscard]] double GetMaxMass() const override { return m_maxMass; }
        [[nodiscard]] double GetMinTime() const override { return m_minTime; }
        [[nodiscard]] double GetMaxTime() const override { return m_maxTime; }
        [[nodiscard]] double GetMinScan() const override { return m_minScan; }
        [[nodiscard]] double GetMaxScan() const override { return m_maxScan; }
        void SetMinMass(double value) override { m_minMass = value; }
        void SetMaxMass(double value) override { m_maxMass = value; }
        void SetMinTime(double value) override { m_minTime = value; }
        void SetMaxTime(double value) override { m_maxTime = value; }
        void SetMinScan(double value) override { m_minScan = value; }
        void SetMaxScan(double value) override { m_maxScan = value; }

        /// True without a mass window, else when mass lies in it within 0.0001.
        [[nodiscard]] bool AcceptsMass(double mass) const;
        /// False when an enabled time or scan window refuses the value (within 0.0001).
        [[nodiscard]] bool AcceptsScan(double retentionTime, double scanNumber) const;

        double m_massStep;
        bool m_massWindow = false;
        double m_minMass = 0;
        double m_maxMass = 0;
        bool m_timeWindow = false;
        double m_minTime = 0;
        double m_maxTime = 0;
        bool m_scanWindow = false;
        double m_minScan = 0;
        double m_maxScan = 0;
    };

    /// Most bytes of a temporary parse file kept in memory instead of the file.
    static constexpr std::size_t kInMemoryBudget = std::size_t(128) << 20;

    ParsedTmpFileManager();
    ParsedTmpFileManager(const ParsedTmpFileManager&) = delete;
    ParsedTmpFileManager& operator=(const ParsedTmpFileManager&) = delete;
    ~ParsedTmpFileManager();

    /// A reset copy of information (paths kept, status 3) and a copy of parameters.
    void Init(int typeIndex, const ParsedFileInformation& information,
              const Parameters& parameters);

    /// A parser of the import type's format, once; false when one exists already or the type
    /// has none yet.
    bool CreateParser();
    /// Takes parser as the file's reader instead of the import type's (a reader made elsewhere).
    void SetParser(std::unique_ptr<DataParser> parser);
    /// CreateParser, then progress (may be null) receives the parser's reports, whether it was
    /// made now or before; answers CreateParser's answer.
    bool PrepareParser(ImportProgress* progress);
    /// On the user-interface thread, before the file's run: makes the parser and asks what it
    /// must know from the user (the images of a Voyager file). False, with the cause in the
    /// record's error, when the user gave no answer: the file is not to run.
    bool AskBeforeRun(ImportQuestions& questions);
    /// Every MS image file the run will write, as far as it is known before the run: the
    /// numbered files when the parser announced several images, else the destination path. Each
    /// is the user's to confirm when it exists already.
    void GetDestinationPaths(std::vector<NFilePath>& out) const;
    /// The image builder, once; progress (may be null, not owned) receives its reports.
    void CreateImageBuilder(ImportProgress* progress);
    /// The LC-MS preferences whose import mass step each run takes (null: the parameters keep
    /// theirs); not owned.
    void SetPreferences(const NLCMSPreferences* preferences) { m_preferences = preferences; }

    /// Checks that each missing destination file can be made (made and deleted at once).
    bool CreateDestinationFile();
    /// A fresh temporary parse file.
    bool CreateTmpFiles();
    /// Parses the input into the temporary parse file, at the mass step of the preferences. The
    /// file's bytes stay in memory while they fit kInMemoryBudget; the file is written only
    /// beyond it.
    bool RunParser();
    /// Copies the temporary parse file, wherever its bytes are, to path; false, with the cause
    /// in error, when the copy fails.
    bool CopyTmpFile(const NFilePath& path, std::error_code& error);
    /// Builds the MS image files of the temporary parse file.
    bool BuildImages();
    bool DeleteTmpFiles();

    [[nodiscard]] ParsedFileInformation& GetInformation() { return m_information; }
    [[nodiscard]] const NFilePath& GetTmpPath() const { return m_tmpPath; }
    [[nodiscard]] int GetTypeIndex() const { return m_typeIndex; }
    [[nodiscard]] Parameters& GetParameters() { return m_parameters; }
    [[nodiscard]] DataParser* GetParser() const { return m_parser.get(); }
    [[nodiscard]] ReduceImageManager* GetImageBuilder() const { return m_builder.get(); }
    /// Gives target the precursor positions of every image built; on the user-interface thread.
    void HandOverPrecursors(PrecursorAnnotations& target) const;
    /// The destination folder joined with the file name.
    void GetDestinationPath(NFilePath& out) const;
    /// Where image imageNumber (from 0) of imageCount is saved: the destination path itself for
    /// one image; for several, the destination name without its extension, "-", the image's
    /// number from 1 on at least two digits, and ".ims" (run.ims gives run-01.ims ...).
    void GetImageFilePath(int imageNumber, int imageCount, NFilePath& out) const;
    /// The same for the destination of information.
    static void GetImageFilePath(const ParsedFileInformation& information, int imageNumber,
                                 int imageCount, NFilePath& out);

private:
    ParsedFileInformation m_information;
    NFilePath m_tmpPath;
    int m_typeIndex = -1;
    Parameters m_parameters{0.0};
    std::unique_ptr<DataParser> m_parser;
    std::unique_ptr<ReduceImageManager> m_builder;
    std::unique_ptr<TmpFileInMemory> m_memory; // the temporary file's bytes while they fit
    const NLCMSPreferences* m_preferences = nullptr; // not owned
};
