/*
 * Keeps the toolbar as a tree of entries owned by m_entries and mirrors its top level to the
 * native peer; entries inside pop-ups live only in the tree until a drop-down is built from them.
 * A change usually finds an entry by command number, sets its fields and lets Update notify the
 * peer if the entry stands on the bar itself. Visibility takes another path, rebuilding the bar
 * from the visible entries. Combo lists are read and changed through the peer. The peer must be
 * attached before entries are added, which the constructors ensure.
 */
#include "ui/QToolBar.h"

#include "command/CommandHost.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "ui/QApplication.h"
#include "ui/QMenuBar.h"
#include "ui/ToolBarButton.h"

#include <algorithm>

namespace
{
// A negative number or image means there is nothing to register, and the command's icon stays as
// it was.
void RegisterImage(const ToolBarButton& button)
{
    if (button.number >= 0 && button.image >= 0)
        CommandHost::Get().SetCommandIcon(button.number, button.image);
}

/// Copies the entries of the menu bar's pop-up into popup.
void CopyPopup(QMenuBar::Peer& bar, QMenuBar::Popup source, QToolBar::Entry& popup)
{
    // Remembers a separator until the next real entry, which then starts a group. A, separator, B
    // gives A without the flag and B with it; separators in a row count once, and one at the end
    // leaves no trace.
    bool group = false;
    const int count = bar.GetCount(source);
    for (int i = 0; i < count; ++i)
    {
        QMenuBar::Control control = bar.GetControl(source, i);
        const NString caption = bar.GetCaption(control);
        const int number = bar.GetNumber(control);
        // The bar's separators are entries without number and caption.
        if (number < 0 && caption.IsEmpty() && bar.GetPopup(control) == nullptr)
        {
            group = true;
            continue;
        }
        // Nested pop-ups are copied depth first: AddEntry creates the empty copy and the recursion
        // fills it.
        if (QMenuBar::Popup below = bar.GetPopup(control))
            CopyPopup(bar, below,
                      popup.AddEntry(QToolBar::Entry::Kind::Popup, number, caption, group));
        else
            popup.AddButton(caption, number, group);
        group = false;
    }
}

// Visits an entry before those of its pop-up, at every depth, so a state change also reaches
// entries the native bar has no tool for.
template <class Visit> void ForEach(const std::vector<std::unique_ptr<QToolBar::Entry>>& entries,
                                    const Visit& visit)
{
    for (const auto& entry : entries)
    {
        visit(*entry);
        ForEach(entry->entries, visit);
    }
}
} // namespace

QToolBar::QToolBar(std::unique_ptr<Peer> peer) : m_peer(std::move(peer))
{
    m_peer->Attach(*this);
}

// Delegating first means the peer is attached before AddCommandButton hands it tools. The numbers
// {5, -1, 7} give button 5 without a group and button 7 starting one.
QToolBar::QToolBar(std::unique_ptr<Peer> peer, const std::vector<int>& numbers)
    : QToolBar(std::move(peer))
{
    bool group = false;
    for (const int number : numbers)
    {
        if (number == -1)
        {
            group = true;
            continue;
        }
        AddCommandButton(number, group);
        group = false;
    }
}

// Members are destroyed in reverse order of declaration, so without this body m_entries would go
// before m_peer.
QToolBar::~QToolBar()
{
    // The native bar goes before the entries it shows.
    m_peer.reset();
}

QToolBar::Entry& QToolBar::Add(Entry::Kind kind, const ToolBarButton& button, bool beginGroup)
{
    RegisterImage(button);
    // Each entry has its own allocation, so references given to the peer, to callers and to
    // m_windows stay valid when the vector grows.
    m_entries.push_back(
        std::make_unique<Entry>(kind, button.number, button.caption, beginGroup));
    Entry& entry = *m_entries.back();
    m_peer->AddTool(entry);
    return entry;
}

void QToolBar::AddButton(const ToolBarButton& button, bool beginGroup)
{
    (void)Add(Entry::Kind::Button, button, beginGroup);
}

void QToolBar::AddSplitButton(const ToolBarButton& button, bool beginGroup)
{
    (void)Add(Entry::Kind::SplitButton, button, beginGroup);
}

void QToolBar::AddButtonToPopup(int popupNumber, const ToolBarButton& button, bool beginGroup)
{
    Entry* popup = Find(popupNumber);
    // A plain button can carry the number too; without a pop-up it is left alone. No peer call
    // follows, as the drop-down is built from the tree when it opens.
    if (popup != nullptr && popup->HasPopup())
        AddButtonToPopupControl(*popup, button, beginGroup);
}

