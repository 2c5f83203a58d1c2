#pragma once

#include "ui/QToolBar.h"

#include <wx/string.h>

#include <map>

class XMainFrame;
class wxAuiToolBar;
class wxAuiToolBarEvent;
class wxChoice;
class wxCommandEvent;
class wxControl;
class wxWindowDestroyEvent;
class wxMenu;
class wxWindow;

/// The native toolbar of a QToolBar: a wxAuiToolBar at (0, 0) of a window's client panel, or a
/// toolbar pane of the main frame's docking manager. Tools carry XCommandIds ids; a pressed tool
/// sends its command as a menu event up to the window or frame. The drop-down menus of split
/// buttons and pop-ups are built from the toolbar's entries each time they open, with the
/// entries' states. User-interface thread only.
class XToolBar : public QToolBar::Peer
{
public:
    /// A toolbar across the top of parent (a window's client panel), which it stays in.
    explicit XToolBar(wxWindow& parent);
    /// A toolbar pane captioned name at the top of the main frame; the saved bar layout knows
    /// it by barId.
    XToolBar(XMainFrame& frame, const wxString& name, int barId);
    /// The pane name of the main-frame bar barId.
    [[nodiscard]] static wxString PaneName(int barId);
    /// Destroys the native toolbar (and takes its pane out of the frame).
    ~XToolBar() override;

    void Attach(QToolBar& toolBar) override { m_owner = &toolBar; }
    void AddTool(QToolBar::Entry& entry) override;
    void AddComboBox(QToolBar::Entry& entry, int width) override;
    void AddWindow(QToolBar::Entry& entry, QControl& control) override;
    [[nodiscard]] bool IsBar(const void* bar) const override { return bar == m_bar; }
    void UpdateTool(QToolBar::Entry& entry) override;
    void RemoveTool(QToolBar::Entry& entry) override;
    void RebuildTools(const std::vector<QToolBar::Entry*>& shown) override;
    void SetComboItems(QToolBar::Entry& combo, const NStringArray& texts, int selection) override;
    int FindComboItem(QToolBar::Entry& combo, const NBaseString& text) override;
    int AddComboItem(QToolBar::Entry& combo, const NBaseString& text) override;
    void DeleteComboItem(QToolBar::Entry& combo, int index) override;
    int GetComboSelection(QToolBar::Entry& combo) override;
    void SetComboSelection(QToolBar::Entry& combo, int index) override;
    NString GetComboItemText(QToolBar::Entry& combo, int index) override;
    void Show(bool show) override;
    void SetWidth(int width) override;
    QPoint GetSize() override;
    void Redraw() override;
    void DockAt(const QPoint& point) override;

    [[nodiscard]] wxAuiToolBar* GetBar() const { return m_bar; }
    /// The toolbar's entries take their states from the commands (QToolBar::
    /// UpdateCommandStates); the main frame calls it at idle time.
    void UpdateCommandStates();
    /// The main frame's options (ToolBarOptions) again: icon size and tips.
    void ApplyOptions();
    /// Opens the drop-down menu of the bar's entry with that command number, as a click on its
    /// arrow does; false when it has none.
    bool OpenDropDown(int number);
    /// The menu of popup's entries as it would show now (the dynamic pop-ups refilled).
    [[nodiscard]] wxMenu* BuildMenu(QToolBar::Entry& popup);

private:
    void Create(wxWindow& parent, long style);
    /// Appends entry's tool (after a separator when it starts a group) with its states.
    void AppendTool(QToolBar::Entry& entry);
    void OnDropDown(wxAuiToolBarEvent& event);
    void OnTool(wxCommandEvent& event);
    /// A hosted window going first leaves the bar.
    void OnHostedDestroyed(wxWindowDestroyEvent& event);
    /// The bar's item of the hosted window; -1 when none.
    [[nodiscard]] int ControlIndex(const wxWindow* window) const;
    [[nodiscard]] QToolBar::Entry* FindOwn(int id) const;
    void ShowMenu(QToolBar::Entry& entry);
    void Relayout();
    /// The pictures' side: 16 pixels in windows; on the main frame's bars 24, or 16 when the
    /// options ask for small icons.
    [[nodiscard]] int IconSide() const;
    /// The tool's tip: its caption; on the main frame's bars as the options say (none, or with
    /// the shortcut key in brackets).
    [[nodiscard]] wxString TipText(const QToolBar::Entry& entry) const;
    /// The natural height, also before any tool exists.
    [[nodiscard]] int Height() const;

    wxAuiToolBar* m_bar = nullptr;  // a child of its parent; destroyed with the peer
    XMainFrame* m_frame = nullptr;  // the frame whose pane it is; null for a window's bar
    QToolBar* m_owner = nullptr;    // not owned
    int m_height = 0;               // the natural height with a tool
    int m_iconSide = 16;            // of the tools' pictures now
    std::map<const QToolBar::Entry*, int> m_ids;      // entry -> tool id
    std::map<const QToolBar::Entry*, wxChoice*> m_combos; // the bar's children
    std::map<const QToolBar::Entry*, wxControl*> m_hosted; // controls' windows moved into the bar
};
