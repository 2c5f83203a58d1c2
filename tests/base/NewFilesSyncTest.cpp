#include "base/NFile.h"
#include "base/NStr.h"
#include "base/NewFilesSync.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <string>

namespace
{
std::atomic<int> s_flushes{0};
} // namespace

// Counts every flush of this test program, then does it.
extern "C" int fsync(int descriptor)
{
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    ++s_flushes;
    return real(descriptor);
}

namespace
{
NFilePath P(const std::string& path)
{
    return NFilePath(NFilePath(), NStr(path.c_str()));
}

bool Write(const std::string& path, const char* text)
{
    return NFile::WriteAll(P(path), NStr(text), NStr(), NStr());
}

TEST(NewFilesSync, NewFilesAreFlushedOnceAtTheEndAndOldFilesAtOnce)
{
    TempFolder temp;
    TempFolder::WriteBytes(temp / "old.xml", "old");
    NewFilesSync written;
    EXPECT_EQ(NewFilesSync::GetCurrent(), &written);

    s_flushes = 0;
    // New files, one of them written twice: put in place, not flushed.
    ASSERT_TRUE(Write(temp / "a/new1.xml", "first"));
    ASSERT_TRUE(Write(temp / "a/new2.xml", "x"));
    ASSERT_TRUE(Write(temp / "a/new1.xml", "second"));
    EXPECT_EQ(s_flushes, 0);
    EXPECT_EQ(TempFolder::ReadBytes(temp / "a/new1.xml"), "second");
    EXPECT_EQ(TempFolder::ReadBytes(temp / "a/new2.xml"), "x");

    // A file that was there before: its content and folder are flushed before it is replaced.
    ASSERT_TRUE(Write(temp / "old.xml", "new"));
    EXPECT_EQ(s_flushes, 2);
    EXPECT_EQ(TempFolder::ReadBytes(temp / "old.xml"), "new");

    // Each new file once, then their one folder; a file removed meanwhile needs none.
    ASSERT_TRUE(Write(temp / "a/gone.xml", "x"));
    std::filesystem::remove(temp / "a/gone.xml");
    s_flushes = 0;
    EXPECT_TRUE(written.Finish());
    EXPECT_EQ(s_flushes, 3);
    EXPECT_EQ(NewFilesSync::GetCurrent(), nullptr);

    // Afterwards, saves flush as always.
    s_flushes = 0;
    ASSERT_TRUE(Write(temp / "a/later.xml", "x"));
    EXPECT_EQ(s_flushes, 2);
}
} // namespace
