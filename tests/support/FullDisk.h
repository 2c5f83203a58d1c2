#pragma once

#include "base/NFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

/// A folder whose disk fills up, in one of two ways: a small tmpfs mounted on the folder while
/// the object lives (root only: IsReady is false elsewhere), filled by Fill up to some pages; or
/// a write hook of NFile that gives ENOSPC to writes into the folder beyond some bytes.
class FullDisk
{
public:
    enum class Kind
    {
        Tmpfs,
        WriteHook,
    };
    static constexpr std::uint64_t kPage = 4096;

    /// folder must exist and be empty; the tmpfs takes bytes.
    FullDisk(Kind kind, const std::string& folder, std::uint64_t bytes = 64 << 20)
        : m_kind(kind), m_folder(std::filesystem::canonical(folder).string())
    {
        if (kind == Kind::Tmpfs)
            m_mounted = geteuid() == 0 && mount("tmpfs", m_folder.c_str(), "tmpfs", 0,
                                                ("size=" + std::to_string(bytes)).c_str()) == 0;
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    ~FullDisk()
    {
        Free();
        if (m_mounted)
            (void)umount2(m_folder.c_str(), MNT_DETACH);
    }

    [[nodiscard]] static const char* Name(Kind kind)
    {
        return kind == Kind::Tmpfs ? "tmpfs" : "write hook";
    }
    /// False for a tmpfs that could not be mounted: the test skips this kind.
    [[nodiscard]] bool IsReady() const { return m_kind == Kind::WriteHook || m_mounted; }

    /// From now on only pages pages are left for writes into the folder.
    void Fill(std::uint64_t pages = 0)
    {
        if (m_kind == Kind::WriteHook)
        {
            {
                const std::scoped_lock lock(Mutex());
                Folder() = m_folder + "/";
                Left() = pages * kPage;
            }
            NFile::SetWriteHook(&Refuse);
            m_filled = true;
            return;
        }
        struct statvfs status;
        const std::string filler = m_folder + "/.filler";
        const int descriptor = open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        m_filled = descriptor >= 0 && statvfs(m_folder.c_str(), &status) == 0 &&
                   status.f_frsize == kPage && status.f_bavail > pages &&
                   posix_fallocate(descriptor, 0, off_t((status.f_bavail - pages) * kPage)) == 0 &&
                   statvfs(m_folder.c_str(), &status) == 0 && status.f_bavail == pages;
        if (descriptor >= 0)
            close(descriptor);
        EXPECT_TRUE(m_filled) << "cannot fill " << m_folder;
    }

    /// The room taken by Fill is free again.
    void Free()
    {
        if (!m_filled)
            return;
        m_filled = false;
        if (m_kind == Kind::WriteHook)
            NFile::SetWriteHook(nullptr);
        else
            (void)unlink((m_folder + "/.filler").c_str());
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::string& Folder()
    {
        static std::string folder;
        return folder;
    }
    static std::uint64_t& Left()
    {
        static std::uint64_t left = 0;
        return left;
    }

    /// ENOSPC for a write into the folder that the bytes left do not hold.
    static int Refuse(int descriptor, std::size_t size)
    {
        char target[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0)
            return 0;
        const std::scoped_lock lock(Mutex());
        if (std::string(target, std::size_t(length)).rfind(Folder(), 0) != 0)
            return 0;
        if (size > Left())
            return ENOSPC;
        Left() -= size;
        return 0;
    }

    Kind m_kind;
    std::string m_folder;
    bool m_mounted = false;
    bool m_filled = false;
};
