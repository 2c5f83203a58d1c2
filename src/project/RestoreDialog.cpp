#include "project/RestoreDialog.h"

#include "ui/QApplication.h"
#include "ui/QRadioText.h"
#include "ui/QResource.h"
#include "ui/XRadioGroup.h"

RestoreDialog::RestoreDialog()
    : QDialog(QWindowResource(kResourceId), nullptr, QApplication::Get(), false, nullptr)
{
    SetTitle(NStr("Restore Project"));
    // The group checks its first member when it is made; the user starts from no choice.
    if (QRadioText* radio = GetRadioText(kNewLocationId))
        if (XRadioGroup* group = radio->GetGroup())
            group->SetNotChecked(nullptr);
}

RestoreDialog::~RestoreDialog() = default;

bool RestoreDialog::IsNewLocation() const
{
    QRadioText* original = GetRadioText(kOriginalPathsId);
    return original == nullptr || !original->IsChecked();
}
