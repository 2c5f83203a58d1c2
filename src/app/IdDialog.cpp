/*
 * Asks the user for an identifier through a generic parameter dialog with a single text field, and
 * registers that dialog as the presenter used by IdParam.
 */
#include "app/IdDialog.h"

#include "base/NStringArray.h"
#include "ui/ParameterHandler.h"
#include "ui/QResource.h"

namespace
{
constexpr int kParameterResource = 4000;

// Adapts the validator, which travels as the dialog's untyped data pointer, to the dialog's
// callback. The flag is written only on refusal; a null validator accepts whatever was entered.
void Check(const NStringArray& values, unsigned char* accepted, void* data)
{
    const auto validate = reinterpret_cast<IdParam::Validator>(data);
    if (validate != nullptr && !validate(values))
        accepted[0] = 0;
}
} // namespace

bool IdDialogPresenter::RunIdDialog(const NBaseString& title, const NBaseString& message,
                                    IdParam::Validator validate, NString& text)
{
    static const ParameterHandler::Field kFields[] = {{"ID :", ParameterHandler::kText, "", "", 0, 0}};
    ParameterHandler dialog(QWindowResource(kParameterResource), nullptr, title, message, kFields,
                            1, &Check, reinterpret_cast<void*>(validate));
    NStringArray values;
    if (!dialog.RunAndGetValues(&values) || values.GetCount() == 0)
        return false;
    text = *values[0];
    return true;
}

void InstallIdDialog()
{
    static IdDialogPresenter presenter;
    (void)IdParam::Install(&presenter);
}
