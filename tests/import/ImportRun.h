/*
 * Runs one reader in-process over a document given as text and gathers what a test can check.
 * RunImport writes the text to a folder of its own, lets the reader produce the parse file, and
 * decodes that file while the folder is still in scope, so the returned ImportRun needs no file on
 * disk. A StopAfterReports passed as progress cancels the reading part way.
 */
#pragma once

#include "ImportFixtures.h"
#include "TempFolder.h"

#include "base/NFilePath.h"
#include "import/DataParser.h"
#include "import/ImportFormats.h"
#include "import/ImportMessages.h"
#include "import/ImportProgress.h"

#include <string>
#include <vector>

/// One run of a reader over a document written into a fresh folder.
struct ImportRun
{
    bool done = false;
    std::string error;
    std::string warning;
    fixtures::TmpFile tmp;
    std::vector<DataParser::Precursor> precursors;
};

/// A user who asks to stop at the report after the first allowed ones; keeps every fraction.
struct StopAfterReports : ImportProgress
{
    explicit StopAfterReports(std::size_t allowed) : allowed(allowed) {}
    bool ReportProgress(double fraction) override
    {
        fractions.push_back(fraction);
        // The fraction is stored before the test, so with allowed = 2 the third report is kept as
        // well and is the first answered false.
        return fractions.size() <= allowed;
    }
    bool ReportBuildProgress(double) override { return true; }
    std::size_t allowed;
    std::vector<double> fractions;
};

inline NFilePath PathOf(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

inline ImportRun RunImport(const std::string& document, int fileType,
                           const ParsedTmpFileManager::Parameters& parameters =
                               ParsedTmpFileManager::Parameters(0.05),
                           ImportProgress* progress = nullptr)
{
    TempFolder folder;
    const std::string input = folder / "input.xml";
    const std::string tmp = folder / "parse.tmp";
    TempFolder::WriteBytes(input, document);
    std::unique_ptr<DataParser> parser = ImportFormats::CreateParser(fileType);
    ImportRun run;
    // Without a parser the run goes back as initialised: done false, both texts empty.
    if (parser == nullptr)
        return run;
    parser->SetProgress(progress);
    ImportMessages messages;
    run.done = parser->Run(PathOf(input), PathOf(tmp), parameters, messages);
    run.error = messages.GetImportError().GetText();
    run.warning = messages.GetImportWarning().GetText();
    run.tmp = fixtures::ReadTmpFile(tmp);
    run.precursors = parser->GetPrecursors();
    return run;
}
