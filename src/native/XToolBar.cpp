/*
 * Keeps a wxAuiToolBar in step with a toolbar's entries, either inside a window or as a docking
 * pane of the main frame. m_ids, m_combos and m_hosted map entries to their tool id, their choice
 * or the window moved into the bar, and updates, rebuilds and clicks find their target through
 * them. A press arrives in OnTool or OnDropDown, which open a menu built on the spot or let the
 * event travel on to the parent. Methods that add or remove items end in Relayout, which gives the
 * bar or its pane the new size.
 */
#include "native/XToolBar.h"

#include "base/NString.h"
#include "native/XApplication.h"
#include "native/XCommandBitmaps.h"
#include "native/XCommandIds.h"
#include "native/XMainFrame.h"
#include "native/XMenuEntries.h"
#include "native/XNestedRuns.h"
#include "ui/QControl.h"
#include "ui/QControlPeer.h"
#include "ui/ToolBarOptions.h"

#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/choice.h>
#include <wx/menu.h>

#include <algorithm>
#include <memory>

namespace
{
using Entry = QToolBar::Entry;

wxString Label(const NBaseString& text)
{
    return XMenuEntries::Label(text);
}

/// The tool image at side pixels: the command's icon, else a plain stock one (a tool must show
/// something).
wxBitmap ToolBitmap(int number, int side)
{
    const wxBitmap bitmap = XCommandBitmaps::Get(number, side);
    if (!bitmap.IsOk())
        return wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_TOOLBAR, wxSize(side, side));
    return bitmap;
}

// Fills menu with the visible entries of popup. An entry that has a pop-up goes back through
// BuildMenu, so the whole tree of submenus is built, and its dynamic parts refilled, before the
// top menu opens.
void AppendEntries(XToolBar& bar, wxMenu& menu, Entry& popup)
{
    bool first = true;
    for (const auto& entry : popup.entries)
    {
        if (!entry->visible)
            continue;
        // A separator comes only between two visible entries: with A hidden and B starting a
        // group, first is still true at B and the menu doesn't open with a line.
        if (entry->beginGroup && !first)
            (void)menu.AppendSeparator();
        first = false;
        if (entry->HasPopup())
        {
            // The menu takes ownership of the submenu and deletes it with itself.
            wxMenuItem* item = menu.AppendSubMenu(bar.BuildMenu(*entry), Label(entry->caption));
            item->Enable(entry->enabled);
        }
        else
            (void)XMenuEntries::AppendCommand(menu, entry->number, Label(entry->caption),
                                              entry->enabled, entry->checked);
    }
}
} // namespace

XToolBar::XToolBar(wxWindow& parent)
{
    // A window's bar stays where it is: no gripper, no docking.
    Create(parent, wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORIZONTAL);
    m_bar->SetPosition(wxPoint(0, 0));
}

XToolBar::XToolBar(XMainFrame& frame, const wxString& name, int barId) : m_frame(&frame)
{
    // The bar must exist before the frame and the docking manager can be given it. Pane changes
    // take effect only when the manager's Update runs, here and in the methods below.
    Create(frame, wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER);
    frame.AddToolBar(*this);
    (void)frame.GetAuiManager().AddPane(
        m_bar, wxAuiPaneInfo().Name(PaneName(barId)).Caption(name).ToolbarPane().Top());
    frame.GetAuiManager().Update();
}

wxString XToolBar::PaneName(int barId)
{
    return wxString::Format("Bar%d", barId);
}

XToolBar::~XToolBar()
{
    // The pane goes first, so that the manager keeps no pointer to a destroyed window. The destroy
    // handlers are unbound next: destroying the bar destroys its children too, and their events
    // would otherwise reach OnHostedDestroyed, which deletes items from the bar and lays it out
    // again.
    if (m_frame != nullptr)
    {
        m_frame->RemoveToolBar(*this);
        (void)m_frame->GetAuiManager().DetachPane(m_bar);
        m_frame->GetAuiManager().Update();
    }
    // Hosted windows go with the bar (and their controls with them).
    for (const auto& [entry, window] : m_hosted)
        window->Unbind(wxEVT_DESTROY, &XToolBar::OnHostedDestroyed, this);
    (void)m_bar->Destroy();
}

