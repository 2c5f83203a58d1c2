/*
 * Feeds a byte stream from a file, in blocks through the given buffer or one byte at a time
 * without one. Get uses up the bytes between m_position and m_end before it calls GetByte.
 */
#include "base/NIStreamFile.h"

#include "base/NFile.h"

NIStreamFile::NIStreamFile(const NFilePath& path, NDynamicArray<char>* buffer)
    : NIStream(buffer), m_file(std::make_unique<NFile>(path))
{
}

// Defined here because unique_ptr needs the complete NFile to delete it.
NIStreamFile::~NIStreamFile() = default;

bool NIStreamFile::Open(bool text)
{
    // Nothing of an earlier opening is handed out.
    m_position = m_end = nullptr;
    m_atEnd = false;
    if (!m_file->OpenExisting(NFile::kRead, text))
        return false;
    // A false Fill is ignored, so an empty file still opens.
    if (m_buffer != nullptr)
        (void)Fill();
    return true;
}

bool NIStreamFile::Close()
{
    return m_file->Close();
}

bool NIStreamFile::Fill()
{
    if (m_buffer == nullptr || m_buffer->GetCount() <= 0)
        return false;
    char* start = m_buffer->GetItems();
    int count = 0;
    if (!m_file->Read(start, m_buffer->GetCount(), count) || count == 0)
        return false;
    m_position = start;
    m_end = start + count;
    return true;
}

bool NIStreamFile::IsText() const
{
    return m_file->IsText();
}

bool NIStreamFile::GetByte(char& c)
{
    if (m_buffer == nullptr)
        return m_file->ReadExact(&c, 1);
    if (!Fill())
        return false;
    // A successful Fill leaves at least one byte.
    c = *m_position++;
    return true;
}
