#pragma once

#include "app/NActionReport.h"
#include "base/Listener.h"

#include <memory>
#include <vector>

class ActionHistory;
class GelPane;
class NAction;

/// The docked "History" window: one line per command run on the current sheet and the panes it
/// was opened over, built from the undo records at opening and at each "Refresh". From it the
/// list is filtered, saved (".hst"), printed, copied as a script, and turned into a new Script
/// window. User-interface thread only.
class HistoryWindow : public NActionReport
{
public:
    using RuntimeClass = TRuntimeClass<HistoryWindow, NActionReport>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kResourceId = 10076;
    static constexpr int kCreateScriptCommand = 39500;
    static constexpr int kRefreshCommand = 39502;
    static constexpr int kRefreshImage = 623;
    static constexpr int kRunScriptImage = 622;

    explicit HistoryWindow(const std::vector<GelPane*>& panes);
    ~HistoryWindow() override;

    bool DoCommand(QMessage& message) override;
    /// Docks where the table reports dock (kind 1): the base's kind 12 has no place to dock.
    [[nodiscard]] int GetDockingKind() const override;
    [[nodiscard]] NString GetKindName() const override;
    [[nodiscard]] NFileType::Type GetFileType() const override { return 15; }
    void Print() override;
    bool WriteItems(const NBaseString& rootName, const QTreeItemArray& items,
                    NBigString& text) override;

    /// Builds the history anew over the current sheet and the panes still open; nothing without
    /// a current sheet.
    void Reload();
    /// Lists the held history's runs with the shared filter.
    void Fill();

    [[nodiscard]] const ActionHistory* GetHistory() const { return m_history.get(); }

private:
    static void OnFilterChanged(QControlsSupervisor* supervisor, QControl* control);
    void CreateScript();

    std::unique_ptr<ActionHistory> m_history;
    struct Watcher
    {
        GelPane* pane;
        std::unique_ptr<Listener::Node> node; // empty target once the pane went
    };
    std::vector<Watcher> m_watchers;
};

/// A new History window over panes, docked and shown.
HistoryWindow* OpenHistoryWindow(const std::vector<GelPane*>& panes);