void XToolBar::Create(wxWindow& parent, long style)
{
    m_bar = new wxAuiToolBar(&parent, wxID_ANY, wxPoint(0, 0), wxDefaultSize, style);
    // Remembered so that ApplyOptions can tell whether the pictures have to be loaded again.
    m_iconSide = IconSide();
    m_bar->SetToolBitmapSize(wxSize(m_iconSide, m_iconSide));
    m_bar->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &XToolBar::OnDropDown, this);
    m_bar->Bind(wxEVT_TOOL, &XToolBar::OnTool, this);
    // The natural height from the start, measured with a probe tool: the window makes room
    // for the bar before any tool exists.
    (void)m_bar->AddTool(wxID_ANY, wxString(), ToolBitmap(-1, IconSide()));
    m_bar->Realize();
    // The best size is valid only after Realize has laid out the probe. The bar is emptied and
    // realized again below, but m_height keeps this figure for Height.
    m_height = m_bar->GetBestSize().y;
    m_bar->ClearTools();
    m_bar->Realize();
    m_bar->SetSize(0, 0, parent.GetClientSize().x, m_height);
}

void XToolBar::AddTool(Entry& entry)
{
    AppendTool(entry);
    Relayout();
}

void XToolBar::AppendTool(Entry& entry)
{
    // No separator at the start of the bar, even when the first tool starts a group.
    if (entry.beginGroup && m_bar->GetToolCount() > 0)
        (void)m_bar->AddSeparator();
    const int id = XCommandIds::GetId(entry.number);
    (void)m_bar->AddTool(id, Label(entry.caption), ToolBitmap(entry.number, IconSide()),
                         TipText(entry), wxITEM_NORMAL);
    // The id must be in m_ids before UpdateTool runs: it finds the tool there, and puts on the
    // checked and disabled states that AddTool didn't take.
    m_ids[&entry] = id;
    if (entry.HasPopup())
        m_bar->SetToolDropDown(id, true);
    UpdateTool(entry);
}

// Puts the tools on the bar again in the order of shown. Choices and hosted windows keep their map
// entries while hidden, so a later call can bring them back.
void XToolBar::RebuildTools(const std::vector<Entry*>& shown)
{
    // Clearing forgets the tools only: the hosted windows stay children of the bar and are
    // added again, or hidden when they are not shown.
    m_bar->ClearTools();
    m_ids.clear();
    const auto isShown = [&shown](const Entry* entry)
    { return std::find(shown.begin(), shown.end(), entry) != shown.end(); };
    for (auto& [entry, choice] : m_combos)
        choice->Show(isShown(entry));
    for (auto& [entry, window] : m_hosted)
        window->Show(isShown(entry));
    for (Entry* entry : shown)
    {
        // A combo box gets its separator whether or not its entry starts a group. A Window entry
        // that has no hosted window, because AddWindow found none or it has been destroyed, is
        // passed over.
        if (const auto combo = m_combos.find(entry); combo != m_combos.end())
        {
            if (m_bar->GetToolCount() > 0)
                (void)m_bar->AddSeparator();
            (void)m_bar->AddControl(combo->second);
        }
        else if (const auto hosted = m_hosted.find(entry); hosted != m_hosted.end())
            (void)m_bar->AddControl(hosted->second);
        else if (entry->kind != Entry::Kind::Window)
            AppendTool(*entry);
    }
    Relayout();
}

