/*
 * Shows cursor values in a docked two-column table. SetRows decides which properties have rows,
 * and SetCursorInformation later formats those same properties and passes the texts to SetValues,
 * so rows must be set before values can appear. The window installs itself as cursor information
 * host on construction and hands the role back on destruction. Docking follows visibility through
 * Show and Hide.
 */
#include "display/InfoDialog.h"

#include "ui/QApplication.h"
#include "ui/QDockingManager.h"
#include "ui/QMessage.h"
#include "ui/QTableControl.h"
#include "ui/QToolBar.h"
#include "ui/QResource.h"
#include "ui/ToolBarButton.h"

const NRuntimeInfo InfoDialog::s_runtimeInfo("InfoDialog");

namespace
{
// User-interface thread only.
InfoDialog::SettingsHandler s_settingsHandler = nullptr;
} // namespace

// One handler serves all instances; a later call replaces it, and null leaves the command without
// effect.
void InfoDialog::InstallSettingsHandler(SettingsHandler handler)
{
    s_settingsHandler = handler;
}

bool InfoDialog::DoCommand(QMessage& message)
{
    if (message.number != kSettingsCommand)
        return QWindow::DoCommand(message);
    if (s_settingsHandler != nullptr)
        s_settingsHandler();
    // The command counts as handled even when no handler is installed.
    return true;
}

int InfoDialog::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* InfoDialog::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& InfoDialog::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

InfoDialog::InfoDialog(const NBaseString& title, const NBaseString& message)
    : QWindow(QWindowResource(kResourceId), QApplication::Get(), nullptr, true),
      m_table(new QTableControl(this, kTableId, false)),
      m_previousHost(CursorInformationHost::Install(this))
{
    SetTitle(title);
    SetMessageText(message);
    m_table->SetColumns({NString("Properties  "), NString("Values  ")}, false);
    // Without a tool bar of this type the cast gives null and the button is left out.
    if (auto* bar = dynamic_cast<QToolBar*>(GetToolBar()))
        bar->AddButton(ToolBarButton(kSettingsCommand, NStr("Settings..."), kSettingsIcon),
                       false);
    // Must follow the creation of the table, since SetSize fits its last column.
    SetSize(QPoint(100, 150));
}

InfoDialog::~InfoDialog()
{
    // Restores the earlier host only while this window is still the installed one, so a host
    // installed later is not displaced.
    if (&CursorInformationHost::Get() == this)
        (void)CursorInformationHost::Install(m_previousHost);
    if (QDockingManager::PaneOf(*this) != nullptr)
        QDockingManager::GetDockingManager().UndockWindow(*this);
}

void InfoDialog::SetRows(const NColumnArray& columns)
{
    // Entry i of m_properties belongs to table row i, so both are rebuilt together and hidden
    // columns enter neither. With the second of three columns hidden, rows 0 and 1 stand for the
    // first and third.
    m_properties.clear();
    m_table->ResetContent();
    for (const NColumn& column : columns)
    {
        if (!column.visible)
            continue;
        m_properties.push_back(column.propertyId);
        QTableRecord& record = m_table->GetRows().AddRecord();
        (void)record.AddItem(column.caption);
        (void)record.AddItem(NStr(" "));
    }
    m_table->Populate();
    m_table->BestFitAllColumns();
}

void InfoDialog::SetValues(const std::vector<NString>& texts)
{
    QTableRowModel& rows = m_table->GetRows();
    // Stops at the shorter of the two lists: surplus texts are ignored and rows without a text
    // keep their old value.
    for (int i = 0; i < rows.GetRecordCount() && std::size_t(i) < texts.size(); ++i)
        if (QTableCell* cell = rows.GetRecord(i)->GetCell(1))
            cell->SetCaption(texts[std::size_t(i)]);
    m_table->Populate();
}

void InfoDialog::SetSize(const QPoint& size)
{
    QWindow::SetSize(size);
    m_table->BestFitLastColumn();
}

void InfoDialog::Show()
{
    // The pane check keeps a repeated Show from docking the window again.
    if (QDockingManager::PaneOf(*this) == nullptr)
        QDockingManager::GetDockingManager().DockWindow(*this, false, false);
    QWindow::Show();
}

void InfoDialog::Hide()
{
    QWindow::Hide();
    if (QDockingManager::PaneOf(*this) != nullptr)
        QDockingManager::GetDockingManager().UndockWindow(*this);
}

int InfoDialog::GetDockingKind() const
{
    return kDockingKind;
}

void InfoDialog::CloseWindow()
{
    Hide();
}

bool InfoDialog::IsShown()
{
    if (!IsVisible())
        return false;
    QDockingManager::Pane* pane = QDockingManager::PaneOf(*this);
    return (pane != nullptr && pane->IsAutoHidden()) || !IsMinimized();
}

void InfoDialog::SetCursorInformation(const CursorInformation& information)
{
    // Skips the formatting while nobody can see it; the table keeps its last values until the next
    // update that arrives while shown.
    if (!IsShown())
        return;
    std::vector<NString> texts;
    information.Format(m_properties, texts);
    SetValues(texts);
}
