#include "native/XCursorDevice.h"

#include <gtest/gtest.h>
#include <wx/cursor.h>

namespace
{
// The cursor resources of the cursor table load as stock cursors; an unknown resource has none.
TEST(XCursorDeviceGui, LoadsCursorResourcesAsStockCursors)
{
    XCursorDevice device;
    for (const int identifier : {QCursor::kArrow, QCursor::kWait, 130, 131, 135, 10001})
    {
        void* handle = device.LoadCursor(identifier);
        ASSERT_NE(handle, nullptr) << identifier;
        EXPECT_TRUE(static_cast<wxCursor*>(handle)->IsOk()) << identifier;
        device.DestroyCursor(handle);
    }
    EXPECT_EQ(device.LoadCursor(4242), nullptr);
}
} // namespace