void XToolBar::AddComboBox(Entry& entry, int width)
{
    if (m_bar->GetToolCount() > 0)
        (void)m_bar->AddSeparator();
    auto* choice = new wxChoice(m_bar, wxID_ANY, wxDefaultPosition, wxSize(width, -1));
    const int id = XCommandIds::GetId(entry.number);
    // A new selection sends the combo's command, as a press of a button would.
    choice->Bind(wxEVT_CHOICE,
                 [this, id](wxCommandEvent&)
                 {
                     // The event starts at the bar's parent, so OnTool doesn't see it. wxEVT_MENU
                     // and wxEVT_TOOL are the same type, and the window handles both alike.
                     wxCommandEvent command(wxEVT_MENU, id);
                     command.SetEventObject(m_bar);
                     (void)m_bar->GetParent()->ProcessWindowEvent(command);
                 });
    (void)m_bar->AddControl(choice);
    m_combos[&entry] = choice;
    Relayout();
}

void XToolBar::AddWindow(Entry& entry, QControl& control)
{
    QControlPeer* peer = control.GetPeer();
    // A toolbar holds wx controls only.
    auto* window = peer != nullptr
                       ? dynamic_cast<wxControl*>(static_cast<wxWindow*>(peer->GetNativeWindow()))
                       : nullptr;
    // Without a peer, or with a native window that is no wxControl, the bar stays as it was and
    // the entry doesn't enter m_hosted.
    if (window == nullptr)
        return;
    (void)window->Reparent(m_bar);
    window->Bind(wxEVT_DESTROY, &XToolBar::OnHostedDestroyed, this);
    (void)m_bar->AddControl(window);
    m_hosted[&entry] = window;
    Relayout();
}

void XToolBar::OnHostedDestroyed(wxWindowDestroyEvent& event)
{
    // Skipped first, on every path, so that other handlers of the window's destruction still run.
    event.Skip();
    // Destroy events are command events and travel upwards, so one from a child of a hosted window
    // can arrive here too. It matches nothing in m_hosted and is left alone.
    const auto found = std::find_if(m_hosted.begin(), m_hosted.end(), [&event](const auto& hosted)
                                    { return hosted.second == event.GetEventObject(); });
    if (found == m_hosted.end())
        return;
    // A window left out by the last RebuildTools has no item on the bar. The index is then -1 and
    // only the map entry goes.
    const int index = ControlIndex(found->second);
    if (index >= 0)
        (void)m_bar->DeleteByIndex(index);
    m_hosted.erase(found);
    Relayout();
}

// Compares pointers, not ids. window must not be null, because plain tools have no window and the
// first of them would match.
int XToolBar::ControlIndex(const wxWindow* window) const
{
    for (int i = 0; i < int(m_bar->GetToolCount()); ++i)
        if (m_bar->FindToolByIndex(i)->GetWindow() == window)
            return i;
    return -1;
}

void XToolBar::UpdateTool(Entry& entry)
{
    const auto found = m_ids.find(&entry);
    if (found != m_ids.end())
    {
        const int id = XCommandIds::GetId(entry.number);
        wxAuiToolBarItem* tool = m_bar->FindTool(found->second);
        if (tool == nullptr)
            return;
        // Idle updates come often: only a change repaints.
        bool changed = false;
        // An entry can change its command number. The tool's id and the one in m_ids must change
        // together: FindOwn searches the map, and ShowMenu asks the bar for the tool with the id
        // found there.
        if (id != found->second)
        {
            tool->SetId(id);
            tool->SetBitmap(ToolBitmap(entry.number, IconSide()));
            found->second = id;
            changed = true;
        }
        const wxString label = Label(entry.caption);
        if (tool->GetLabel() != label)
        {
            tool->SetLabel(label);
            changed = true;
        }
        // The tip isn't painted on the bar, so a new one needs no refresh.
        if (const wxString tip = TipText(entry); tool->GetShortHelp() != tip)
            tool->SetShortHelp(tip);
        // Only the checked and disabled bits follow the entry. The others, such as hover and
        // pressed, belong to the bar and are kept, or the tool under the mouse would lose its
        // highlight at each update.
        int state = tool->GetState() & ~(wxAUI_BUTTON_STATE_CHECKED | wxAUI_BUTTON_STATE_DISABLED);
        if (entry.checked)
            state |= wxAUI_BUTTON_STATE_CHECKED;
        if (!entry.enabled)
            state |= wxAUI_BUTTON_STATE_DISABLED;
        if (state != tool->GetState())
        {
            tool->SetState(state);
            changed = true;
        }
        if (changed)
            m_bar->Refresh(false);
        return;
    }
    // Entries without a tool end up here. A combo box follows the enabled and visible flags; a
    // hosted window is in neither map and is left as it is.
    const auto combo = m_combos.find(&entry);
    if (combo != m_combos.end())
    {
        combo->second->Enable(entry.enabled);
        combo->second->Show(entry.visible);
    }
}

