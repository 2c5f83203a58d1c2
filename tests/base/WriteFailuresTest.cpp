/*
 * Checks how failed writes reach the user. Told on its own, a failure becomes an error box at
 * once; told while a WriteFailures object lives on the same thread, it is held back and shown with
 * the others when the outermost such object is destroyed. TellSave feeds both ways through the
 * static Tell. A MessageRecorder captures the boxes and is declared before the batch, so it is
 * still in place when the batch's destructor speaks.
 */
#include "base/WriteFailures.h"

#include "MessageRecorder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

namespace
{
NFilePath PathOf(const char* text)
{
    return NFilePath(NFilePath::Empty(), NStr(text));
}

void TellSave(const char* path, int error)
{
    WriteFailures::Tell(NStr("Save"), NString(NStr("Cannot write "), NStr(path)), PathOf(path),
                        error);
}
} // namespace

TEST(WriteFailures, AloneEachFailureIsABoxWithTheFileAndTheReason)
{
    MessageRecorder boxes;
    TellSave("/d/a.mws", ENOSPC);
    // Error 0 means that the system gave no reason, so the detail stays a single line with the
    // path.
    TellSave("/d/b.prj", 0);
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Error);
    EXPECT_EQ(boxes.Messages()[0].title, "Save");
    EXPECT_EQ(boxes.Messages()[0].text, "Cannot write /d/a.mws");
    EXPECT_EQ(boxes.Messages()[0].detail, "/d/a.mws\nThe disk is full");
    EXPECT_EQ(boxes.Messages()[1].detail, "/d/b.prj") << "no reason of the system's";
}

TEST(WriteFailures, ABatchTellsAllItsFailuresInOneBoxWhenItEnds)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, int>> failures;
        std::string text; // of the one box; empty: none
        std::string detail;
    };
    // A failure told twice counts as one file and keeps the wording of a single failure. In the
    // last case ENOSPC and EDQUOT share one heading, so a and c stand together although b was told
    // between them; the file without a reason comes first, under no heading.
    const Case cases[] = {
        {"none", {}, "", ""},
        {"one, as alone",
         {{"/d/a.ims", ENOSPC}},
         "Cannot write /d/a.ims",
         "/d/a.ims\nThe disk is full"},
        {"one told twice",
         {{"/d/a.ims", ENOSPC}, {"/d/a.ims", ENOSPC}},
         "Cannot write /d/a.ims",
         "/d/a.ims\nThe disk is full"},
        {"several, by reason",
         {{"/d/a.ims", ENOSPC}, {"/d/b.ims", EACCES}, {"/d/c.ims", EDQUOT}, {"/d/d.ims", 0}},
         "4 files could not be saved.",
         "/d/d.ims\nThe disk is full:\n/d/a.ims\n/d/c.ims\nPermission denied:\n/d/b.ims"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageRecorder boxes;
        {
            const WriteFailures batch;
            for (const auto& [path, error] : c.failures)
                TellSave(path, error);
            EXPECT_TRUE(boxes.Messages().empty()) << "nothing before the batch ends";
        }
        if (c.text.empty())
        {
            EXPECT_TRUE(boxes.Messages().empty());
            continue;
        }
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].title, "Save");
        EXPECT_EQ(boxes.Messages()[0].text, c.text);
        EXPECT_EQ(boxes.Messages()[0].detail, c.detail);
    }
}

TEST(WriteFailures, AnInnerBatchJoinsTheOuterOneAndOtherThreadsAreNotCollected)
{
    MessageRecorder boxes;
    {
        const WriteFailures outer;
        TellSave("/d/a.ims", ENOSPC);
        {
            // The end of this inner batch must show nothing, because its failure now belongs to
            // the outer one.
            const WriteFailures inner;
            TellSave("/d/b.ims", ENOSPC);
        }
        EXPECT_TRUE(boxes.Messages().empty());
        // A worker's failure is its own box at once.
        std::thread([] { TellSave("/d/w.ims", EACCES); }).join();
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].detail, "/d/w.ims\nPermission denied");
    }
    // The worker's box came first, so the batch's own is at index 1.
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(boxes.Messages()[1].text, "2 files could not be saved.");
    EXPECT_EQ(boxes.Messages()[1].detail, "The disk is full:\n/d/a.ims\n/d/b.ims");
}
