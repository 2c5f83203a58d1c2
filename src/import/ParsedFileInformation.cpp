/*
 * Fills, clears and copies the record of one import. Reset restores the starting values of the
 * run's results and leaves paths and file name alone, which lets Copy use it for a partial copy.
 */
#include "import/ParsedFileInformation.h"

#include "msrun/GelID.h"

ParsedFileInformation::ParsedFileInformation()
{
    Reset();
}

// Defined here because unique_ptr needs the complete GelID to delete it.
ParsedFileInformation::~ParsedFileInformation() = default;

void ParsedFileInformation::Reset()
{
    m_status = kNotParsed;
    m_message = "-";
    m_elapsedSeconds = 0;
    m_imageCount = 0;
    m_parseProgress = 0;
    m_buildProgress = 0;
    m_serial = -1;
    m_gelId.reset();
    m_resultPaths.clear();
    m_messages.ClearImportMessages();
}

void ParsedFileInformation::Copy(const ParsedFileInformation& other, bool full)
{
    m_inputPath = other.m_inputPath;
    m_destinationFolder = other.m_destinationFolder;
    m_destinationName = other.m_destinationName;
    const int serial = other.m_serial;
    if (!full)
    {
        // Reset sets the serial to -1, so the number taken above is put back after it.
        Reset();
        m_serial = serial;
        return;
    }
    m_serial = serial;
    m_status = other.m_status;
    m_message = other.m_message;
    m_elapsedSeconds = other.m_elapsedSeconds;
    m_imageCount = other.m_imageCount;
    m_parseProgress = other.m_parseProgress;
    m_buildProgress = other.m_buildProgress;
    m_messages = other.m_messages;
    m_resultPaths = other.m_resultPaths;
    if (other.m_gelId != nullptr)
    {
        std::unique_ptr<FileID> copy = other.m_gelId->Copy();
        // The cast is unchecked: it relies on a GelID's Copy answering a GelID.
        m_gelId.reset(static_cast<GelID*>(copy.release()));
    }
    else
        m_gelId.reset();
}

void ParsedFileInformation::SetProgress(int percent, int phase)
{
    if (phase == 0)
        m_parseProgress = percent;
    else
        m_buildProgress = percent;
}
