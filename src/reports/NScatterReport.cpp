/*
 * Shows scatter data in a table window and offers its formula for the clipboard. The data comes
 * from m_source: Rebuild asks it for the current scatter data, has it built when there is none,
 * and passes it to Fill, which loads the table, renews the value captions and puts the formula
 * into the title. Because captions change with the data while the control finds columns by
 * caption, ExchangeCaptions works with both the old and the new ones.
 */
#include "reports/NScatterReport.h"

#include "base/NStr.h"
#include "reports/NScatterTable.h"
#include "reports/OpenTableReport.h"
#include "reports/ReportOpening.h"
#include "sheets/Sheet.h"
#include "statistics/ScatterData.h"
#include "ui/QMessage.h"
#include "ui/QOutputServices.h"
#include "ui/QToolBar.h"
#include "ui/ToolBarButton.h"

#include <tuple>

const NRuntimeInfo NScatterReport::s_runtimeInfo("NScatterReport");

int NScatterReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NScatterReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NScatterReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NScatterReport::NScatterReport(Sheet* sheet, const NBaseString& title,
                               std::unique_ptr<NTable> table)
    : NTableReport(sheet, title, std::move(table))
{
    AddSynchronizationCommands();
    if (QToolBar* bar = GetReportToolBar())
    {
        bar->AddStandardButtons(false, true, false, true);
        bar->SetButtonText(kCopyCommand, NStr("Copy Table to Clipboard"));
        bar->AddButtonToPopup(kSaveCommand,
                              ToolBarButton(kCopyFormulaCommand, NStr("Copy Formula to Clipboard"),
                                            315),
                              false);
        AddSelectionHistoryCommands(true);
    }
}

NScatterReport::~NScatterReport()
{
    // Tells the source to forget this table, so that it does not go on referring to a closed
    // report.
    if (m_source != nullptr)
        m_source->ForgetScatterTable();
}

bool NScatterReport::DoCommand(QMessage& message)
{
    return HandleCommand(message);
}

bool NScatterReport::HandleCommand(QMessage& message)
{
    if (message.number != kCopyFormulaCommand)
        return NTableReport::HandleCommand(message);
    // Without data the clipboard keeps its content, yet the command still counts as handled.
    if (const ScatterData* data = static_cast<NScatterTable*>(GetTable())->GetData())
        (void)PutTextOnClipboard(FormulaText(*data));
    return true;
}

NString NScatterReport::FormulaText(const ScatterData& data)
{
    NString text;
    data.AppendFormula(true, false, false, text);
    return text;
}

void NScatterReport::Rebuild()
{
    Sheet* sheet = GetSheet();
    // Each early return in this method leaves the rows and title of the last fill in place.
    if (sheet == nullptr || sheet->GetMatchSet() == nullptr || m_source == nullptr)
        return;
    // Existing data is used as it stands; a rebuild is asked for only when there is none. It may
    // still yield none, hence the second look below.
    if (m_source->GetCurrentScatterData() == nullptr)
        m_source->RebuildScatterData();
    ScatterData* data = m_source->GetCurrentScatterData();
    if (data == nullptr)
        return;
    int kind = 0;
    NString text;
    m_source->GetValueKind(kind, text);
    Fill(data, kind, text);
}

void NScatterReport::Fill(ScatterData* data, int valueKind, const NBaseString& valueText)
{
    // The order matters: ExchangeCaptions reads the captions of the refilled table, and
    // UpdateTitle takes the formula from the data just set. Passing false leaves the updating text
    // out of the title.
    static_cast<NScatterTable*>(GetTable())->SetData(valueKind, valueText, data);
    ExchangeCaptions();
    UpdateTitle(false);
}

// Puts the captions of the previous fill into the model, lets the control match its columns by
// them, then sets the new captions in both. With "A" stored and "B" new, the control finds its
// column as "A", is renamed to "B", and "B" is stored for the next fill.
void NScatterReport::ExchangeCaptions()
{
    NColumnArray& columns = GetTable()->GetColumns();
    NString newX;
    NString newY;
    int xIndex = -1;
    int yIndex = -1;
    for (int i = 0; i < int(columns.size()); ++i)
    {
        NColumn& column = columns[std::size_t(i)];
        // The x names here go with the kYValueProperty column and the y names with the
        // kXValueProperty one; m_xCaption and m_yCaption follow the same pairing. Only the first
        // column of each kind counts.
        if (column.propertyId == NScatterTable::kYValueProperty && xIndex < 0)
        {
            xIndex = i;
            newX = column.caption;
            column.caption = m_xCaption;
        }
        else if (column.propertyId == NScatterTable::kXValueProperty && yIndex < 0)
        {
            yIndex = i;
            newY = column.caption;
            column.caption = m_yCaption;
        }
    }
    // A column that was not found leaves its new caption empty, so this test also keeps an index
    // of -1 out of the loop below.
    if (newX.GetLength() == 0 || newY.GetLength() == 0)
        return;
    // The control finds its columns by their old captions, keeping their place and width.
    UpdateControl();
    for (const auto& [index, caption, stored] :
         {std::tuple{xIndex, &newX, &m_xCaption}, std::tuple{yIndex, &newY, &m_yCaption}})
    {
        NColumn& column = columns[std::size_t(index)];
        // The model column takes the new caption too: the control finds its column by it.
        column.caption = *caption;
        // Needs the new caption in the model column already, and the control's columns matched by
        // UpdateControl before that.
        UpdateColumnCaption(column);
        *stored = *caption;
    }
}

void NScatterReport::UpdateTitle(bool updating)
{
    NString title(GetReportName());
    // The brackets hold the same text that the copy command puts on the clipboard; without data
    // the title is the bare report name.
    if (const ScatterData* data = static_cast<NScatterTable*>(GetTable())->GetData())
        title.Append(NStr(" ["), FormulaText(*data), NStr("]"));
    if (updating)
        title.Append(NStr(kUpdatingText));
    SetTitle(title);
}

NString NScatterReport::GetReportGuid() const
{
    return NString(kGuid);
}

NString NScatterReport::GetReportName() const
{
    return NString(kName);
}

void NScatterReport::ApplyColumns()
{
    // The user's layout stays across refills: the control kept the columns it found again.
    NColumnArray shown;
    // Reads the columns back from the control and sets those, rather than the table's own set.
    GetTableCtrl().GetColumns(shown, false);
    SetColumns(shown);
}

NScatterReport* OpenScatterTable()
{
    return OpenOrActivateReport<NScatterReport, &CreateScatterTable>();
}

NScatterReport* CreateScatterTable(Sheet* sheet)
{
    // The new report starts with an empty table and is given no source here; Rebuild does nothing
    // while m_source is null.
    return new NScatterReport(sheet, NStr(NScatterReport::kName),
                              std::make_unique<NScatterTable>());
}