void XToolBar::RemoveTool(Entry& entry)
{
    const auto found = m_ids.find(&entry);
    if (found != m_ids.end())
    {
        (void)m_bar->DeleteTool(found->second);
        m_ids.erase(found);
    }
    // The bar's item is dropped before the choice is destroyed, so that the bar never holds a
    // pointer to a dead control.
    const auto combo = m_combos.find(&entry);
    if (combo != m_combos.end())
    {
        (void)m_bar->DeleteByIndex(m_bar->GetToolIndex(combo->second->GetId()));
        (void)combo->second->Destroy();
        m_combos.erase(combo);
    }
    Relayout();
}

// Replaces all items. Like the other combo methods it expects an entry that AddComboBox was given:
// at throws std::out_of_range for any other.
void XToolBar::SetComboItems(Entry& combo, const NStringArray& texts, int selection)
{
    wxChoice* choice = m_combos.at(&combo);
    choice->Clear();
    for (const NString* text : texts)
        (void)choice->Append(Label(*text));
    // Selecting from code sends no wxEVT_CHOICE, so the combo's command doesn't fire. A selection
    // of -1 leaves nothing selected.
    choice->SetSelection(selection);
}

int XToolBar::FindComboItem(Entry& combo, const NBaseString& text)
{
    const wxChoice* choice = m_combos.at(&combo);
    // The items were converted by Label when they were added, so the text sought must be converted
    // in the same way. The first exact match wins.
    const wxString wanted = Label(text);
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        if (choice->GetString(i) == wanted)
            return int(i);
    return -1;
}

int XToolBar::AddComboItem(Entry& combo, const NBaseString& text)
{
    return m_combos.at(&combo)->Append(Label(text));
}

void XToolBar::DeleteComboItem(Entry& combo, int index)
{
    m_combos.at(&combo)->Delete(unsigned(index));
}

int XToolBar::GetComboSelection(Entry& combo)
{
    return m_combos.at(&combo)->GetSelection();
}

void XToolBar::SetComboSelection(Entry& combo, int index)
{
    m_combos.at(&combo)->SetSelection(index);
}

NString XToolBar::GetComboItemText(Entry& combo, int index)
{
    const wxChoice* choice = m_combos.at(&combo);
    // An index of -1, which GetComboSelection returns when nothing is selected, gives an empty
    // string.
    if (index < 0 || unsigned(index) >= choice->GetCount())
        return NString();
    // The buffer may point into the string: the string must outlive it.
    const wxString item = choice->GetString(unsigned(index));
    const wxScopedCharBuffer text = item.utf8_str();
    NString out;
    // The length counts UTF-8 bytes, not characters: a single "é" passes 2.
    out.SetText(text.data(), int(text.length()));
    return out;
}

