/*
 * Lets the user pick description categories of MS-Runs, either one to add or several to delete.
 * Both dialogs take their names from GatherNames, which collects them from the gels' properties.
 * The adding dialog also offers the permanent categories from the preferences and preselects the
 * name remembered from the last confirmed choice.
 */
#include "annotation/DescriptionDialogs.h"

#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "base/NStringArray.h"
#include "msrun/Gel.h"
#include "prefs/GelDescriptionCategoryManager.h"
#include "prefs/NUserPreferences.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/NDialogComboSelector.h"
#include "ui/NDialogSelector.h"
#include "ui/QResource.h"

#include <vector>

#include <strings.h>

namespace
{
/// The names of the description categories of gels, with the permanent ones when given, sorted
/// in natural order.
void GatherNames(const NDynamicArray<Gel*>& gels, const GelDescriptionCategoryManager* permanent,
                 NStringArray& names)
{
    // These pointers are borrowed from the gels, whose entries must not be null.
    std::vector<const NProperties*> properties;
    for (int i = 0; i < gels.GetCount(); ++i)
        properties.push_back(&gels[i]->GetProperties());
    GelDescriptionCategoryManager categories;
    categories.Gather(properties, permanent);
    categories.GetNames(names);
    names.Sort();
}
} // namespace

NString& RememberedDescriptionCategory()
{
    // Returned by reference because ChooseDescriptionCategory both reads and overwrites it.
    static NString remembered;
    return remembered;
}

bool ChooseDescriptionCategory(NString& name)
{
    NDynamicArray<Gel*> gels;
    // Without a sheets manager the gel list stays empty, and only permanent categories can be
    // offered.
    if (SheetsManager* sheets = GetSheetsManager())
        sheets->GetAllGels(gels);
    const NUserPreferences* preferences = Sheet::GetUserPreferences();
    NStringArray names;
    GatherNames(gels, preferences != nullptr ? &preferences->gelCategories : nullptr, names);

    NDialogComboSelector dialog(NStr("Add MS-Run Description"),
                                NStr("Select an existing category or create a new one."), names,
                                QWindowResource(NDialogComboSelector::kResourceId));
    const NString& remembered = RememberedDescriptionCategory();
    // The lengths are compared first because strncasecmp looks only at the remembered length:
    // "Dose" would otherwise also select "Dose 2". Case is ignored, and without a match no index
    // is selected here.
    for (int i = 0; i < names.GetCount(); ++i)
        if (names[i]->GetLength() == remembered.GetLength() &&
            strncasecmp(names[i]->GetText(), remembered.GetText(),
                        std::size_t(remembered.GetLength())) == 0)
        {
            dialog.SelectIndex(i);
            break;
        }
    // A separate text keeps name and the remembered category unchanged when the dialog is
    // cancelled.
    NString text;
    if (!dialog.RunAndGetText(text))
        return false;
    text.Trim(false);
    text.Trim(true);
    name = text;
    RememberedDescriptionCategory() = text;
    return true;
}

bool ChooseDescriptionsToDelete(const NBaseString& title, const NDynamicArray<Gel*>& gels,
                                NStringArray& names)
{
    // Cleared first so that the early return below leaves no names from a previous call.
    names.DeleteAll();
    NStringArray categories;
    // No permanent categories are passed, since only descriptions the gels carry can be deleted
    // from them.
    GatherNames(gels, nullptr, categories);
    if (categories.GetCount() == 0)
    {
        ShowMessage(nullptr, NMessageKind::Information, title,
                    NStr("The selected MS-Runs have no description."), NString::Empty(), -1);
        return false;
    }
    NDialogSelector dialog(title, NStr("Please select a description."), categories, true, nullptr);
    return dialog.SelectManyTexts(&names);
}
