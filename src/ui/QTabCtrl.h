#pragma once

#include "base/NDynamicArray.h"
#include "base/QRect.h"
#include "ui/QControl.h"
#include "ui/QControlPeer.h"

class NBaseString;
class QBaseWindow;

/// The native side of a tab control, as QTabCtrl uses it; the native layer implements it.
class QTabCtrlPeer : public QControlPeer
{
public:
    class Factory;

    [[nodiscard]] virtual int GetTabCount() = 0;
    /// A tab at position titled title whose page is the page window's client area, which moves
    /// into the tab control; false when the tab cannot be made.
    virtual bool InsertTab(int position, const NBaseString& title, QBaseWindow& page) = 0;
    /// Gives every page's client area back to its window; the tabs go.
    virtual void ReleasePages() = 0;
    /// Selects the tab without telling the owner; -1 selects none.
    virtual void SelectTab(int index) = 0;
    /// -1 when none is selected.
    [[nodiscard]] virtual int GetSelectedTab() = 0;
};

/// Makes the native tab controls; the native layer installs one.
class QTabCtrlPeer::Factory
{
public:
    virtual ~Factory() = default;
    /// A tab control in window's client area at rect (right and bottom inclusive); null when
    /// none can be made.
    [[nodiscard]] virtual QTabCtrlPeer* Create(QBaseWindow* window, const QRect& rect) = 0;
};

/// A tab control whose pages are whole windows (in practice dialogs), made in the place of a
/// placeholder control. It owns its pages: they are destroyed with it. User-interface thread
/// only.
class QTabCtrl : public QControl
{
public:
    using RuntimeClass = TRuntimeClass<QTabCtrl, QControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Kind 13 in the place of the supervisor's control of identifier, which goes.
    QTabCtrl(QControlsSupervisor* supervisor, int identifier);
    /// The pages go back to their windows, then the windows are destroyed.
    ~QTabCtrl() override;

    static QTabCtrlPeer::Factory* InstallPeerFactory(QTabCtrlPeer::Factory* factory);

    /// One tab per window, titled with the window's title, showing the window's client area;
    /// the windows become pages (owned) and their controls take input. False at the first tab
    /// that cannot be made (the windows before it are tabs, none is a page). Then the first tab
    /// is selected.
    bool AddPages(const NDynamicArray<QBaseWindow*>& windows);
    /// Nothing is selected for an index outside the tabs.
    void SelectPage(int index);
    [[nodiscard]] int GetSelectedPage() const;
    [[nodiscard]] int GetPageCount() const { return m_pages.GetCount(); }
    [[nodiscard]] QBaseWindow* GetPage(int index) const { return m_pages[index]; }

    /// The user clicked the tab of index: its page learns that it was selected.
    void OnTabClicked(int index);

    [[nodiscard]] QTabCtrlPeer* GetTabPeer() const;

private:
    NDynamicArray<QBaseWindow*> m_pages; // owned
};
