#pragma once

#include "ui/QCursor.h"

#include <memory>
#include <vector>

class wxCursor;

/// The native side of QCursor: wx cursors shown for the whole application with wxSetCursor.
/// The arrow, the wait cursor and the cursor resources are the toolkit's stock cursors of the
/// same role; an unknown resource has none (null). The device owns the cursors it loaded until QCursor destroys them, or until it goes.
/// User-interface thread only.
class XCursorDevice : public QCursor::Device
{
public:
    XCursorDevice();
    XCursorDevice(const XCursorDevice&) = delete;
    XCursorDevice& operator=(const XCursorDevice&) = delete;
    ~XCursorDevice() override;

    void* LoadCursor(int identifier) override;
    void DestroyCursor(void* handle) override;
    void* SetCursor(void* handle) override;

    /// The cursor shown through this device; null for the window system's default.
    [[nodiscard]] const wxCursor* GetShown() const { return m_shown; }

private:
    std::vector<std::unique_ptr<wxCursor>> m_loaded;
    wxCursor* m_shown = nullptr; // one of m_loaded, or null
};
