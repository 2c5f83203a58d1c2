#pragma once

#include <cstdio>
#include <string>

/// A temporary file next to the target (created exclusively, unique per process and call),
/// renamed over the target by Commit and removed otherwise, so that a failed write never
/// replaces the old file.
class TempTarget
{
public:
    explicit TempTarget(const char* path);
    TempTarget(const TempTarget&) = delete;
    TempTarget& operator=(const TempTarget&) = delete;
    ~TempTarget();

    [[nodiscard]] bool IsOpen() const { return m_fd >= 0; }
    [[nodiscard]] const std::string& GetTempPath() const { return m_temp; }
    /// Hands the descriptor to a stream that closes it; the file itself stays ours.
    [[nodiscard]] int TakeFd();
    /// A stdio stream over the temporary file; null when it cannot be opened.
    [[nodiscard]] std::FILE* OpenStream();
    /// Flushes, syncs and closes file; false when any write failed or ok is false.
    [[nodiscard]] static bool CloseStream(std::FILE* file, bool ok);
    /// Renames the temporary over the target; call once the written file is closed.
    [[nodiscard]] bool Commit();

private:
    std::string m_path;
    std::string m_temp;
    int m_fd = -1;
};
