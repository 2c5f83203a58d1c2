#include "app/CursorTable.h"

#include "RecordingCursorDevice.h"

#include <gtest/gtest.h>

namespace
{
// The cursors load their resources in table order; setting one shows it and hands back what
// was current so that it can be restored.
TEST(CursorTable, LoadsItsResourcesAndSetsTheGlobalCursor)
{
    RecordingCursorDevice device;
    BuildCursorTable();
    ASSERT_EQ(device.loaded.size(), std::size_t(kCursorCount));
    EXPECT_EQ(device.loaded[0], 130);
    EXPECT_EQ(device.loaded[5], 131);
    EXPECT_EQ(device.loaded[49], 9995);
    EXPECT_EQ(device.loaded[50], 10001);
    EXPECT_EQ(device.loaded[51], 10000);
    EXPECT_EQ(GetTableCursor(kCursorCount), nullptr);
    EXPECT_EQ(GetTableCursor(-1), nullptr);

    const QCursor::State before = SetGlobalCursor(4);
    EXPECT_EQ(device.Showing(), 135);
    EXPECT_EQ(QCursor::GetCurrent(), GetTableCursor(4));
    (void)SetGlobalCursor(99); // no such entry: nothing changes
    EXPECT_EQ(QCursor::GetCurrent(), GetTableCursor(4));
    (void)QCursor::Restore(before);
    EXPECT_EQ(QCursor::GetCurrent(), before.cursor);

    ReleaseCursorTable();
    EXPECT_EQ(GetTableCursor(0), nullptr);
    EXPECT_EQ(device.destroyed.size(), std::size_t(kCursorCount));
}
} // namespace
