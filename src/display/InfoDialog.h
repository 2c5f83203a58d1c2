#pragma once

#include "display/CursorInformation.h"
#include "ui/QWindow.h"

#include <vector>

class QTableControl;

/// The "Cursor Information" tool window: a two-column table of the shown properties and their
/// values for the pixel under the pointer, fed by the MS-Run panes while it is shown. Made once
/// by the application, hidden until shown; showing docks it, hiding undocks it. It is the
/// installed CursorInformationHost while it lives. User-interface thread only.
class InfoDialog : public QWindow, public CursorInformationHost
{
public:
    using RuntimeClass = TRuntimeClass<InfoDialog, QWindow>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kResourceId = 10138;
    static constexpr int kTableId = 1100;
    static constexpr int kSettingsCommand = 39008;
    static constexpr int kSettingsIcon = 613;
    static constexpr int kDockingKind = 6;

    /// What "Settings..." runs: the column settings of the window, installed by the program.
    using SettingsHandler = void (*)();
    static void InstallSettingsHandler(SettingsHandler handler);

    InfoDialog(const NBaseString& title, const NBaseString& message);
    ~InfoDialog() override;

    /// 39008 runs the installed settings handler (nothing without one); others go to the base.
    bool DoCommand(QMessage& message) override;

    /// The table's rows: one per shown column of the list, in its order, with its caption and
    /// the value " ".
    void SetRows(const NColumnArray& columns);
    /// One value text per row, in row order.
    void SetValues(const std::vector<NString>& texts);
    [[nodiscard]] const std::vector<int>& GetRowProperties() const { return m_properties; }
    [[nodiscard]] QTableControl& GetTable() const { return *m_table; }

    // QWindow.
    void SetSize(const QPoint& size) override;
    /// Docked first, then shown.
    void Show() override;
    /// Hidden, then undocked.
    void Hide() override;
    [[nodiscard]] int GetDockingKind() const override;
    /// Hides: the window lives as long as the application.
    void CloseWindow() override;

    // CursorInformationHost.
    /// Visible and not minimised; in an auto-hide panel visible alone decides.
    [[nodiscard]] bool IsShown() override;
    void SetCursorInformation(const CursorInformation& information) override;

private:
    QTableControl* m_table; // owned by the window's controls
    std::vector<int> m_properties;
    CursorInformationHost* m_previousHost;
};
