#pragma once

#include "base/NString.h"
#include "base/NStringArray.h"
#include "base/QPoint.h"
#include "ui/CommandWithDynamicPopup.h"
#include "ui/QBaseWindow.h"

#include <memory>
#include <vector>

class QControl;
class ToolBarButton;

/// The toolbar of a window, a dialog or the main frame: buttons, split buttons and pop-ups
/// (our own entry tree, which the native drop-downs are built from when they open), pop-ups
/// refilled at each opening, and combo boxes. Every entry sends its command number through the
/// owner's command chain. User-interface thread only.
class QToolBar : public QBaseWindow::ToolBar
{
public:
    using Entry = CommandWithDynamicPopup;

    /// The native toolbar: it shows the bar's own entries (a drop-down arrow on those with a
    /// pop-up) and its combo boxes, and asks the toolbar for a pop-up's entries when it opens.
    class Peer
    {
    public:
        virtual ~Peer() = default;
        /// The toolbar the peer reports to; set once, before any other call.
        virtual void Attach(QToolBar& toolBar) = 0;
        /// Appends a tool for entry (its number, caption, kind and begin-group flag).
        virtual void AddTool(Entry& entry) = 0;
        /// Appends a combo box of that width for entry, starting a group.
        virtual void AddComboBox(Entry& entry, int width) = 0;
        /// Moves control's native window into the bar as entry; nothing when it has none or
        /// the bar cannot hold it.
        virtual void AddWindow(Entry& entry, QControl& control) = 0;
        /// Whether bar (a native toolbar, opaque here) is this peer's.
        [[nodiscard]] virtual bool IsBar(const void* bar) const = 0;
        /// Shows entry's number, caption and states again.
        virtual void UpdateTool(Entry& entry) = 0;
        virtual void RemoveTool(Entry& entry) = 0;
        /// Makes the bar show exactly shown, in order, with their states: the bar's own
        /// entries that are visible (a native bar cannot hide a single tool).
        virtual void RebuildTools(const std::vector<Entry*>& shown) = 0;
        /// Empties the combo's list, adds the texts in order and selects the index.
        virtual void SetComboItems(Entry& combo, const NStringArray& texts, int selection) = 0;
        /// The first entry with exactly text; -1 when none.
        [[nodiscard]] virtual int FindComboItem(Entry& combo, const NBaseString& text) = 0;
        /// Appends text; its index.
        virtual int AddComboItem(Entry& combo, const NBaseString& text) = 0;
        virtual void DeleteComboItem(Entry& combo, int index) = 0;
        /// -1 when nothing is selected.
        [[nodiscard]] virtual int GetComboSelection(Entry& combo) = 0;
        virtual void SetComboSelection(Entry& combo, int index) = 0;
        /// Empty for an index outside the list.
        [[nodiscard]] virtual NString GetComboItemText(Entry& combo, int index) = 0;
        virtual void Show(bool show) = 0;
        /// The full width at the bar's natural height.
        virtual void SetWidth(int width) = 0;
        [[nodiscard]] virtual QPoint GetSize() = 0;
        virtual void Redraw() = 0;
        virtual void DockAt(const QPoint& point) = 0;
    };

    /// A window's or dialog's toolbar over peer.
    explicit QToolBar(std::unique_ptr<Peer> peer);
    /// A main-frame toolbar over peer with a button per command number (AddCommandButton); -1
    /// makes the next button start a group.
    QToolBar(std::unique_ptr<Peer> peer, const std::vector<int>& numbers);
    QToolBar(const QToolBar&) = delete;
    QToolBar& operator=(const QToolBar&) = delete;
    /// Deletes the peer.
    ~QToolBar() override;

    // Entries; a begin-group flag puts a separator before the new entry.

