/*
 * Checks the registry functions together with the text file that stores them, by writing through
 * one side and reading through the other. Values are set through key handles and read back, or the
 * file is replaced directly to play another writer or a damaged store. The tests fix the rules for
 * buffers, access rights and deleted keys, the locking between processes, and the refusal to touch
 * a file that cannot be parsed.
 */
#include "PairvectTestSupport.h"
#include "pairvect/mcom/Mcom.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

class McomRegistry : public ::testing::Test
{
protected:
    // Reads a value in two steps: the first call passes no buffer and learns the size, the second
    // fills a vector of that size. Failures are recorded with EXPECT, so the caller continues and
    // then compares whatever was read.
    static std::vector<BYTE> Query(HKEY key, const char* name, DWORD* type = nullptr)
    {
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueEx(key, name, type, nullptr, &size), ERROR_SUCCESS);
        std::vector<BYTE> data(size);
        EXPECT_EQ(RegQueryValueEx(key, name, type, data.data(), &size), ERROR_SUCCESS);
        return data;
    }

    ScopedRegistry m_registry;
};

TEST_F(McomRegistry, EveryValueTypeRoundTripsThroughTheFile)
{
    struct Case
    {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    // All 256 byte values in order, so that no byte is altered or dropped by the binary text form.
    std::vector<BYTE> allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes.push_back(BYTE(b));
    // The cases include data that does not fit its type: text without a final zero and a REG_DWORD
    // of two bytes. Both must come back with exactly the stored length. Quotes, backslashes, line
    // breaks and brackets are there because they carry meaning in the file format.
    const std::vector<Case> cases = {
        {"Text", REG_SZ, {'C', 'y', '2', '\t', 'C', 'y', '3', 0}},
        {"Escapes", REG_SZ, {'"', '\\', '\n', '\r', 0x01, 0x7F, 0xC3, 0xBC, '[', ']', 0}},
        {"NoZero", REG_SZ, {'a', 'b'}},
        {"EmptyText", REG_SZ, {}},
        {"Binary", REG_BINARY, allBytes},
        {"EmptyBinary", REG_BINARY, {}},
        {"Number", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        {"ShortNumber", REG_DWORD, {0x01, 0x02}},
        {"Other \"type\"", 11, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"", REG_SZ, {'d', 'e', 'f', 0}},
    };
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Lab\\Gel [1]", KEY_ALL_ACCESS, &key,
                             &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    for (const Case& c : cases)
        ASSERT_EQ(RegSetValueEx(key, c.name, c.type, c.data.data(), DWORD(c.data.size())),
                  ERROR_SUCCESS)
            << c.name;
    RegCloseKey(key);

    // Read back through a fresh open of the file, in another case.
    const std::vector<std::uint8_t> file = ReadFileBytes(m_registry.UserFile());
    // The bytes stay the same, but the file is written anew outside the registry functions.
    WriteFileBytes(m_registry.UserFile(), std::string(file.begin(), file.end()));
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\LAB\\gel [1]", KEY_READ, &key),
              ERROR_SUCCESS);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DWORD type = 0;
        EXPECT_EQ(Query(key, c.name, &type), c.data);
        EXPECT_EQ(type, c.type);
    }
    RegCloseKey(key);
}

TEST_F(McomRegistry, QueriesFollowTheBufferRules)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Lab", KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    const BYTE text[] = "abcdef";
    ASSERT_EQ(RegSetValueEx(key, "Name", REG_SZ, text, sizeof text), ERROR_SUCCESS);
    // The filler value 9 makes any write to the buffer visible.
    BYTE buffer[4] = {9, 9, 9, 9};
    DWORD size = sizeof buffer;
    EXPECT_EQ(RegQueryValueEx(key, "name", nullptr, buffer, &size), ERROR_MORE_DATA);
    // Six letters and the terminating zero. The size that was passed in as 4 now reports what is
    // needed.
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(buffer[0], 9); // untouched
    // The failed query raised size to 7, so it must be set back before the 4-byte buffer is
    // offered again.
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, buffer, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(key, "NAME"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "Name"), ERROR_FILE_NOT_FOUND);

    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Lab", KEY_READ, &readOnly),
              ERROR_SUCCESS);
    // Rights belong to the handle: this one was opened for reading, while key on the same path may
    // still write.
    EXPECT_EQ(RegSetValueEx(readOnly, "Name", REG_SZ, text, sizeof text), ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Nothing", KEY_READ, &readOnly),
              ERROR_FILE_NOT_FOUND);

    // A key deleted while open answers ERROR_BADKEY; one with subkeys is not deleted alone.
    HKEY child = nullptr;
    // Creates both levels in one call. The handle refers to the grandchild, which the tree
    // deletion below removes together with its parent.
    ASSERT_EQ(RegCreateKeyEx(key, "Child\\Grandchild", KEY_ALL_ACCESS, &child), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(key, "Child"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTree(key, "Child"), ERROR_SUCCESS);
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueEx(child, "Name", nullptr, buffer, &size), ERROR_BADKEY);
    EXPECT_EQ(RegSetValueEx(child, "Name", REG_SZ, text, sizeof text), ERROR_BADKEY);
    // A handle to a deleted key is still closed like any other.
    RegCloseKey(child);
    RegCloseKey(key);
}

