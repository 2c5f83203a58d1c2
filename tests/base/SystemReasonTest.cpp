/*
 * Checks the wording for error numbers: a full disk and an exceeded quota share one plain
 * sentence, while the other numbers tried give the system's usual message.
 */
#include "base/SystemReason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

TEST(SystemReason, NamesAFullDiskInWordsAndOtherErrorsAsTheSystemDoes)
{
    struct Case
    {
        int error;
        const char* reason;
    };
    for (const Case& c : {Case{ENOSPC, "The disk is full"}, Case{EDQUOT, "The disk is full"},
                          Case{EACCES, "Permission denied"}, Case{EROFS, "Read-only file system"},
                          Case{EFBIG, "File too large"}})
    {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(std::string(SystemReason(c.error).GetText()), c.reason);
    }
}
