/*
 * Turns cursor identifiers into toolkit cursors and sets the one shown for the whole application.
 * LoadCursor creates a cursor that the device owns and returns its address as the handle, which
 * SetCursor and DestroyCursor take back. m_shown points at the cursor in use without owning it, so
 * it has to be cleared before that cursor is destroyed.
 */
#include "native/XCursorDevice.h"

#include "resources/CursorResources.h"

#include <wx/app.h>
#include <wx/cursor.h>
#include <wx/window.h>

#include <algorithm>

XCursorDevice::XCursorDevice() = default;

XCursorDevice::~XCursorDevice()
{
    if (m_shown != nullptr)
        wxSetCursor(wxNullCursor);
}

void* XCursorDevice::LoadCursor(int identifier)
{
    wxStockCursor stock = wxCURSOR_NONE;
    if (identifier == QCursor::kArrow)
        stock = wxCURSOR_ARROW;
    else if (identifier == QCursor::kWait)
        stock = wxCURSOR_WAIT;
    else
    {
        switch (CursorResources::Find(identifier))
        {
        case CursorShape::None:
            return nullptr;
        case CursorShape::Arrow:
            stock = wxCURSOR_ARROW;
            break;
        case CursorShape::Cross:
            stock = wxCURSOR_CROSS;
            break;
        case CursorShape::Hand:
            stock = wxCURSOR_HAND;
            break;
        case CursorShape::Magnifier:
            stock = wxCURSOR_MAGNIFIER;
            break;
        case CursorShape::Wait:
            stock = wxCURSOR_WAIT;
            break;
        }
    }
    // Each call makes a new cursor, even for an identifier loaded before. The cursor lives on the
    // heap, so its handle stays valid while the list grows.
    m_loaded.push_back(std::make_unique<wxCursor>(stock));
    return m_loaded.back().get();
}

void XCursorDevice::DestroyCursor(void* handle)
{
    // The shown cursor is withdrawn first, so that m_shown never points at a deleted object. A
    // handle not in the list erases nothing.
    if (handle == m_shown)
    {
        wxSetCursor(wxNullCursor);
        m_shown = nullptr;
    }
    const auto found =
        std::find_if(m_loaded.begin(), m_loaded.end(),
                     [handle](const auto& cursor) { return cursor.get() == handle; });
    if (found != m_loaded.end())
        m_loaded.erase(found);
}

void* XCursorDevice::SetCursor(void* handle)
{
    // Returned so that the caller can put it back later; null means the default cursor was
    // showing.
    wxCursor* const previous = m_shown;
    m_shown = static_cast<wxCursor*>(handle);
    wxSetCursor(m_shown != nullptr ? *m_shown : wxNullCursor);
    // The cursor must show during long work on this thread, before the loop runs again:
    // updating a shown window sends the pending requests to the display.
    if (wxTheApp != nullptr)
    {
        wxWindow* top = wxTheApp->GetTopWindow();
        if (top != nullptr && top->IsShownOnScreen())
            top->Update();
    }
    return previous;
}
