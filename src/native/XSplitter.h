#pragma once

#include "base/QPoint.h"
#include "ui/QSplitter.h"
#include "ui/SplitterWindow.h"

#include <wx/splitter.h>
#include <wx/weakref.h>

#include <memory>
#include <vector>

class QBaseWindow;

/// Two native windows in one, side by side or one above the other, with a divider the user can
/// drag: existing windows are adopted as its panes (re-parented, and given back to their parent
/// when released), one row or one column can be hidden and shown again at the size it had, and
/// the pane that last had the keyboard focus gets it back when the splitter gains it (nested
/// splitters remember outward). The program only splits in two, so a row is a pane of a stacked
/// splitter and a column one of a side-by-side splitter. User-interface thread only.
class XSplitter : public wxSplitterWindow
{
public:
    /// Builds the splitters of split windows in their client panels; the application installs
    /// one.
    class Factory : public SplitterWindow::Factory
    {
    public:
        [[nodiscard]] std::unique_ptr<SplitterWindow::Splitter>
        Create(SplitterWindow& owner, QWindow& first, QWindow& second, bool sideBySide,
               const QPoint& size) override;
    };

    /// Builds the splitters between two controls of a window in its client panel; the
    /// application installs one.
    class ControlFactory : public QSplitter::Factory
    {
    public:
        [[nodiscard]] std::unique_ptr<QSplitter>
        CreateSideBySide(QBaseWindow& window, QControl& first, QControl& second, int topOffset,
                         const QPoint& firstSize, const QPoint& secondSize) override;
    };

    /// An empty splitter in host, its top offset pixels below host's top; owner (may be null)
    /// is the window whose sizes FitToOwner and SplitEvenly read.
    XSplitter(wxWindow& host, QBaseWindow* owner, int topOffset);
    /// Releases the panes, then deletes the cell windows, the last first.
    ~XSplitter() override;

    /// The two panes (adopted), sized firstSize and secondSize; the focus panes are the windows
    /// (each the pane or inside it) that take the focus, the first remembered at first.
    void CreateTwoPanes(wxWindow& first, wxWindow& second, wxWindow& firstFocus,
                        wxWindow& secondFocus, bool sideBySide, const QPoint& firstSize,
                        const QPoint& secondSize);
    /// The same with the windows' native windows, which become cells owned by the splitter.
    void CreateWithQWindows(QBaseWindow& first, QBaseWindow& second, bool sideBySide,
                            const QPoint& firstSize, const QPoint& secondSize);

    /// Gives the pane back its former parent; nothing for a window that is no pane.
    void ReleasePane(wxWindow& window);

    /// Only a stacked splitter has rows. Hiding a row while the other is hidden shows that one
    /// first; the hidden row's size is kept for ShowRow.
    void HideRow(int row);
    void ShowRow();
    /// Only a side-by-side splitter has columns.
    void HideColumn(int column);
    void ShowColumn();
    [[nodiscard]] bool IsSideBySide() const { return m_sideBySide; }
    /// -1 when none.
    [[nodiscard]] int GetHiddenRow() const { return m_sideBySide ? -1 : m_hidden; }
    [[nodiscard]] int GetHiddenColumn() const { return m_sideBySide ? m_hidden : -1; }

    /// The first pane shrinks by pixels and the second grows by them.
    void ShiftDivider(int pixels);
    /// The second pane of two keeps at least max(70, half the owner's minimum width or height):
    /// when it is smaller, the divider moves by the owner's stored size less size in that
    /// direction when that is positive, else by what is missing. Then the splitter takes size
    /// less the top offset.
    void FitToOwner(const QPoint& size);
    /// The second of two panes gets half the owner's stored width (or height).
    void SplitEvenly();

    /// A pane's current size along the split (width side by side, height stacked); 0 for a
    /// hidden one.
    [[nodiscard]] int GetPaneSize(int index) const;
    /// The keyboard goes to the pane that had it last (through an inner splitter to its pane).
    void SetFocus() override;
    /// The focus pane, or the inner splitter, that last had the focus.
    [[nodiscard]] wxWindow* GetFocusedPane() const { return m_focused; }

private:
    struct Cell
    {
        wxWeakRef<wxWindow> window;
        wxWeakRef<wxWindow> formerParent;
        QBaseWindow* cellWindow = nullptr; // owned; null for a plain native window
    };

    void Adopt(wxWindow& window, int index);
    void Hide(int index);
    void ShowHidden();
    void OnChildFocus(wxChildFocusEvent& event);
    /// focused becomes remembered when it lies in a focus pane or in an inner splitter that
    /// remembers it; false otherwise.
    bool RememberFocusedPane(wxWindow* focused);
    void OnSetFocus(wxFocusEvent& event);
    /// The host's client area changed: the splitter fills it again below its top offset.
    void OnHostSize(wxSizeEvent& event);

    QBaseWindow* m_owner; // not owned
    int m_topOffset;
    bool m_sideBySide = false;
    Cell m_cells[2];
    std::vector<wxWindow*> m_focusPanes; // not owned
    wxWindow* m_focused = nullptr;       // not owned; a focus pane or an inner splitter
    int m_hidden = -1;                   // the hidden pane's index
    int m_keptSize = 0;                  // its size when it was hidden
};
