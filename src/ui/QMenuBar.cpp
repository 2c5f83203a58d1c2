/*
 * Finds menu entries by number or caption in the tree of popups the peer exposes, and changes them
 * there. SetText, SetItemChecked and RemoveItem also append a record to m_log, which Replay
 * carries out again; enabling, SetChecked and shortcut texts are not logged. Checked states are
 * held by number in m_actionStates as well, where IsChecked looks when the peer reports an entry
 * as unchecked.
 */
#include "ui/QMenuBar.h"

#include <algorithm>
#include <new>

namespace
{
// Set while Replay runs: nothing is logged then.
bool s_replaying = false;

// Tests the popup's own entries first, including those that open a popup, and the first match
// wins. With number 7 in submenus A and B, in that order, the one in B is returned; a 7 directly
// in this popup would win over both.
template <class Matches>
QMenuBar::Control FindIn(QMenuBar::Peer& peer, QMenuBar::Popup popup, const Matches& matches)
{
    const int count = peer.GetCount(popup);
    for (int i = 0; i < count; ++i)
    {
        QMenuBar::Control control = peer.GetControl(popup, i);
        if (matches(control))
            return control;
    }
    // Below the entries every match is taken: the last one found stays.
    QMenuBar::Control found = nullptr;
    for (int i = 0; i < count; ++i)
    {
        if (QMenuBar::Popup below = peer.GetPopup(peer.GetControl(popup, i)))
        {
            if (QMenuBar::Control match = FindIn(peer, below, matches))
                found = match;
        }
    }
    return found;
}

// Goes through the top-level popups in index order and stops at the first with a match, so here
// the earlier one wins, unlike among the submenus of one popup. The bar's own captions are not
// compared.
template <class Matches>
QMenuBar::Control FindInBar(QMenuBar::Peer* peer, const Matches& matches)
{
    if (peer == nullptr)
        return nullptr;
    const int count = peer->GetTopCount();
    for (int i = 0; i < count; ++i)
    {
        if (QMenuBar::Popup popup = peer->GetTopPopup(i))
        {
            if (QMenuBar::Control found = FindIn(*peer, popup, matches))
                return found;
        }
    }
    return nullptr;
}
} // namespace

QMenuBar::~QMenuBar()
{
    for (Cmd* record : m_log)
        delete record;
}

void QMenuBar::SetEnabled(int number, bool enabled)
{
    // A control is found only when there is a peer, so m_peer needs no null check of its own here
    // or in the other methods that search first.
    if (Control control = FindControl(number))
        m_peer->SetEnabled(control, enabled);
}

void QMenuBar::SetChecked(int number, bool checked)
{
    // Recorded before the search, so the state is kept even if no entry has this number.
    m_actionStates[number] = checked;
    if (Control control = FindControl(number))
        m_peer->SetChecked(control, checked);
}

bool QMenuBar::IsChecked(int number) const
{
    Control control = FindControl(number);
    if (control == nullptr)
        return false;
    // Either source is enough to count as checked, but a number without an entry is unchecked
    // whatever was recorded.
    if (m_peer->IsChecked(control))
        return true;
    const auto action = m_actionStates.find(number);
    return action != m_actionStates.end() && action->second;
}

void QMenuBar::SetText(int number, const NBaseString& text)
{
    if (Control control = FindControl(number))
        m_peer->SetCaption(control, text);
    // Logged even when no entry was found, so a replay can still apply it to one that exists by
    // then. The caption stays empty because SetText searches by number alone.
    Log(Cmd::kSetText, number, NString(), text);
}

void QMenuBar::SetItemChecked(const ItemKey& key, bool checked)
{
    if (Control control = Find(key))
    {
        // Uses the number the peer reports, since a key that searches by caption has a negative
        // one.
        m_actionStates[m_peer->GetNumber(control)] = checked;
        m_peer->SetChecked(control, checked);
    }
    Log(checked ? Cmd::kSetChecked : Cmd::kSetUnchecked, key.number, key.caption, NString());
}

void QMenuBar::RemoveItem(const ItemKey& key)
{
    if (Control control = Find(key))
        m_peer->Remove(control);
    Log(Cmd::kRemove, key.number, key.caption, NString());
}

