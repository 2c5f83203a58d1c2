/*
 * Hosts two windows inside one through a native splitter made by an installed factory. The
 * constructor undocks both windows, docks the host in the first one's manner, has the factory
 * build the splitter and then restores the placement. Later size changes and showing are passed on
 * to the splitter. Without a factory, or when it returns null, the host does without and keeps
 * ownership of the two windows.
 */
#include "ui/SplitterWindow.h"

#include "base/NStr.h"
#include "ui/QDockingManager.h"
#include "ui/QResource.h"

namespace
{
SplitterWindow::Factory* s_factory = nullptr;

void Undock(QWindow& window)
{
    if (window.IsDocked())
        QDockingManager::GetDockingManager().UndockWindow(window);
}
} // namespace

const NRuntimeInfo SplitterWindow::s_runtimeInfo("SplitterWindow");

int SplitterWindow::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* SplitterWindow::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& SplitterWindow::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

SplitterWindow::SplitterWindow(const NBaseString& title, QWindow* first, QWindow* second,
                               bool sideBySide, QCommander* superCommander,
                               QWindowContainer* container)
    : QWindow(QWindowResource(kResourceId), superCommander, container, false), m_first(first),
      m_second(second)
{
    SetTitle(title);
    Undock(*first);
    Undock(*second);
    for (QWindow* window : {first, second})
    {
        window->SetMinSize(QPoint(0, 0));
        // The qualified call bypasses any SetSize override of the window's own class.
        window->QBaseWindow::SetSize(QPoint(0, 0));
    }
    if (!IsDocked())
        QDockingManager::GetDockingManager().DockWindowAs(*this, *first, false, false);
    if (s_factory != nullptr)
        m_splitter = s_factory->Create(*this, *first, *second, sideBySide, QPoint(200, 350));
    for (QWindow* window : {first, second})
    {
        window->EnableControls(true);
        window->SetVisibleFlag(true);
    }
    // Comes last, with m_splitter already set, so that a SetSize made from here can reach the
    // splitter.
    RestorePlacement(QPoint(400, 400));
}

SplitterWindow::~SplitterWindow()
{
    // The splitter owns the two windows once it exists; deleting them here as well would free them
    // twice.
    if (m_splitter != nullptr)
    {
        m_splitter.reset();
    }
    else
    {
        // Without a splitter the windows are still this window's to delete.
        delete m_second;
        delete m_first;
    }
    m_first = nullptr;
    m_second = nullptr;
}

void SplitterWindow::SetSize(const QPoint& size)
{
    QWindow::SetSize(size);
    if (m_splitter != nullptr)
        m_splitter->FitToOwner(size);
}

void SplitterWindow::Show()
{
    QWindow::Show();
    if (m_splitter != nullptr)
        m_splitter->TakeFocus();
}

int SplitterWindow::GetDockingKind() const
{
    return m_first != nullptr ? m_first->GetDockingKind() : QDockingManager::kNotDockedKind;
}

SplitterWindow::Factory* SplitterWindow::Install(Factory* factory)
{
    Factory* previous = s_factory;
    s_factory = factory;
    return previous;
}