void XToolBar::Show(bool show)
{
    if (m_frame != nullptr)
    {
        // The manager shows and hides its windows by the state of their panes, so a docked bar is
        // switched through its pane; hiding only the window would be undone by the next Update.
        m_frame->GetAuiManager().GetPane(m_bar).Show(show);
        m_frame->GetAuiManager().Update();
        return;
    }
    m_bar->Show(show);
}

void XToolBar::SetWidth(int width)
{
    m_bar->Realize();
    m_bar->SetSize(0, 0, width, Height());
}

int XToolBar::Height() const
{
    // An empty bar keeps the probe's height and a tall control raises it: with m_height 28, a best
    // height of 10 gives 28 and one of 34 gives 34.
    return std::max(m_height, m_bar->GetBestSize().y);
}

QPoint XToolBar::GetSize()
{
    const wxSize size = m_bar->GetSize();
    return {size.x, size.y};
}

void XToolBar::Redraw()
{
    m_bar->Refresh();
    // A bar of a window not shown yet has nothing on the display to update.
    if (m_bar->IsShownOnScreen())
        m_bar->Update();
}

void XToolBar::DockAt(const QPoint& point)
{
    if (m_frame == nullptr)
        return;
    wxAuiPaneInfo& pane = m_frame->GetAuiManager().GetPane(m_bar);
    // Only x counts: it becomes the bar's offset along its row, and the row itself stays.
    pane.Position(point.x);
    m_frame->GetAuiManager().Update();
}

void XToolBar::UpdateCommandStates()
{
    if (m_owner != nullptr)
        m_owner->UpdateCommandStates();
}

bool XToolBar::OpenDropDown(int number)
{
    QToolBar::Entry* entry = FindOwn(XCommandIds::GetId(number));
    if (entry == nullptr || !entry->HasPopup())
        return false;
    // PopupMenu returns when the menu has closed, so true means that a menu was shown, not that
    // something was chosen from it.
    ShowMenu(*entry);
    return true;
}

wxMenu* XToolBar::BuildMenu(Entry& popup)
{
    // The owner must refill the pop-up before its entries are read below. The caller owns the menu
    // that is returned.
    if (m_owner != nullptr)
        m_owner->OpenPopup(popup);
    auto* menu = new wxMenu;
    AppendEntries(*this, *menu, popup);
    return menu;
}

void XToolBar::OnDropDown(wxAuiToolBarEvent& event)
{
    QToolBar::Entry* entry = FindOwn(event.GetId());
    if (entry == nullptr || !entry->HasPopup())
    {
        event.Skip();
        return;
    }
    // An exception must not escape into the toolkit's event loop, so it is reported here.
    try
    {
        ShowMenu(*entry);
    }
    catch (...)
    {
        XApplication::ReportCurrentException();
    }
}

void XToolBar::OnTool(wxCommandEvent& event)
{
    // A pop-up without a command of its own opens its menu wherever it is pressed; everything
    // else goes up to the window as its command.
    QToolBar::Entry* entry = FindOwn(event.GetId());
    // An entry of another kind that has a pop-up still sends its own command here; its menu opens
    // through OnDropDown.
    if (entry != nullptr && (entry->kind == Entry::Kind::Popup ||
                             entry->kind == Entry::Kind::DynamicPopup))
    {
        try
        {
            ShowMenu(*entry);
        }
        catch (...)
        {
            XApplication::ReportCurrentException();
        }
        return;
    }
    event.Skip();
}

// Finds tools only, since combo boxes and hosted windows have no place in m_ids. The cast gives
// back the entry as AppendTool received it: the map merely stores its key as const.
QToolBar::Entry* XToolBar::FindOwn(int id) const
{
    for (const auto& [entry, toolId] : m_ids)
        if (toolId == id)
            return const_cast<QToolBar::Entry*>(entry);
    return nullptr;
}

