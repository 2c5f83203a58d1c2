#pragma once

#include "base/NString.h"
#include "base/QRect.h"
#include "ui/Menu.h"
#include "view/QRootPane.h"

#include <vector>

class NMouseEvent;
class Sheet;
class SheetsManager;

/// The sheet tab bar above the image area: one tab per sheet with its caption, a close button
/// for the current sheet, a layout button with the layout menu of the current sheet, a
/// right-button menu closing the sheet of a tab, arrow keys moving between sheets, tooltips
/// saying which match set or class a sheet shows, and reordering by dragging tabs, kept in step
/// with the sheets' grid. Drawn by the view framework in a root pane of fixed height.
/// User-interface thread only.
class SheetsTabCtrl : public QRootPane
{
public:
    /// The navigate buttons.
    static constexpr int kCloseButton = 2;
    static constexpr int kLayoutButton = 3;
    /// The inner border plus 17 pixels.
    static constexpr int kBarHeight = 2 + 17;
    /// Commands of the two menus.
    static constexpr int kCloseCommand = 40574;
    static constexpr int kStackedCommand = 40608;
    static constexpr int kTiledCommand = 40606;
    static constexpr int kOneRowCommand = 40610;
    static constexpr int kOneColumnCommand = 40611;
    static constexpr int kFreeCommand = 40607;

    /// Over the main view window, for manager's sheets (manager outlives the bar).
    explicit SheetsTabCtrl(SheetsManager& manager);
    ~SheetsTabCtrl() override;

    // Tabs.
    /// Appends a tab for the sheet.
    void AddTab(Sheet& sheet);
    /// Searched from the last; -1 when absent.
    [[nodiscard]] int FindTab(const Sheet* sheet) const;
    /// Selects the sheet's tab; false when it has none.
    bool SelectTab(const Sheet* sheet);
    /// Deletes the sheet's tab; false when it had none.
    bool RemoveTab(const Sheet* sheet);
    /// The tabs follow the sheets in order: moved, appended, and cut after the last sheet.
    void SyncTabs(const std::vector<Sheet*>& sheets);
    [[nodiscard]] int GetTabCount() const { return int(m_tabs.size()); }
    [[nodiscard]] Sheet* GetTabSheet(int index) const;
    [[nodiscard]] int GetSelectedTab() const { return m_selected; }
    /// The sheet's subtitle.
    [[nodiscard]] NString GetCaption(int index) const;
    /// The tab's rectangle in the bar; empty for an invalid index.
    [[nodiscard]] QRect GetTabRect(int index) const;
    [[nodiscard]] QRect GetButtonRect(int button) const;
    /// The tab at point (bar coordinates); -1 for none.
    [[nodiscard]] int TabAt(const QPoint& point) const;
    /// The layout button's menu.
    [[nodiscard]] const Menu& GetLayoutMenu() const { return m_layoutMenu; }

    // What the user does.
    /// Whether the tab may become selected: its sheet is current or the current sheet lets go.
    [[nodiscard]] bool CanSelectItem(int index) const;
    /// Another sheet's tab selects that sheet at the next idle pass; the current sheet's tab
    /// selects all its panes, or deselects them with Ctrl (keys bit 2).
    void OnItemClick(int index, int keys);
    /// A tab dragged from one index to another: the sheets' grid follows without rotation.
    void OnItemMoved(int from, int to);
    /// Close: the current sheet closes. Layout: the layout menu at the button's bottom-right,
    /// disabled for a sheet of one stack; the chosen command goes through the command chain.
    void OnNavigateButtonClick(int button);
    /// The sheet menu of the tab at point, "Close 'caption'", closes that tab's sheet.
    void OnRightButtonDown(const QPoint& point);
    /// The tab image of a sheet kind: 273 raw data, 512 match set, 504 analysis set, 537 image
    /// pool, 551 for the other kinds.
    [[nodiscard]] static int GetKindIcon(int kind);
    /// The layout button's image: by the current sheet's grid of stacks, greyed for one stack;
    /// 0 without a current sheet.
    [[nodiscard]] int GetLayoutButtonIcon() const;

    /// The tooltip of the tab: by sheet kind; empty for none.
    [[nodiscard]] NString GetToolTipText(int index) const;

    void Draw(QDrawContext& context, const QRect& rect) override;
    bool OnMouseDown(const NMouseEvent& event) override;
    void OnMouseMove(const NMouseEvent& event, bool& handled) override;
    /// Arrows move to the next or previous tab, wrapping round, and make its sheet current at
    /// once; with Ctrl or Alt down they are left to the accelerators.
    bool OnKeyDown(int key) override;

private:
    static void SelectPendingSheet(void* data);

    SheetsManager& m_manager;
    std::vector<Sheet*> m_tabs; // not owned
    int m_selected = -1;
    Sheet* m_pendingSheet = nullptr; // selected at the next idle pass
    Menu m_layoutMenu;
};
