#pragma once

#include "base/NFilePath.h"
#include "base/NString.h"
#include "import/ImportMessages.h"

#include <memory>
#include <vector>

class GelID;

/// The status of one imported file, as a row of the import list shows it.
class ParsedFileInformation
{
public:
    enum Status
    {
        kError = 0,
        kFinished = 1,
        kFinishedWithWarning = 2,
        kNotParsed = 3,
        kComputing = 4
    };

    ParsedFileInformation();
    ParsedFileInformation(const ParsedFileInformation&) = delete;
    ParsedFileInformation& operator=(const ParsedFileInformation&) = delete;
    ~ParsedFileInformation();

    /// Status 3, message "-", counters 0, serial -1, no MS-Run; the messages emptied.
    void Reset();
    /// Paths, file name and serial number always; with full also status, message, counters,
    /// messages and a copy of the MS-Run identity, else the rest is reset.
    void Copy(const ParsedFileInformation& other, bool full);
    /// phase 0 the parse, 1 the image building.
    void SetProgress(int percent, int phase);

    NFilePath m_inputPath;
    NFilePath m_destinationFolder;
    NString m_destinationName;
    int m_status = kNotParsed;
    NString m_message;
    int m_elapsedSeconds = 0;
    int m_imageCount = 0;
    int m_parseProgress = 0;
    int m_buildProgress = 0;
    std::unique_ptr<GelID> m_gelId;
    int m_serial = -1;
    /// The MS image files the last run wrote, one per image built (numbered for several), for
    /// the finished step to register and open each.
    std::vector<NFilePath> m_resultPaths;
    /// The error and warning of the file's last run.
    ImportMessages m_messages;
};