TEST_F(McomRegistry, AChangeByAnotherWriterIsSeenAtTheNextRead)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Lab", KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueEx(key, "Count", REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(Query(key, "Count"), (std::vector<BYTE>{1, 0, 0, 0}));
    // Replaces the file while key stays open. The value name is now in lower case, and the query
    // for Count must still find it.
    WriteFileBytes(m_registry.UserFile(), "; mcom registry 1\n[Software]\n[Software\\Lab]\n"
                                          "\"count\"=dword:0000002a\n");
    // 0x2a comes first because a DWORD is kept in little-endian order. Still seeing 1 here would
    // mean that the query had used stale data.
    EXPECT_EQ(Query(key, "Count"), (std::vector<BYTE>{0x2a, 0, 0, 0}));
    RegCloseKey(key);
}

TEST_F(McomRegistry, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kValues = 40;
    pid_t children[2];
    for (int p = 0; p < 2; ++p)
    {
        // Each child writes 40 keys of its own to the same file. If one process saved a state that
        // it had read before the other's last write, some of those keys would vanish.
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0)
        {
            // The child counts its failures and reports them by exit code, because test results
            // recorded in a forked process do not reach the parent.
            int failures = 0;
            for (int i = 0; i < kValues; ++i)
            {
                const std::string path = "Software\\Writer" + std::to_string(p) + "\\Key"
                                         + std::to_string(i);
                HKEY key = nullptr;
                // The value identifies writer and key: writer 1 with key 39 stores 1039.
                const DWORD value = DWORD(p * 1000 + i);
                failures += RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), KEY_ALL_ACCESS, &key)
                            != ERROR_SUCCESS;
                failures += RegSetValueEx(key, "Value", REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&value), 4)
                            != ERROR_SUCCESS;
                RegCloseKey(key);
            }
            // Ends the child at once. Returning would run the rest of the test in it, and its
            // fixture cleanup would act on the registry that the parent still uses.
            _exit(failures == 0 ? 0 : 1);
        }
    }
    // Both children must have finished before the file is checked.
    for (pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit code, so WIFEXITED is tested first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kValues; ++i)
        {
            const std::string path =
                "Software\\Writer" + std::to_string(p) + "\\Key" + std::to_string(i);
            HKEY key = nullptr;
            ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), KEY_READ, &key),
                      ERROR_SUCCESS)
                << path;
            const DWORD value = DWORD(p * 1000 + i);
            // For 1039, which is 0x040F, the expected bytes are 0F 04 00 00.
            EXPECT_EQ(Query(key, "Value"),
                      (std::vector<BYTE>{BYTE(value), BYTE(value >> 8), 0, 0}));
            RegCloseKey(key);
        }
}

TEST_F(McomRegistry, ADamagedHiveIsReportedAndLeftByteForByte)
{
    // Faults of different kinds: an unclosed string, a dword without its eight digits, an empty
    // path part, a wrong first line, a bad hex digit, two names that differ only in case, and a
    // last line without its line break.
    const std::vector<std::string> damaged = {
        "; mcom registry 1\n[Software]\n\"Broken\"=sz:\"no end\n",
        "; mcom registry 1\n[Software]\n\"Number\"=dword:12\n",
        "; mcom registry 1\n[Software\\\\Twice]\n",
        "; some other file\n",
        "; mcom registry 1\n[Software]\n\"A\"=binary:0g\n",
        "; mcom registry 1\n[Software]\n\"A\"=sz:\"x\"\n\"a\"=sz:\"y\"\n",
        "; mcom registry 1\n[Software]",
        "",
    };
    for (const std::string& content : damaged)
    {
        SCOPED_TRACE(content);
        WriteFileBytes(m_registry.UserFile(), content);
        testing::internal::CaptureStderr();
        HKEY key = nullptr;
        // Creating and deleting would normally rewrite the file. Here they must stop with
        // ERROR_BADDB, because saving a partly read hive would lose what could not be parsed.
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\New", KEY_ALL_ACCESS, &key),
                  ERROR_BADDB);
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", KEY_READ, &key), ERROR_BADDB);
        EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software"), ERROR_BADDB);
        const std::string report = testing::internal::GetCapturedStderr();
        // The message has to name the file, so that the user can find and repair it.
        EXPECT_NE(report.find(m_registry.UserFile()), std::string::npos) << report;
        const std::vector<std::uint8_t> after = ReadFileBytes(m_registry.UserFile());
        EXPECT_EQ(std::string(after.begin(), after.end()), content);
    }
}

} // namespace
