#include "base/NFile.h"
#include "base/NFilePath.h"
#include "base/QTmpManager.h"
#include "base/SystemReason.h"
#include "import/ImportFormats.h"
#include "import/ImportQuestions.h"
#include "import/ParsedFileInformation.h"
#include "import/ParsedTmpFileManager.h"
#include "import/ReduceImageManager.h"
#include "prefs/NLCMSPreferences.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

// spexia3-import [--mass-step S] [--keep-parse-file PATH] INPUT OUTPUT.ims
//
// Imports one MS data file as the import window does, without windows and without touching the
// preference files: prints the size of each MS image file written, or the first error and exits
// with 1.

namespace
{
struct Options
{
    std::optional<double> massStep; // the preferences' default when not given
    std::string keepParseFile;
    std::string input;
    std::string output;
};

int Usage()
{
    std::fprintf(stderr, "usage: spexia3-import [--mass-step S] [--keep-parse-file PATH] "
                         "INPUT OUTPUT.ims\n");
    return 2;
}

bool ReadOptions(int argc, char** argv, Options& options)
{
    int positional = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--mass-step" && i + 1 < argc)
        {
            char* end = nullptr;
            const double step = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != 0 || !std::isfinite(step))
                return false;
            options.massStep = step;
        }
        else if (argument == "--keep-parse-file" && i + 1 < argc)
            options.keepParseFile = argv[++i];
        else if (argument.starts_with("--"))
            return false;
        else if (positional == 0)
        {
            options.input = argument;
            ++positional;
        }
        else if (positional == 1)
        {
            options.output = argument;
            ++positional;
        }
        else
            return false;
    }
    return positional == 2;
}

NFilePath PathOf(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// With nobody to ask: every image a file proposes, each into its own MS image file.
class TakeProposal : public ImportQuestions
{
public:
    bool AskImageRange(const NFilePath&, int&, int&, bool& summary) override
    {
        summary = false;
        return true;
    }
};

/// The steps of the import worker for one file; false with the cause in the record's error.
bool Import(ParsedTmpFileManager& manager, const Options& options)
{
    TakeProposal questions;
    if (!manager.AskBeforeRun(questions) || !manager.CreateDestinationFile() ||
        !manager.CreateTmpFiles())
        return false;
    const auto start = std::chrono::steady_clock::now();
    (void)manager.PrepareParser(nullptr);
    bool done = manager.RunParser();
    const double parseSeconds = SecondsSince(start);
    if (done && !options.keepParseFile.empty())
    {
        std::error_code error;
        if (!manager.CopyTmpFile(PathOf(options.keepParseFile), error))
        {
            manager.GetInformation().m_messages.SetImportError(
                NString(NStr("Cannot keep the parse file as "), NStr(options.keepParseFile.c_str()),
                        NStr(": "), SystemReason(error.value())));
            done = false;
        }
    }
    const auto building = std::chrono::steady_clock::now();
    if (done)
    {
        manager.CreateImageBuilder(nullptr);
        done = manager.BuildImages();
    }
    const double buildSeconds = SecondsSince(building);
    // The temporary file goes in every outcome.
    done = manager.DeleteTmpFiles() && done;
    if (!done)
        return false;
    for (const ReduceImageManager::BuiltImage& image : manager.GetImageBuilder()->GetImages())
    {
        std::printf("%s: %d x %d, %lld bytes\n", image.path.GetText(), image.width, image.height,
                    static_cast<long long>(NFile::GetSize(image.path)));
        // The console import makes no annotations: the import window does.
        if (!image.precursors.empty())
            std::printf("%s: %zu MS/MS precursors, no annotations made\n", image.path.GetText(),
                        image.precursors.size());
    }
    std::printf("parse %.3f s, image building %.3f s\n", parseSeconds, buildSeconds);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // Killed imports leave their temporary folders behind.
    QTmpManager::RemoveStaleFolders();
    Options options;
    if (!ReadOptions(argc, argv, options))
        return Usage();
    const NFilePath input = PathOf(options.input);
    try
    {
        const int fileType = DetectMSDataFileType(input);
        if (fileType == ImportFormats::kNoFormat)
        {
            if (const NString problem = DescribeUnreadableInput(input); !problem.IsEmpty())
            {
                std::fprintf(stderr, "%s: %s\n", options.input.c_str(), problem.GetText());
                return 1;
            }
            // What the file is when that is known: mzML, or a vendor format whose reader is
            // missing.
            const NString kind = DescribeUnrecognisedFormat(input);
            std::fprintf(stderr, "%s: no MS data format recognised%s%s\n", options.input.c_str(),
                         kind.IsEmpty() ? "" : ": ", kind.GetText());
            return 1;
        }
        NLCMSPreferences preferences;
        if (options.massStep.has_value())
            preferences.importMassStep = float(*options.massStep);

        ParsedFileInformation information;
        information.m_inputPath = input;
        const std::filesystem::path output = std::filesystem::absolute(options.output);
        information.m_destinationFolder = PathOf(output.parent_path().string());
        information.m_destinationName = NStr(output.filename().string().c_str());
        ParsedTmpFileManager manager;
        manager.Init(ImportFormats::GetTypeIndex(fileType), information,
                     ParsedTmpFileManager::Parameters(preferences));
        manager.SetPreferences(&preferences);
        const bool done = Import(manager, options);
        const ImportMessages& messages = manager.GetInformation().m_messages;
        if (!done)
        {
            // The reading layer's messages end with a line break already.
            std::string text = messages.GetImportError().GetText();
            if (!text.ends_with('\n'))
                text += '\n';
            std::fprintf(stderr, "%s: %s", options.input.c_str(), text.c_str());
            return 1;
        }
        if (!messages.GetImportWarning().IsEmpty())
            std::fprintf(stderr, "%s: warning: %s\n", options.input.c_str(),
                         messages.GetImportWarning().GetText());
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf(stderr, "%s: not enough memory for this import\n", options.input.c_str());
        return 1;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "%s: %s\n", options.input.c_str(), error.what());
        return 1;
    }
    return 0;
}
