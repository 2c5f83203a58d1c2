/*
 * Exports the selection boxes of several panes one by one, and imports a single box into all of
 * them. Both loops run from the last pane to the first.
 */
#include "display/CropAreas.h"

#include "base/MessageBox.h"
#include "base/NString.h"
#include "display/GelPane.h"
#include "display/SelectionBox.h"

void ExportCropAreas(const NDynamicArray<GelPane*>& panes)
{
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        GelPane& pane = *panes[i];
        const NString name = pane.GetName();
        const SelectionBox& box = pane.GetSelectionBox();
        if (!box.IsProper())
        {
            NString text(NStr("There's no crop area on "));
            text.Append(NStr("MS-Run"), NStr(" "), name, NStr("."));
            ShowMessage(nullptr, NMessageKind::Warning, NStr("Export Crop Area"), text, NStr(""),
                        -1);
            // A pane without a box does not stop the export of the remaining ones.
            continue;
        }
        NString title(NStr("Export Crop Area for "));
        title.Append(name);
        (void)box.Export(title, name);
    }
}

bool ImportCropAreas(const NDynamicArray<GelPane*>& panes)
{
    if (panes.GetCount() == 0)
        return false;
    // Read into a temporary box, built on the first pane, so that no pane is touched until the
    // import has succeeded.
    SelectionBox read(*panes[0]);
    if (!read.Import(NStr("Import Crop Area")))
        return false;
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        panes[i]->SetSelectionBox(read.GetRect(), read.GetAnchor());
    return true;
}
