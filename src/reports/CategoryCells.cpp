/*
 * Turns annotation labels into table cell values and writes an edited cell back as a label.
 * Reading picks the kind of value from the category's type and from whether the label has a
 * number. Writing finds the category by the column's caption, records the annotation for undo and
 * then sets or deletes the label.
 */
#include "reports/CategoryCells.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationUndo.h"
#include "annotation/CategoryLabel.h"
#include "base/NDynamicArray.h"
#include "command/NUndoList.h"
#include "prefs/CategoryData.h"
#include "prefs/SharedCategoryData.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"

#include "prefs/ParseNumber.h"

namespace
{
constexpr int kEditedState = 4;
} // namespace

void GetEmptyCategoryValue(const NBaseString& category, NTable::ItemValue& out)
{
    const CategoryData* definition = SharedCategoryData::Find(category);
    if (definition == nullptr || definition->IsNumerical())
        out.SetUndefined(NTable::ItemValue::kReal);
    else if (definition->GetType() == CategoryDataBase::kSet)
        out.SetByte(0);
    else
        out.SetText(NStr::Empty());
}

void GetLabelCellValue(const AnnotationLabel* label, const NBaseString& category,
                       NTable::ItemValue& out)
{
    if (label == nullptr)
    {
        GetEmptyCategoryValue(category, out);
        return;
    }
    const CategoryLabel& value = label->GetValue();
    const NString& text = value.GetText();
    // The set test comes before the number test, so a label of a "Set" category reads as true even
    // if it also has a number. The type comes from the label's own category, while the empty value
    // above is looked up by name.
    if (label->GetCategory().GetDefinition().GetType() == CategoryDataBase::kSet)
        out.SetByte(1, text.GetText());
    else if (value.GetNumber() == kNoNumber)
        out.SetText(text);
    else
        out.SetNumber(value.GetNumber(), NTable::ItemValue::kReal, text.GetText());
}

bool EditCategoryCell(NCmd& command, Annotation& annotation, const NTable& table, int column,
                      const NBaseString& newText)
{
    const NColumnArray& columns = table.GetColumns();
    if (column < 0 || column >= int(columns.size()) ||
        columns[std::size_t(column)].propertyId != kLabelProperty)
        return false;
    const NString category = columns[std::size_t(column)].caption;
    // The batch and the undo record come before the first change, so that the record holds the
    // annotation's old state.
    NUndoList::OpenBatch();
    AnnotationsUndoCreator undo(&command);
    undo.Record(annotation);
    NDynamicArray<GelPane*> panes;
    if (const Sheet* sheet = GetCurrentSheet())
        sheet->GetSelectedPanes(panes);
    if (newText.IsEmpty())
    {
        // The overlays are marked before the deletion, because deleting the last label also
        // deletes the annotation, which must not be touched after that.
        annotation.SetOverlaysState(panes, kEditedState);
        if (AnnotationLabel* label = annotation.FindLabel(category))
            (void)annotation.DeleteLabel(label, true);
    }
    else if (AnnotationLabel* label = annotation.SetLabel(category, newText))
        label->SetOverlaysState(panes, kEditedState);
    return true;
}