void QMenuBar::EnableAll(bool enabled)
{
    if (m_peer == nullptr)
        return;
    const int count = m_peer->GetTopCount();
    for (int i = 0; i < count; ++i)
    {
        if (Popup popup = m_peer->GetTopPopup(i))
            EnableAllIn(popup, enabled);
    }
}

void QMenuBar::EnableAllIn(Popup popup, bool enabled)
{
    const int count = m_peer->GetCount(popup);
    for (int i = 0; i < count; ++i)
    {
        Control control = m_peer->GetControl(popup, i);
        // An entry that opens a popup keeps its own state; the change goes to the entries below
        // it.
        if (Popup below = m_peer->GetPopup(control))
            EnableAllIn(below, enabled);
        else
            m_peer->SetEnabled(control, enabled);
    }
}

void QMenuBar::ShowShortcuts(const std::function<NString(int number)>& textOf)
{
    if (m_peer == nullptr)
        return;
    for (int i = 0; i < m_peer->GetTopCount(); ++i)
        if (Popup popup = m_peer->GetTopPopup(i))
            ShowShortcutsIn(popup, textOf);
}

void QMenuBar::ShowShortcutsIn(Popup popup, const std::function<NString(int number)>& textOf)
{
    const int count = m_peer->GetCount(popup);
    for (int i = 0; i < count; ++i)
    {
        Control control = m_peer->GetControl(popup, i);
        // Entries numbered 0 or less are passed over, and textOf is not asked about them.
        if (Popup below = m_peer->GetPopup(control))
            ShowShortcutsIn(below, textOf);
        else if (const int number = m_peer->GetNumber(control); number > 0)
            m_peer->SetShortcutText(control, textOf(number));
    }
}

QMenuBar::Control QMenuBar::FindControl(int number) const
{
    return FindInBar(m_peer,
                     [this, number](Control control) { return m_peer->GetNumber(control) == number; });
}

QMenuBar::Control QMenuBar::FindControlByCaption(const NBaseString& caption) const
{
    return FindInBar(m_peer,
                     [this, &caption](Control control)
                     {
                         const NString text = m_peer->GetCaption(control);
                         // Comparing the lengths first keeps std::equal within both texts. The
                         // match is exact, including case.
                         return text.GetLength() == caption.GetLength() &&
                                std::equal(text.GetText(), text.GetText() + text.GetLength(),
                                           caption.GetText());
                     });
}

// Runs the records in the order they were logged, which matters because a text change can alter
// the caption a later record searches for. The records stay in the log, so it can be replayed
// again.
void QMenuBar::Replay()
{
    s_replaying = true;
    try
    {
        for (const Cmd* record : m_log)
        {
            const ItemKey key{record->number, record->caption};
            switch (record->kind)
            {
            case Cmd::kSetChecked:
            case Cmd::kSetUnchecked:
                SetItemChecked(key, record->kind == Cmd::kSetChecked);
                break;
            case Cmd::kRemove:
                RemoveItem(key);
                break;
            case Cmd::kSetText:
                SetText(record->number, record->text);
                break;
            default:
                break;
            }
        }
    }
    catch (...)
    {
        // The flag is shared by all menu bars; left set after an exception, it would stop their
        // later changes from being logged.
        s_replaying = false;
        throw;
    }
    s_replaying = false;
}

QMenuBar::Control QMenuBar::Find(const ItemKey& key) const
{
    // Number 0 is still searched as a number; only a negative one switches to the caption.
    return key.number >= 0 ? FindControl(key.number) : FindControlByCaption(key.caption);
}

void QMenuBar::Log(int kind, int number, const NBaseString& caption, const NBaseString& text)
{
    // Without this, a replay would append to m_log while Replay is walking it.
    if (s_replaying)
        return;
    auto* record = new Cmd{kind, number, caption, text};
    // Once added, the record belongs to the log and is deleted by the destructor; if Add fails, it
    // has to be freed here.
    if (!m_log.Add(record))
    {
        delete record;
        throw std::bad_alloc();
    }
}