void QToolBar::AddButtonToPopupControl(Entry& popup, const ToolBarButton& button,
                                       bool beginGroup)
{
    RegisterImage(button);
    (void)popup.AddButton(button.caption, button.number, beginGroup);
}

QToolBar::Entry* QToolBar::AddSubPopup(int popupNumber, const ToolBarButton& button,
                                       bool beginGroup)
{
    Entry* popup = Find(popupNumber);
    if (popup == nullptr || !popup->HasPopup())
        return nullptr;
    return &AddSubPopup(*popup, button, beginGroup);
}

QToolBar::Entry& QToolBar::AddSubPopup(Entry& popup, const ToolBarButton& button,
                                       bool beginGroup)
{
    RegisterImage(button);
    return popup.AddEntry(Entry::Kind::Popup, button.number, button.caption, beginGroup);
}

QToolBar::Entry& QToolBar::AddDynamicPopup(const ToolBarButton& button, void* data,
                                           Entry::FillFunction fill, bool beginGroup)
{
    RegisterImage(button);
    m_entries.push_back(
        std::make_unique<Entry>(Entry::Kind::DynamicPopup, button.number, button.caption,
                                beginGroup));
    Entry& entry = *m_entries.back();
    // Both are set before AddTool, so the peer receives an entry that is ready to be filled. This
    // is why Add, which calls the peer at once, is not used here.
    entry.data = data;
    entry.fill = fill;
    m_peer->AddTool(entry);
    return entry;
}

void QToolBar::AddStandardButtons(bool cut, bool copy, bool paste, bool clipboardWording)
{
    AddSplitButton(ToolBarButton(39002, "Save...", 306), false);
    // This child has the same number as its split button. The calls after it still reach the split
    // button because Find tries the bar's own entries before those in pop-ups.
    AddButtonToPopup(39002, ToolBarButton(39002, "Save...", 306), false);
    AddButtonToPopup(39002, ToolBarButton(39004, "Print...", 318), false);
    if (cut)
        AddButtonToPopup(39002,
                         ToolBarButton(39005, clipboardWording ? "Cut to Clipboard" : "Cut", 316),
                         true);
    if (copy)
        AddButtonToPopup(
            39002, ToolBarButton(39006, clipboardWording ? "Copy to Clipboard" : "Copy", 315),
            !cut);
    // The group flag falls to the first clipboard entry present: paste starts the group only when
    // both cut and copy are left out, copy only when cut is.
    if (paste)
        AddButtonToPopup(
            39002,
            ToolBarButton(39007, clipboardWording ? "Paste from Clipboard" : "Paste", 317),
            !cut && !copy);
}

void QToolBar::AddCommandButton(int number, bool beginGroup)
{
    // The command and the menu entry are looked up separately because either may be missing. A
    // menu entry decides the kind and the pop-up, while the command's name, if there is one, wins
    // over the menu's caption.
    const NCmd* command = NCommandManager::Instance().FindCommand(number);
    QApplication* application = QApplication::Get();
    QMenuBar* menuBar = application != nullptr ? &application->GetMenuBar() : nullptr;
    const QMenuBar::Control control =
        menuBar != nullptr ? menuBar->FindControl(number) : nullptr;
    if (control != nullptr)
    {
        QMenuBar::Peer& bar = *menuBar->GetPeer();
        const NString caption =
            command != nullptr ? command->GetName().GetName() : bar.GetCaption(control);
        const QMenuBar::Popup popup = bar.GetPopup(control);
        m_entries.push_back(std::make_unique<Entry>(
            popup != nullptr ? Entry::Kind::Popup : Entry::Kind::Button, number, caption,
            beginGroup));
        Entry& entry = *m_entries.back();
        // The pop-up is copied before the tool is added, so the peer gets a complete entry. It is
        // a copy made once: later changes to the menu bar do not reach it here.
        if (popup != nullptr)
            CopyPopup(bar, popup, entry);
        m_peer->AddTool(entry);
        return;
    }
    // With neither a menu entry nor a command there is nothing to name the button after, so none
    // is added.
    if (command == nullptr)
        return;
    m_entries.push_back(std::make_unique<Entry>(Entry::Kind::Button, number,
                                                command->GetName().GetName(), beginGroup));
    m_peer->AddTool(*m_entries.back());
}

