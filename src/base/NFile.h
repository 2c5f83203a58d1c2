#pragma once

#include "base/NFilePath.h"
#include "base/NIOBase.h"

#include <cstddef>
#include <cstdint>

class NBigString;

/// A file on disk: its path and, while open, a descriptor. Text mode keeps CR LF line ends on disk
/// and LF in memory; on reading, a Ctrl-Z byte ends the data. Binary mode moves bytes unchanged.
/// Failures answer false (-1 for positions and sizes), or throw NIOException while exception
/// reporting is on.
class NFile : public NIOBase
{
public:
    /// What tells one content of a file from another without reading it: the file's device,
    /// inode, size and time of writing. Every save through WriteAll makes a new inode.
    struct Stamp
    {
        std::int64_t device = -1;
        std::int64_t inode = -1; // -1: no file
        std::int64_t size = -1;
        std::int64_t writtenNs = -1;

        /// The stamp of the file at path (followed through links); invalid without a file.
        [[nodiscard]] static Stamp Of(const NFilePath& path);
        [[nodiscard]] bool IsValid() const { return inode >= 0; }
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    static constexpr int kRead = 0;
    static constexpr int kWrite = 1;
    static constexpr int kClosed = 2;

    /// The file name in the folder; closed.
    NFile(const NFilePath& folder, const NBaseString& name);
    explicit NFile(const NFilePath& path);
    NFile(const NFile&) = delete;
    NFile& operator=(const NFile&) = delete;
    ~NFile() override;

    [[nodiscard]] const NFilePath& GetPath() const { return m_path; }
    [[nodiscard]] bool IsText() const { return m_text; }

    /// Closes first. create: a new empty file for writing (permission 0666 under the umask);
    /// otherwise an existing file, read only (kRead) or read and write (kWrite). Folders do not
    /// open.
    bool Open(int mode, bool text, bool create);
    bool OpenExisting(int mode, bool text) { return Open(mode, text, false); }
    bool OpenWrite(bool text) { return Open(kWrite, text, true); }
    /// True at once when closed.
    bool Close();

    /// The byte offset; -1 when closed.
    [[nodiscard]] std::int64_t Tell() const;
    /// origin 1 the current position, 2 the end, any other value the start.
    bool Seek(int origin, std::int64_t offset);
    /// Up to size bytes; count 0 at the end of the data, which is a success.
    bool Read(void* buffer, int size, int& count);
    /// Read of exactly size bytes.
    bool ReadExact(void* buffer, int size);
    /// Up to size bytes from byte offset in one call, leaving the position alone; count 0 at or
    /// after the end, which is a success. Binary mode only.
    bool ReadAt(std::int64_t offset, void* buffer, int size, int& count);
    /// ReadAt of exactly size bytes.
    bool ReadExactAt(std::int64_t offset, void* buffer, int size);
    /// All length bytes, in write mode only; anything less is a failure.
    bool Write(const void* data, int length);

    /// Something (file or folder) exists at the path.
    [[nodiscard]] bool Exists() const;
    /// Closes and deletes the file (or a link); true when nothing exists at the path.
    bool Delete();
    static bool Delete(const NFilePath& path);
    /// Renames within the folder, keeping the current extension when asked; the path follows on
    /// success only. Fails when another entry has the new name.
    bool Rename(const NBaseString& name, bool keepExtension);
    /// Byte copy onto destination, replacing it. A failed copy leaves no destination behind.
    bool Copy(const NFilePath& destination);
    /// CopyFileTo under the same name into folder.
    bool CopyToFolder(const NFilePath& folder);

    /// The whole file, read in text mode, as out (zero bytes kept); out is empty on failure.
    static bool ReadAll(const NFilePath& path, NBigString& out);
    /// Replaces path's file by text written in text mode, creating the missing folders. The old
    /// file is replaced only once the new one is complete on disk. On failure (errno set), a
    /// non-empty title shows an error box with message (or a general text naming the path), the
    /// path and the system's reason as its detail.
    static bool WriteAll(const NFilePath& path, const NBaseString& text, const NBaseString& title,
                         const NBaseString& message);
    /// The file's bytes are those WriteAll would write for text (false when it cannot be read).
    [[nodiscard]] static bool HoldsText(const NFilePath& path, const NBaseString& text);
    /// Bytes; -1 when the size cannot be read.
    [[nodiscard]] static std::int64_t GetSize(const NFilePath& path);

    /// For tests: called by WriteAll when the new text is complete in temporary, before it
    /// replaces the target; false abandons the save as an interruption would. Null removes it.
    using ReplaceHook = bool (*)(const NFilePath& temporary, const NFilePath& target);
    static void SetReplaceHook(ReplaceHook hook);
    /// For tests: asked before each write of size bytes to a file with the file's descriptor;
    /// a non-zero answer fails the write, nothing written, with that errno value (ENOSPC: a
    /// full disk). Null removes it.
    using WriteHook = int (*)(int descriptor, std::size_t size);
    static void SetWriteHook(WriteHook hook);

private:
    NFilePath m_path;
    int m_mode = kClosed;
    bool m_text = false;
    int m_descriptor = -1;
};
