/*
 * Takes one input file through its import. Init loads the record and options, AskBeforeRun or
 * PrepareParser makes the parser, CreateTmpFiles sets m_tmpPath and empties m_memory, RunParser
 * fills them, BuildImages reads them back, and DeleteTmpFiles ends the run. The parser and the
 * builder are lent the same TmpFileInMemory and path, so the bytes can pass between them in either
 * place. BuildImages also needs the parser that ran, for its precursors, and CreateImageBuilder
 * called before it.
 */
#include "import/ParsedTmpFileManager.h"

#include "base/NException.h"
#include "base/NFile.h"
#include "base/SystemHelpers.h"
#include "import/DataParser.h"
#include "import/ImportFormats.h"
#include "import/ReduceImageManager.h"
#include "import/TmpFileInMemory.h"
#include "prefs/NLCMSPreferences.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <sys/stat.h>

namespace
{
constexpr double kTolerance = 0.0001;

bool InWindow(double value, double minimum, double maximum)
{
    // Strict comparisons with the tolerance on both sides: a window from 500 to 600 takes
    // 499.99995 and refuses 499.9998.
    return value - minimum > -kTolerance && value - maximum < kTolerance;
}

/// Refuses an input that is a pipe, a device or a socket before any reader opens it: opening
/// one could wait for a writer, and reading it might never end.
bool RefuseSpecialInput(ParsedFileInformation& information)
{
    // The struct keyword is needed because a function is also called stat.
    struct stat status
    {
    };
    const NFilePath& path = information.m_inputPath;
    // A failed stat, as for a missing file, and a directory are not refused here; a link is judged
    // by what it points to.
    if (stat(path.GetText(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))
        return false;
    NString name;
    path.GetNameOf(name);
    information.m_messages.SetImportError(
        NString(NStr("The file '"), name, NStr("' is not a regular file.")));
    return true;
}
} // namespace

ParsedTmpFileManager::Parameters::Parameters(double massStep) : m_massStep(massStep)
{
}

ParsedTmpFileManager::Parameters::Parameters(const NLCMSPreferences& preferences)
    : m_massStep(preferences.importMassStep)
{
}

bool ParsedTmpFileManager::Parameters::AcceptsMass(double mass) const
{
    return !m_massWindow || InWindow(mass, m_minMass, m_maxMass);
}

bool ParsedTmpFileManager::Parameters::AcceptsScan(double retentionTime, double scanNumber) const
{
    if (m_timeWindow && !InWindow(retentionTime, m_minTime, m_maxTime))
        return false;
    if (m_scanWindow && !InWindow(scanNumber, m_minScan, m_maxScan))
        return false;
    return true;
}

ParsedTmpFileManager::ParsedTmpFileManager()
    : m_memory(std::make_unique<TmpFileInMemory>(kInMemoryBudget))
{
}

ParsedTmpFileManager::~ParsedTmpFileManager() = default;

void ParsedTmpFileManager::Init(int typeIndex, const ParsedFileInformation& information,
                                const Parameters& parameters)
{
    m_typeIndex = typeIndex;
    m_information.Copy(information, false);
    m_parameters = parameters;
    // A parser or builder left from the file before would be kept by CreateParser and
    // CreateImageBuilder, which make one only when there is none.
    m_parser.reset();
    m_builder.reset();
}

bool ParsedTmpFileManager::CreateParser()
{
    if (m_parser != nullptr)
        return false;
    m_parser = ImportFormats::CreateParser(ImportFormats::GetFileType(m_typeIndex));
    return m_parser != nullptr;
}

void ParsedTmpFileManager::SetParser(std::unique_ptr<DataParser> parser)
{
    // A parser set here makes CreateParser leave it alone; Init drops it, so it must be set after
    // Init.
    m_parser = std::move(parser);
}

bool ParsedTmpFileManager::PrepareParser(ImportProgress* progress)
{
    const bool created = CreateParser();
    if (m_parser != nullptr)
        m_parser->SetProgress(progress);
    return created;
}

bool ParsedTmpFileManager::AskBeforeRun(ImportQuestions& questions)
{
    if (RefuseSpecialInput(m_information))
        return false;
    (void)CreateParser();
    // Without a parser the run itself says so.
    return m_parser == nullptr ||
           m_parser->AskBeforeParse(m_information.m_inputPath, questions,
                                    m_information.m_messages);
}

void ParsedTmpFileManager::GetDestinationPaths(std::vector<NFilePath>& out) const
{
    out.clear();
    const int count = m_parser != nullptr ? m_parser->GetPlannedImageCount() : 0;
    // At least one path is given: a count of 0 or 1 yields the plain destination, 3 yields three
    // numbered files.
    for (int n = 0; n < std::max(count, 1); ++n)
    {
        NFilePath path;
        GetImageFilePath(n, count, path);
        out.push_back(path);
    }
}

void ParsedTmpFileManager::CreateImageBuilder(ImportProgress* progress)
{
    // An existing builder keeps the progress it was made with; unlike PrepareParser, a later call
    // does not change it.
    if (m_builder == nullptr)
        m_builder = std::make_unique<ReduceImageManager>(progress);
}

void ParsedTmpFileManager::GetDestinationPath(NFilePath& out) const
{
    out.Set(m_information.m_destinationFolder, m_information.m_destinationName);
}

void ParsedTmpFileManager::GetImageFilePath(int imageNumber, int imageCount,
                                            NFilePath& out) const
{
    GetImageFilePath(m_information, imageNumber, imageCount, out);
}

void ParsedTmpFileManager::GetImageFilePath(const ParsedFileInformation& information,
                                            int imageNumber, int imageCount, NFilePath& out)
{
    NFilePath destination;
    destination.Set(information.m_destinationFolder, information.m_destinationName);
    if (imageCount < 2)
    {
        out = destination;
        return;
    }
    NFilePath folder;
    NString name;
    NString extension;
    destination.Split(folder, name, extension);
    char suffix[32];
    // The number counts from 1, and the old extension is dropped in favour of .ims. Two digits are
    // a minimum, so image 100 gets "-100.ims".
    std::snprintf(suffix, sizeof suffix, "-%02d.ims", imageNumber + 1);
    out.Set(folder, NString(name, NStr(suffix)));
}

bool ParsedTmpFileManager::CreateDestinationFile()
{
    std::vector<NFilePath> destinations;
    GetDestinationPaths(destinations);
    bool done = true;
    for (const NFilePath& destination : destinations)
    {
        NFile file(destination);
        try
        {
            // An existing file is left untouched, and so is not tested for writing.
            if (!file.Exists())
            {
                done = file.OpenWrite(false);
                if (done)
                    NFile::Delete(destination);
            }
        }
        catch (const NException&)
        {
            done = false;
        }
        if (!done)
            break;
    }
    if (!done)
        m_information.m_messages.SetImportError(NStr("Unable to create destination file"));
    return done;
}

bool ParsedTmpFileManager::CreateTmpFiles()
{
    NFilePath path;
    if (!CreateTmpFile(NStr("ims"), NStr("tmp"), path))
    {
        m_information.m_messages.SetImportError(NStr("Error while creating parse tmp files."));
        return false;
    }
    m_tmpPath = path;
    // Bytes left from an earlier parse would make CopyTmpFile take memory for the source instead
    // of the new file.
    m_memory->Clear();
    return true;
}

bool ParsedTmpFileManager::RunParser()
{
    if (m_parser == nullptr)
    {
        m_information.m_messages.SetImportError(NStr("Parser is empty."));
        return false;
    }
    if (RefuseSpecialInput(m_information))
        return false;
    // Read at each run, so a preference changed after Init counts. It is stored in m_parameters so
    // that BuildImages uses the step of the parse.
    if (m_preferences != nullptr)
        m_parameters.m_massStep = m_preferences->importMassStep;
    m_parser->SetMemory(m_memory.get());
    return m_parser->Run(m_information.m_inputPath, m_tmpPath, m_parameters,
                         m_information.m_messages);
}

bool ParsedTmpFileManager::BuildImages()
{
    if (m_parser == nullptr)
    {
        m_information.m_messages.SetImportError(NStr("Parser is empty."));
        return false;
    }
    if (m_builder == nullptr)
    {
        m_information.m_messages.SetImportError(NStr("ReduceImageManager is empty."));
        return false;
    }
    // The answer is ignored, and the units stay 0 unless GetAxisUnits sets them.
    int massUnit = 0;
    int scanUnit = 0;
    (void)ImportFormats::GetAxisUnits(ImportFormats::GetFileType(m_typeIndex), massUnit,
                                      scanUnit);
    m_builder->SetMemory(m_memory.get());
    // Only running out of memory becomes an error text here; other exceptions go on to the caller.
    try
    {
        return m_builder->BuildImages(m_information, m_tmpPath, m_parameters.m_massStep,
                                      massUnit, scanUnit, m_parser->GetPrecursors());
    }
    catch (const std::bad_alloc&)
    {
        NString name;
        m_information.m_inputPath.GetNameOf(name);
        m_information.m_messages.SetImportError(
            NString(NStr("Not enough memory to build the MS image of '"), name, NStr("'")));
        return false;
    }
}

void ParsedTmpFileManager::HandOverPrecursors(PrecursorAnnotations& target) const
{
    if (m_builder == nullptr)
        return;
    for (const ReduceImageManager::BuiltImage& image : m_builder->GetImages())
        if (!image.precursors.empty())
            target.CreatePrecursorAnnotations(image.path, image.precursors);
}

bool ParsedTmpFileManager::CopyTmpFile(const NFilePath& path, std::error_code& error)
{
    error.clear();
    // Size 0 means the parse file on disk holds the bytes.
    if (m_memory->GetSize() == 0)
        return std::filesystem::copy_file(m_tmpPath.GetText(), path.GetText(),
                                          std::filesystem::copy_options::overwrite_existing,
                                          error) &&
               !error;
    // Cleared so that a stale value is not reported as the cause; a failure that sets no errno is
    // given as EIO.
    errno = 0;
    std::FILE* file = std::fopen(path.GetText(), "wb");
    std::vector<std::uint8_t> buffer(std::size_t(1) << 20);
    bool written = file != nullptr;
    for (std::int64_t position = 0; written && position < m_memory->GetSize();)
    {
        const std::size_t count = m_memory->Read(position, buffer);
        // A read that gives nothing before the end would never finish.
        written = count != 0 && std::fwrite(buffer.data(), 1, count, file) == count;
        position += std::int64_t(count);
    }
    written = written && !std::ferror(file);
    // The order matters: a null file is never passed to fclose, and fclose runs even after a
    // failed write, so an opened file is closed either way. Its result counts because buffered
    // bytes may fail only then.
    if (file == nullptr || std::fclose(file) != 0 || !written)
    {
        error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
        return false;
    }
    return true;
}

bool ParsedTmpFileManager::DeleteTmpFiles()
{
    m_memory->Clear();
    bool done = false;
    try
    {
        // No path means nothing to delete, so a second call succeeds. An exception leaves done
        // false.
        done = m_tmpPath.IsEmpty() || NFile::Delete(m_tmpPath);
    }
    catch (const NException&)
    {
    }
    if (!done)
    {
        m_information.m_messages.SetImportError(NStr("Error while deleting parse tmp files."));
        return false;
    }
    // Forgotten only after the deletion, so that a failed one can be tried again.
    m_tmpPath = NFilePath();
    return true;
}