void QToolBar::RemoveButton(int number)
{
    Entry* entry = Find(number);
    if (entry == nullptr)
        return;
    // Compares addresses, not numbers, to tell whether the entry found is on the bar or inside a
    // pop-up.
    const auto own = std::find_if(m_entries.begin(), m_entries.end(),
                                  [entry](const auto& e) { return e.get() == entry; });
    if (own != m_entries.end())
    {
        // The peer takes the entry by reference, so the tool must go before the erase destroys the
        // entry.
        m_peer->RemoveTool(*entry);
        m_entries.erase(own);
        return;
    }
    // The entry sits in a pop-up: each top-level entry is asked in turn until one reports having
    // removed it.
    for (const auto& e : m_entries)
        if (e->Remove(*entry))
            return;
}

void QToolBar::SetButtonText(int number, const NBaseString& text)
{
    if (Entry* entry = Find(number))
    {
        // The tree is changed first because UpdateTool reads the entry. For an entry in a pop-up
        // this assignment is all that is needed.
        entry->caption = text;
        Update(*entry);
    }
}

void QToolBar::ChangeButtonCommand(int creationNumber, int number)
{
    // Searches the bar's own entries only. The creation number is left as it is, so an entry
    // created as 10 and switched to 20 is still found under 10, and GetButtonCommand(10) returns
    // 20.
    for (const auto& entry : m_entries)
    {
        if (entry->creationNumber == creationNumber)
        {
            entry->number = number;
            Update(*entry);
            m_peer->Redraw();
            return;
        }
    }
}

int QToolBar::GetButtonCommand(int creationNumber) const
{
    for (const auto& entry : m_entries)
        if (entry->creationNumber == creationNumber)
            return entry->number;
    return -1;
}

bool QToolBar::HasButton(int number) const
{
    // Hosted windows are entries with number -1; leaving out their kind keeps a query for -1 from
    // matching them.
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [number](const auto& entry)
                       { return entry->number == number && entry->kind != Entry::Kind::Window; });
}

void QToolBar::EnableButton(int number, bool enabled)
{
    if (Entry* entry = Find(number))
    {
        entry->enabled = enabled;
        Update(*entry);
    }
}

void QToolBar::EnableAllButtons(bool enabled)
{
    // The flag is set through the whole tree, but only top-level entries have tools to update.
    ForEach(m_entries, [enabled](Entry& entry) { entry.enabled = enabled; });
    for (const auto& entry : m_entries)
        m_peer->UpdateTool(*entry);
}

bool QToolBar::IsButtonEnabled(int number) const
{
    const Entry* entry = Find(number);
    return entry != nullptr && entry->enabled;
}

void QToolBar::SetButtonChecked(int number, bool checked)
{
    if (Entry* entry = Find(number))
    {
        entry->checked = checked;
        Update(*entry);
    }
}

void QToolBar::ShowButton(int number, bool show)
{
    Entry* entry = Find(number);
    if (entry == nullptr)
        return;
    // A pop-up's entry shows its state when the pop-up opens.
    if (IsOwn(*entry))
        ShowOwn(*entry, show);
    else
        entry->visible = show;
}

void QToolBar::ShowControl(const QControl& control, bool show)
{
    for (const auto& [hosted, entry] : m_windows)
        if (hosted == &control)
            ShowOwn(*entry, show);
}

void QToolBar::ShowOwn(Entry& entry, bool show)
{
    // Avoids a rebuild of the whole bar when nothing changes.
    if (entry.visible == show)
        return;
    // Must be set before Shown is called, since that list is built from this flag.
    entry.visible = show;
    m_peer->RebuildTools(Shown());
}

void QToolBar::AddWindowControl(QControl& control)
{
    // A hosted window carries no command: its entry answers to no number.
    m_entries.push_back(std::make_unique<Entry>(Entry::Kind::Window, -1, NString(), false));
    // Remembers which entry stands for the control, because ShowControl has no command number to
    // find it by.
    m_windows.emplace_back(&control, m_entries.back().get());
    m_peer->AddWindow(*m_entries.back(), control);
}

void QToolBar::UpdateCommandStates()
{
    NCommandManager& manager = NCommandManager::Instance();
    // Comes before the loop, so that the CanRun answers below follow the refreshed context.
    manager.UpdateContext();
    QApplication* application = QApplication::Get();
    ForEach(m_entries,
            [&manager, application](Entry& entry)
            {
                const NCmd* command = manager.FindCommand(entry.number);
                // Entries that name no command, such as hosted windows, keep the states they have.
                if (command == nullptr)
                    return;
                entry.enabled = command->CanRun();
                // A toggle answers for itself: the menu bar's checks are brought up to date
                // only when a menu opens, and a state restored or switched by a key would not
                // show until then.
                entry.checked = command->IsToggle()
                                    ? command->IsChecked()
                                    : application != nullptr &&
                                          application->GetMenuBar().IsChecked(entry.number);
            });
    // The peer is told after the whole tree is current; pop-up entries show their new states when
    // opened.
    for (const auto& entry : m_entries)
        m_peer->UpdateTool(*entry);
}

