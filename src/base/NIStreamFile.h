#pragma once

#include "base/NIStream.h"

#include <memory>

class NFile;
class NFilePath;

/// An input stream over a file of its own.
class NIStreamFile : public NIStream
{
public:
    /// A closed file of path; buffer as for NStreamBuffer.
    NIStreamFile(const NFilePath& path, NDynamicArray<char>* buffer);
    ~NIStreamFile() override;

    /// Opens the file for reading and fills the buffer; false when the file does not open.
    bool Open(bool text);
    bool Close();
    /// Refills the buffer from the file; false at the end of the file or on a read error (which
    /// throws NIOException while exception reporting is on).
    bool Fill();

    [[nodiscard]] bool IsText() const override;

protected:
    bool GetByte(char& c) override;

    std::unique_ptr<NFile> m_file;
};
