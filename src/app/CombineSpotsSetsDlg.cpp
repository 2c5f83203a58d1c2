/*
 * Asks for two input peak sets, an operator and an output name, and repeats until the user cancels
 * or the output name is accepted. The constructor fills the combos and selects the remembered
 * choices. Ask then runs that same dialog object for each round, checks the output, and hands the
 * answers to both the caller and the memory shared by the process.
 */
#include "app/CombineSpotsSetsDlg.h"

#include "annotation/CategoryName.h"
#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "base/NStringArray.h"
#include "base/QuestionKey.h"
#include "msrun/SpotsSet.h"
#include "sheets/Sheet.h"
#include "sheets/SheetPeakSets.h"
#include "ui/QApplication.h"
#include "ui/QPopUpList.h"
#include "ui/QResource.h"

namespace
{
// The position in this table is the op value that Ask returns and the memory keeps, so reordering
// the texts would change what an answer means.
constexpr const char* kOperators[] = {"And", "Or", "Not equal", "Exclude"};

/// The choices of the last accepted run, kept for the process.
struct Memory
{
    int op = 0;
    NString first;
    NString second;
    NString output;
};

Memory& Remembered()
{
    // Built on first use, so its strings do not depend on the order in which static objects are
    // initialised.
    static Memory memory;
    return memory;
}

void FillNames(QPopUpList& combo, const NStringArray& names)
{
    // This entry takes row 0, which puts name i at row i + 1; SelectName counts on that shift.
    combo.InsertItem(NStr(kCurrentSelection), -1);
    combo.AddItems(names);
}

NString ReservedDetail(const NBaseString& name)
{
    NString detail("'");
    detail.Append(name);
    detail.Append(NStr("' is a reserved name."));
    return detail;
}
} // namespace

CombineSpotsSetsDlg::CombineSpotsSetsDlg(const NStringArray& names)
    : QDialog(QWindowResource(kResourceId), nullptr, QApplication::Get(), false, nullptr),
      m_first(GetPopUpList(kFirstId)), m_second(GetPopUpList(kSecondId)),
      m_operator(GetPopUpList(kOperatorId)), m_output(GetPopUpList(kOutputId))
{
    for (QPopUpList* combo : {m_first, m_second, m_output})
        if (combo != nullptr)
            FillNames(*combo, names);
    if (m_operator != nullptr)
        for (const char* text : kOperators)
            m_operator->InsertItem(NStr(text), -1);
    // Must follow the filling, since it selects rows that have to exist by then.
    ShowRemembered(names);
}

CombineSpotsSetsDlg::~CombineSpotsSetsDlg() = default;

void CombineSpotsSetsDlg::ShowRemembered(const NStringArray& names)
{
    const Memory& memory = Remembered();
    if (m_operator != nullptr)
        m_operator->SetSelection(memory.op);
    if (m_first != nullptr)
        SelectName(*m_first, names, memory.first);
    if (m_second != nullptr)
        SelectName(*m_second, names, memory.second);
    if (m_output != nullptr)
        SelectName(*m_output, names, memory.output);
}

void CombineSpotsSetsDlg::SelectName(QPopUpList& combo, const NStringArray& names,
                                     const NString& name)
{
    // A name at index 2 is selected at row 3. A name that is not in the list gives -1 and so row
    // 0, the current selection, which also covers a remembered set that has since gone.
    combo.SetSelection(names.IndexOf(name, false) + 1);
}

void CombineSpotsSetsDlg::GetSelectedText(QPopUpList& combo, NString& out)
{
    combo.GetItemText(combo.GetSelection(), out);
}

bool CombineSpotsSetsDlg::Ask(Sheet& sheet, const NBaseString& title, NString& first,
                              NString& second, NString& output, int& op)
{
    NStringArray names;
    CollectSheetSetNames(sheet, names);
    return Ask(names, title, first, second, output, op);
}

bool CombineSpotsSetsDlg::Ask(const NStringArray& names, const NBaseString& title, NString& first,
                              NString& second, NString& output, int& op)
{
    CombineSpotsSetsDlg dialog(names);
    // The loop below uses all four combos unchecked, so a window lacking one counts as cancelled.
    if (dialog.m_first == nullptr || dialog.m_second == nullptr || dialog.m_operator == nullptr ||
        dialog.m_output == nullptr)
        return false;
    for (;;)
    {
        if (!dialog.RunModal())
            return false;
        NString name;
        // The output is read as text and not by row, because it may be a new name that is in no
        // row.
        dialog.m_output->GetText(name);
        if (name.IsEmpty())
        {
            ShowMessage(nullptr, NMessageKind::Warning, title, NStr("Please choose a name"),
                        NStr("The ouput name cannot be empty."), -1);
            continue;
        }
        // The reserved set holds the saved enabled peaks: a combination must not replace it.
        if (name.Matches(NStr(SpotsSetManager::kCurrentActivePeaks), false) ||
            !CheckCategoryName(title, name, false))
        {
            ShowMessage(nullptr, NMessageKind::Warning, title, NStr("Please choose another name"),
                        ReservedDetail(name), -1);
            continue;
        }
        // The question comes only for a name already in the list, and never for the current
        // selection. Answering No shows the dialog again.
        if (!name.Matches(NStr(kCurrentSelection), false) && names.IndexOf(name, true) >= 0 &&
            !AskQuestion(nullptr, QuestionKey::NoKey, title,
                         NStr("Do you want to overwrite the existing Peak Set?"),
                         NStr("A Peak Set with the same name already exists."), NString::Empty(),
                         true, NStr("Yes"), NStr("No"), false, false))
            continue;
        // The caller's variables are first written here, so they keep their values after a cancel.
        // A negative row, meaning no operator is selected, becomes 0, "And".
        op = dialog.m_operator->GetSelection();
        if (op < 0)
            op = 0;
        GetSelectedText(*dialog.m_first, first);
        GetSelectedText(*dialog.m_second, second);
        // An input without text stands for the current selection, so the caller does not receive
        // an empty input name.
        if (first.IsEmpty())
            first = NStr(kCurrentSelection);
        if (second.IsEmpty())
            second = NStr(kCurrentSelection);
        output = name;
        // Stored after the replacements above, so the next dialog is offered the same answers the
        // caller received.
        Memory& memory = Remembered();
        memory.op = op;
        memory.first = first;
        memory.second = second;
        memory.output = output;
        return true;
    }
}

void CombineSpotsSetsDlg::ResetMemory()
{
    // Affects dialogs made afterwards; one that already exists read the memory in its constructor.
    Remembered() = Memory();
}