void QToolBar::AddComboBox(int number, const NStringArray& texts, const NBaseString& text,
                           int selection, int width)
{
    (void)m_comboTexts.Assign(texts);
    m_comboSelection = selection;
    m_comboText = text;
    m_entries.push_back(std::make_unique<Entry>(Entry::Kind::ComboBox, number, text, true));
    Entry& combo = *m_entries.back();
    // The combo must exist in the native bar before its list can be filled.
    m_peer->AddComboBox(combo, width);
    m_peer->SetComboItems(combo, texts, selection);
}

bool QToolBar::SetComboItems(int number, const NStringArray& texts, int selection)
{
    Entry* combo = FindCombo(number);
    if (combo == nullptr)
        return false;
    m_peer->SetComboItems(*combo, texts, selection);
    return true;
}

bool QToolBar::AddComboItem(int number, const NBaseString& text, bool select)
{
    Entry* combo = FindCombo(number);
    // A found index of 0 or more means the text is listed already, so a duplicate is refused and,
    // even with select set, the selection does not move.
    if (combo == nullptr || m_peer->FindComboItem(*combo, text) >= 0)
        return false;
    const int index = m_peer->AddComboItem(*combo, text);
    if (select)
        m_peer->SetComboSelection(*combo, index);
    return true;
}

bool QToolBar::RemoveComboItem(int number, const NBaseString& text)
{
    Entry* combo = FindCombo(number);
    if (combo == nullptr)
        return false;
    // Text that is not listed is no failure: the result is true whenever the combo exists.
    const int index = m_peer->FindComboItem(*combo, text);
    if (index >= 0)
        m_peer->DeleteComboItem(*combo, index);
    return true;
}

int QToolBar::GetComboSelection(int number) const
{
    Entry* combo = FindCombo(number);
    return combo != nullptr ? m_peer->GetComboSelection(*combo) : -1;
}

void QToolBar::SetComboSelection(int number, int index)
{
    if (Entry* combo = FindCombo(number))
        m_peer->SetComboSelection(*combo, index);
}

bool QToolBar::GetComboItemText(int number, int index, NString& out) const
{
    Entry* combo = FindCombo(number);
    // Here out keeps its old value; past this point it is overwritten, with an empty text if the
    // index lies beyond the list.
    if (combo == nullptr || index < 0)
        return false;
    out = m_peer->GetComboItemText(*combo, index);
    return !out.IsEmpty();
}

void QToolBar::Show(bool show)
{
    m_peer->Show(show);
}

void QToolBar::DockAt(const QPoint& point)
{
    m_peer->DockAt(point);
}

void QToolBar::SetWidth(int width)
{
    m_peer->SetWidth(width);
}

int QToolBar::GetHeight()
{
    return m_peer->GetSize().y;
}

QPoint QToolBar::GetSize()
{
    return m_peer->GetSize();
}

void QToolBar::Redraw()
{
    m_peer->Redraw();
}

void QToolBar::OpenPopup(Entry& popup)
{
    popup.OnPopup();
}

QToolBar::Entry* QToolBar::Find(int number) const
{
    return Entry::FindIn(m_entries, number);
}

QToolBar::Entry* QToolBar::FindCombo(int number) const
{
    // Looks at the bar's own entries only and tests the kind as well, so a button sharing the
    // number is passed over.
    for (const auto& entry : m_entries)
        if (entry->kind == Entry::Kind::ComboBox && entry->number == number)
            return entry.get();
    return nullptr;
}

// An entry inside a pop-up has no tool on the bar, so the peer is not called for it.
void QToolBar::Update(Entry& entry)
{
    if (IsOwn(entry))
        m_peer->UpdateTool(entry);
}

bool QToolBar::IsOwn(const Entry& entry) const
{
    // Identity is decided by address because a pop-up's entry may share its number with one on the
    // bar, as 39002 does in AddStandardButtons.
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&entry](const auto& own) { return own.get() == &entry; });
}

std::vector<QToolBar::Entry*> QToolBar::Shown() const
{
    // The pointers are borrowed from m_entries and keep its order, so an entry shown again returns
    // to its old place.
    std::vector<Entry*> shown;
    for (const auto& entry : m_entries)
        if (entry->visible)
            shown.push_back(entry.get());
    return shown;
}