void XToolBar::ShowMenu(Entry& entry)
{
    // The menu is declared before the scope that refers to it. Locals go in reverse order, so the
    // scope ends while the menu still exists, also when an exception passes through.
    const std::unique_ptr<wxMenu> menu(BuildMenu(entry));
    const wxRect rect = m_bar->GetToolRect(m_ids.at(&entry));
    // The chosen entry's menu event travels up to the window like a tool's.
    const XNestedRuns::PopUpScope shown(*menu);
    (void)m_bar->PopupMenu(menu.get(), rect.GetBottomLeft());
}

int XToolBar::IconSide() const
{
    return m_frame != nullptr && ToolBarOptions::Get().largeIcons ? 24 : 16;
}

wxString XToolBar::TipText(const QToolBar::Entry& entry) const
{
    const wxString label = Label(entry.caption);
    if (m_frame == nullptr)
        return label;
    const ToolBarOptions& options = ToolBarOptions::Get();
    if (!options.showTips)
        return wxString();
    const std::string key =
        options.showShortcutsInTips ? ToolBarOptions::GetShortcutText(entry.number) : "";
    // A caption "Copy" with the shortcut text "Ctrl+C" gives "Copy (Ctrl+C)"; without a shortcut
    // the caption stands alone.
    return key.empty() ? label : label + " (" + wxString::FromUTF8(key) + ")";
}

void XToolBar::ApplyOptions()
{
    // A window's bar has a side of 16 whatever the options say, so its pictures are never loaded
    // again here.
    if (m_iconSide != IconSide())
    {
        m_iconSide = IconSide();
        for (const auto& [entry, id] : m_ids)
            if (wxAuiToolBarItem* tool = m_bar->FindTool(id))
                tool->SetBitmap(ToolBitmap(entry->number, m_iconSide));
    }
    for (const auto& [entry, id] : m_ids)
        if (wxAuiToolBarItem* tool = m_bar->FindTool(id))
            tool->SetShortHelp(TipText(*entry));
    Relayout();
    m_bar->Refresh();
}

void XToolBar::Relayout()
{
    // The new best size can be read only after Realize has laid out the changed tools.
    m_bar->Realize();
    if (m_frame != nullptr)
    {
        wxAuiManager& aui = m_frame->GetAuiManager();
        wxAuiPaneInfo& pane = aui.GetPane(m_bar);
        // A pane keeps the size it was given: it takes the bar's new one.
        const wxSize size = m_bar->GetBestSize();
        const bool across = pane.dock_direction == wxAUI_DOCK_TOP ||
                            pane.dock_direction == wxAUI_DOCK_BOTTOM;
        // pane.rect is still that of the last layout, so the difference is the room given back
        // along the row: a width of 300 then and 260 now gives 40. Bars docked left or right are
        // measured by height.
        const int shrunk = across ? pane.rect.width - size.x : pane.rect.height - size.y;
        pane.BestSize(size);
        // Once laid out, a row's bars stand at pixel offsets: those after a shrunk bar move
        // up by what it gave back; a bar that grew pushes them on by itself.
        if (shrunk > 0 && !pane.rect.IsEmpty() && pane.IsShown())
        {
            wxAuiPaneInfoArray& panes = aui.GetAllPanes();
            for (std::size_t i = 0; i < panes.GetCount(); ++i)
            {
                wxAuiPaneInfo& next = panes.Item(i);
                // Only later bars of the same row move. With this bar at 100 and 40 given back,
                // one at 420 goes to 380; one at 120 would land on 80, in front of this bar, and
                // is held at 101 to keep the order.
                if (next.window != m_bar && next.IsToolbar() &&
                    next.dock_direction == pane.dock_direction &&
                    next.dock_layer == pane.dock_layer && next.dock_row == pane.dock_row &&
                    next.dock_pos > pane.dock_pos)
                    next.dock_pos = std::max(pane.dock_pos + 1, next.dock_pos - shrunk);
            }
        }
        aui.Update();
    }
    else
        m_bar->SetSize(m_bar->GetSize().x, Height());
}
