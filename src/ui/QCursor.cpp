#include "ui/QCursor.h"

#include "base/QBusyState.h"
#include "base/ReportAssertion.h"

namespace
{
// User-interface thread only.
QCursor::Device* s_device = nullptr;
// Counts installations, so that a cursor can tell whether its native cursor is still valid.
unsigned s_installation = 1;
QCursor::State s_current;

/// The busy state's cursor: the wait cursor for the outermost section.
class BusyCursor final : public QBusyState::Display
{
public:
    void ShowWaitCursor() override { m_saved = QCursor::GetWaitCursor().Apply(); }
    void RestoreCursor() override
    {
        QCursor::Restore(m_saved);
        m_saved = QCursor::State();
    }

private:
    QCursor::State m_saved;
};

BusyCursor s_busyCursor;
// The busy state shows its cursor through the cursors wherever they are linked in.
[[maybe_unused]] const QBusyState::Display* const s_replacedBusyDisplay =
    QBusyState::Install(&s_busyCursor);
} // namespace

QCursor::QCursor(const QCursorResource& resource)
    : m_identifier(resource.GetIdentifier() == 0 ? kArrow : resource.GetIdentifier())
{
    if (s_device != nullptr)
        (void)GetHandle();
}

QCursor::~QCursor()
{
    // A cursor that goes while shown leaves no handle behind for a later restore to show.
    if (s_current.cursor == this)
        s_current = State();
    if (s_device != nullptr && m_handle != nullptr && m_installation == s_installation)
        s_device->DestroyCursor(m_handle);
}

QCursor::State QCursor::Apply()
{
    const State previous = s_current;
    s_current.cursor = this;
    if (s_device != nullptr)
    {
        s_current.handle = GetHandle();
        (void)s_device->SetCursor(s_current.handle);
    }
    return previous;
}

QCursor::State QCursor::Restore(const State& saved)
{
    const State previous = s_current;
    s_current.cursor = saved.cursor;
    s_current.handle = saved.handle;
    if (s_device != nullptr)
    {
        // The saved cursor's own handle: the saved one may come from a replaced device.
        if (saved.cursor != nullptr)
            s_current.handle = saved.cursor->GetHandle();
        (void)s_device->SetCursor(s_current.handle);
    }
    return previous;
}

QCursor* QCursor::GetCurrent()
{
    return s_current.cursor;
}

QCursor& QCursor::GetArrowCursor()
{
    static QCursor arrow{QCursorResource(kArrow)};
    return arrow;
}

QCursor& QCursor::GetWaitCursor()
{
    static QCursor wait{QCursorResource(kWait)};
    return wait;
}

QCursor::Device* QCursor::Install(Device* device)
{
    Device* previous = s_device;
    s_device = device;
    ++s_installation;
    s_current.handle = nullptr;
    return previous;
}

void* QCursor::GetHandle()
{
    if (s_device == nullptr)
        return nullptr;
    if (m_installation != s_installation)
    {
        m_handle = s_device->LoadCursor(m_identifier);
        m_installation = s_installation;
        if (m_handle == nullptr)
            ReportAssertion("fPCCursor!=NULL", "ui/QCursor.cpp", __DATE__, __LINE__);
    }
    return m_handle;
}

void ShowArrowCursorUnlessBusy()
{
    if (!QBusyState::IsBusy())
        (void)QCursor::GetArrowCursor().Apply();
}

void ShowWaitCursor()
{
    (void)QCursor::GetWaitCursor().Apply();
}
