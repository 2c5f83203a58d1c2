/*
 * Lets the user pick how far "Undo" or "Redo" should go, and hands the choice back as a batch
 * number and a kind mask. The constructor reads the history of the sheet and its panes once; Fill
 * turns it into lines through the shared filter, and runs again whenever the filter changes. Run
 * shows the dialog and translates the selected line into its batch. The undoing itself is left to
 * the caller, which reaches the dialog through the installed UndoBatchChooser.
 */
#include "app/UndoDialog.h"

#include "app/ActionLists.h"
#include "base/NString.h"
#include "command/ActionHistory.h"
#include "command/UndoBatchChooser.h"
#include "sheets/Sheet.h"
#include "ui/QApplication.h"
#include "ui/QPopUpList.h"
#include "ui/QResource.h"
#include "ui/QScrollList.h"

namespace
{
// Builds a new dialog for each question, so the list reflects the history at that moment.
class UndoDialogChooser : public UndoBatchChooser
{
public:
    bool Choose(Sheet& sheet, bool undo, int& batch, int& mask) override
    {
        UndoDialog dialog(sheet, undo);
        return dialog.Run(batch, mask);
    }
};

} // namespace

UndoDialog::UndoDialog(Sheet& sheet, bool undo)
    : QDialog(QWindowResource(kResourceId), nullptr, QApplication::Get(), false, {}), m_undo(undo)
{
    m_lines.reserve(128);
    m_batches.reserve(128);
    SetTitle(undo ? NStr("Undo List") : NStr("Redo List"));
    SetMessageText(undo ? NStr("Select commands to undo.") : NStr("Select commands to redo."));
    SetUpFilterControls(*this, UndoFilter(), OnFilterChanged);
    if (QScrollList* list = GetScrollList(kListId))
    {
        list->SetActionCallback(OnListAction);
        list->SetAnchors({true, true, true, true});
    }
    NDynamicArray<GelPane*> panes;
    sheet.GetAllPanes(panes);
    m_history = std::make_unique<ActionHistory>(false, &sheet, panes, false, undo);
    SetMinSize(QPoint(300, 300));
    // Only the width is set; the height stays as it was. Centering comes last because it depends
    // on the final size.
    SetSize(QPoint(600, GetSize().y));
    Center(true, true, nullptr);
}

UndoDialog::~UndoDialog() = default;

// Needs m_history, which the constructor makes. ListUndoSteps fills m_lines and m_batches in
// parallel, so a line's index in the list is also the index of its batch.
void UndoDialog::Fill()
{
    const ActionHistory& history = *m_history;
    ListUndoSteps(
        history.GetGroupCount(),
        [&history](int index) -> const NDynamicArray<NAction*>& { return history.GetGroup(index); },
        history.IsTruncated(), m_undo, UndoFilter(), m_lines, m_batches);
    QScrollList* list = GetScrollList(kListId);
    if (list == nullptr)
        return;
    list->Clear();
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        list->InsertItem(NStr(m_lines[i].c_str()), int(i));
    // With the first line selected, accepting at once takes just the top step.
    if (!m_lines.empty())
        list->SetSelected(0, true);
}

// Writes batch and mask only when it returns true. An empty history returns before any window is
// shown.
bool UndoDialog::Run(int& batch, int& mask)
{
    if (m_history->GetGroupCount() == 0)
        return false;
    Fill();
    if (!RunModal())
        return false;
    QScrollList* list = GetScrollList(kListId);
    const int line = list != nullptr ? list->GetNextSelected(-1) : -1;
    // A filter that leaves no line leaves nothing to undo down to.
    if (line < 0 || line >= int(m_batches.size()))
        return false;
    batch = m_batches[std::size_t(line)];
    // The filter is read after the dialog has closed, so the last setting counts. Only
    // kFilterOnlyEdit narrows the mask; any other filter affects the listed lines alone.
    mask = UndoFilter() == kFilterOnlyEdit ? UndoBatchChooser::kEditKinds
                                           : UndoBatchChooser::kAllKinds;
    return true;
}

void UndoDialog::OnFilterChanged(QControlsSupervisor* supervisor, QControl* control)
{
    auto* list = dynamic_cast<QPopUpList*>(control);
    auto* dialog = dynamic_cast<UndoDialog*>(supervisor);
    if (list == nullptr || dialog == nullptr)
        return;
    UndoFilter() = list->GetSelection();
    dialog->Fill();
}

void UndoDialog::OnListAction(QControlsSupervisor* supervisor, QControl* control)
{
    auto* list = dynamic_cast<QScrollList*>(control);
    auto* dialog = dynamic_cast<UndoDialog*>(supervisor);
    // A double click accepts the dialog, and Run then reads the selected line as it does after the
    // button.
    if (list != nullptr && dialog != nullptr && list->WasDoubleClicked())
        dialog->EndDialog(kAccepted);
}

namespace
{
// The chooser is a function static, so the pointer given to Install stays valid after
// InstallUndoDialogChooser returns.
UndoDialogChooser& TheChooser()
{
    static UndoDialogChooser chooser;
    return chooser;
}
} // namespace

void InstallUndoDialogChooser()
{
    UndoBatchChooser::Install(&TheChooser());
}

void UninstallUndoDialogChooser()
{
    // A chooser that something else installed in the meantime stays in place.
    if (UndoBatchChooser::Get() == &TheChooser())
        UndoBatchChooser::Install(nullptr);
}
