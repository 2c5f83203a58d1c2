#pragma once

#include "base/NDynamicArray.h"
#include "base/NString.h"
#include "command/NCommandManager.h"

#include <functional>
#include <unordered_map>

/// The application's handle on the main frame's menu bar: enables, checks, renames and removes
/// entries by command number or caption, and logs the lasting changes so that Replay applies
/// them again to a menu bar loaded anew. Check states also go to the action states, which the
/// toolbars read through IsChecked. User-interface thread only.
class QMenuBar : public NCommandManager::MenuBar
{
public:
    struct PopupHandle;
    struct ControlHandle;
    using Popup = PopupHandle*;
    using Control = ControlHandle*;

    /// The live menu bar as seen through opaque handles, valid until the next change of the
    /// bar. The top-level entries each open a pop-up; an entry of a pop-up may open another.
    class Peer
    {
    public:
        virtual ~Peer() = default;
        [[nodiscard]] virtual int GetTopCount() = 0;
        /// The pop-up of the top-level entry at index; null when it has none.
        [[nodiscard]] virtual Popup GetTopPopup(int index) = 0;
        [[nodiscard]] virtual int GetCount(Popup popup) = 0;
        [[nodiscard]] virtual Control GetControl(Popup popup, int index) = 0;
        /// The pop-up the entry opens; null when none.
        [[nodiscard]] virtual Popup GetPopup(Control control) = 0;
        /// The command number; -1 for none.
        [[nodiscard]] virtual int GetNumber(Control control) = 0;
        /// The caption with its '&', without an accelerator.
        [[nodiscard]] virtual NString GetCaption(Control control) = 0;
        virtual void SetEnabled(Control control, bool enabled) = 0;
        virtual void SetChecked(Control control, bool checked) = 0;
        /// The entry's own check state.
        [[nodiscard]] virtual bool IsChecked(Control control) = 0;
        virtual void SetCaption(Control control, const NBaseString& caption) = 0;
        /// Takes the entry out of the pop-up that holds it.
        virtual void Remove(Control control) = 0;
        /// The shortcut key shown beside the entry ("" for none); nothing in the base.
        virtual void SetShortcutText(Control /*control*/, const NBaseString& /*text*/) {}
    };

    /// How callers name an entry: by command number, or with number -1 by caption (compared
    /// exactly, '&' included).
    struct ItemKey
    {
        int number = -1;
        NString caption;
    };

    /// One logged change.
    struct Cmd
    {
        enum Kind : int
        {
            kSetChecked = 0,
            kSetUnchecked = 1,
            kRemove = 2,
            kSetText = 3,
        };
        int kind;
        int number;
        NString caption;
        NString text;
    };

    QMenuBar() = default;
    QMenuBar(const QMenuBar&) = delete;
    QMenuBar& operator=(const QMenuBar&) = delete;
    /// Deletes the log.
    ~QMenuBar() override;

    /// The live menu bar (null: none); not owned. The main frame sets it when it loads a menu.
    void SetPeer(Peer* peer) { m_peer = peer; }
    [[nodiscard]] Peer* GetPeer() const { return m_peer; }

    /// The enable state of FindControl's entry; nothing when none.
    void SetEnabled(int number, bool enabled) override;
    /// The check state of FindControl's entry and of the number's action.
    void SetChecked(int number, bool checked) override;
    /// The entry's own check when set, else its action's; false when there is no entry.
    [[nodiscard]] bool IsChecked(int number) const;
    /// New caption of the entry; logged.
    void SetText(int number, const NBaseString& text);
    /// Checks or clears the entry found by the key; logged.
    void SetItemChecked(const ItemKey& key, bool checked);
    /// Removes the entry found by the key; logged.
    void RemoveItem(const ItemKey& key);
    /// Every entry below the top level that opens no pop-up, enabled or greyed.
    void EnableAll(bool enabled);

    /// Below each top-level entry in turn, the first whose pop-up holds a match: among a
    /// pop-up's own entries the first with the number, else the last match found below its
    /// entries in order. Top-level entries never match. Null when none or without a peer.
    [[nodiscard]] Control FindControl(int number) const;
    /// As FindControl, matching the caption exactly.
    [[nodiscard]] Control FindControlByCaption(const NBaseString& caption) const;

    /// Every command entry shows textOf(its number) as its shortcut key ("" for none).
    void ShowShortcuts(const std::function<NString(int number)>& textOf);

    /// Applies the log again in its order; nothing is logged meanwhile.
    void Replay();
    [[nodiscard]] const NDynamicArray<Cmd*>& GetLog() const { return m_log; }

private:
    [[nodiscard]] Control Find(const ItemKey& key) const;
    void Log(int kind, int number, const NBaseString& caption, const NBaseString& text);
    void EnableAllIn(Popup popup, bool enabled);
    void ShowShortcutsIn(Popup popup, const std::function<NString(int number)>& textOf);

    Peer* m_peer = nullptr;         // not owned
    NDynamicArray<Cmd*> m_log;      // owned
    std::unordered_map<int, bool> m_actionStates; // command number -> checked
};