    void AddButton(const ToolBarButton& button, bool beginGroup);
    /// A button with a pop-up arrow; the button itself sends its command.
    void AddSplitButton(const ToolBarButton& button, bool beginGroup);
    /// Appends a button to the pop-up of that number; nothing when there is none.
    void AddButtonToPopup(int popupNumber, const ToolBarButton& button, bool beginGroup);
    void AddButtonToPopupControl(Entry& popup, const ToolBarButton& button, bool beginGroup);
    /// Appends a nested pop-up; null when there is no pop-up of that number.
    Entry* AddSubPopup(int popupNumber, const ToolBarButton& button, bool beginGroup);
    Entry& AddSubPopup(Entry& popup, const ToolBarButton& button, bool beginGroup);
    /// A pop-up whose entries fill makes anew, with data, each time it opens.
    Entry& AddDynamicPopup(const ToolBarButton& button, void* data, Entry::FillFunction fill,
                           bool beginGroup);
    /// Hosts control's native window (an edit, a slider ...) at the end of the bar.
    void AddWindowControl(QControl& control);
    /// The split button 39002 "Save..." with "Save..." and "Print..." in its pop-up, then the
    /// clipboard entries asked for ("... to Clipboard" wording with clipboardWording), the
    /// first of them starting a group.
    void AddStandardButtons(bool cut, bool copy, bool paste, bool clipboardWording);
    /// A main-frame button: a copy of the menu bar's entry of that number (with the items of
    /// its pop-up) captioned with the command's name, else a button named after the command;
    /// nothing for a number that names no command.
    void AddCommandButton(int number, bool beginGroup);
    /// Removes the entry from the bar or the pop-up holding it.
    void RemoveButton(int number);
    void SetButtonText(int number, const NBaseString& text);
    /// The first entry of the bar made with creationNumber sends number from now on.
    void ChangeButtonCommand(int creationNumber, int number);
    /// The number the first entry made with creationNumber sends; -1 when none.
    [[nodiscard]] int GetButtonCommand(int creationNumber) const;
    /// Whether the bar itself (not a pop-up) holds an entry of that number.
    [[nodiscard]] bool HasButton(int number) const;

    // States: the first entry of the number, the bar's own before those of its pop-ups.

    void EnableButton(int number, bool enabled);
    void EnableAllButtons(bool enabled);
    /// False when absent.
    [[nodiscard]] bool IsButtonEnabled(int number) const;
    void SetButtonChecked(int number, bool checked);
    /// Hiding or showing one of the bar's own entries rebuilds the bar without the hidden ones;
    /// each keeps its creation number and the command it sends.
    void ShowButton(int number, bool show);
    /// ShowButton for a window hosted with AddWindowControl.
    void ShowControl(const QControl& control, bool show);
    /// Every entry that names a command: enabled when it can run, checked when the
    /// application's menu bar shows it checked.
    void UpdateCommandStates();

    // Combo boxes, by command number; false or -1 when there is no such combo.

    void AddComboBox(int number, const NStringArray& texts, const NBaseString& text,
                     int selection, int width);
    bool SetComboItems(int number, const NStringArray& texts, int selection);
    /// False when the text is listed already.
    bool AddComboItem(int number, const NBaseString& text, bool select);
    bool RemoveComboItem(int number, const NBaseString& text);
    [[nodiscard]] int GetComboSelection(int number) const;
    void SetComboSelection(int number, int index);
    /// False for a negative index or an empty text.
    bool GetComboItemText(int number, int index, NString& out) const;

    // The bar.

    void Show(bool show);
    /// Whether bar (a native toolbar, opaque here) is this toolbar's.
    [[nodiscard]] bool IsCommandBar(const void* bar) const { return m_peer->IsBar(bar); }
    void SetWantedVisible(bool wanted) { m_wantedVisible = wanted; }
    [[nodiscard]] bool IsWantedVisible() const { return m_wantedVisible; }
    void DockAt(const QPoint& point);
    void SetWidth(int width) override;
    [[nodiscard]] int GetHeight() override;
    [[nodiscard]] QPoint GetSize();
    void Redraw() override;

    /// The peer calls it when a pop-up opens: a dynamic pop-up is refilled.
    void OpenPopup(Entry& popup);
    /// The first entry of number: the bar's own in order, then each one's pop-up in turn.
    [[nodiscard]] Entry* Find(int number) const;
    [[nodiscard]] const std::vector<std::unique_ptr<Entry>>& GetEntries() const
    {
        return m_entries;
    }

private:
    Entry& Add(Entry::Kind kind, const ToolBarButton& button, bool beginGroup);
    [[nodiscard]] Entry* FindCombo(int number) const;
    /// Shows entry again when it is one of the bar's own.
    void Update(Entry& entry);
    [[nodiscard]] bool IsOwn(const Entry& entry) const;
    /// The bar's own entries that are visible, in order.
    [[nodiscard]] std::vector<Entry*> Shown() const;
    /// Shows or hides one of the bar's own entries.
    void ShowOwn(Entry& entry, bool show);

    std::unique_ptr<Peer> m_peer;
    std::vector<std::unique_ptr<Entry>> m_entries;
    std::vector<std::pair<const QControl*, Entry*>> m_windows; // hosted windows, in order
    bool m_wantedVisible = true;
    NStringArray m_comboTexts;
    int m_comboSelection = -1;
    NString m_comboText;
};
