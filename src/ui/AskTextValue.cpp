/*
 * Asks two kinds of modal question, one for a typed value and one for an existing file, and writes
 * out only on success. The value question runs one ParameterHandler with a single field again and
 * again until the value passes the checks or the user cancels.
 */
#include "ui/AskTextValue.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NStringArray.h"
#include "ui/ParameterHandler.h"
#include "ui/QLoadFileDialog.h"
#include "ui/QResource.h"

#include <string>

namespace
{
constexpr int kValueDialogId = 10049;
} // namespace

bool AskTextValue(const NBaseString& title, const NBaseString& label, const NBaseString& initial,
                  NString& out, bool fileName, QBaseWindow* parent)
{
    // The field description holds bare pointers into fieldLabel and initialText, so both are named
    // locals declared before the dialog and outlive it.
    const NString fieldLabel(label, NStr(":"));
    const std::string initialText(initial.GetText(), std::size_t(initial.GetLength()));
    const ParameterHandler::Field field{fieldLabel.GetText(), ParameterHandler::kText, "",
                                        initialText.c_str(), 0, 0};
    ParameterHandler dialog(QWindowResource(kValueDialogId), parent, title, NString(), &field, 1,
                            nullptr, nullptr);
    for (;;)
    {
        NStringArray values;
        if (!dialog.RunAndGetValues(&values))
            return false;
        const NString& value = *values[0];
        NString error;
        // Emptiness is tested first, so an empty file name gets this message and not the file name
        // one: label "Name" gives "The Name can not be empty."
        if (value.IsEmpty())
            error.AssignConcat(NStr("The "), label, NStr(" can not be empty."));
        else if (fileName && !NFilePath::IsValidFileName(value))
            NFilePath::GetInvalidFileNameText(error);
        if (error.IsEmpty())
        {
            out = value;
            return true;
        }
        ShowMessage(nullptr, NMessageKind::Error, title, error, NString(), -1);
    }
}

bool AskLoadFile(QBaseWindow* parent, const NBaseString& title,
                 const NDynamicArray<NFileType::Type>& types, NFilePath& out)
{
    QLoadFileDialog dialog(title, parent, types, 1);
    // A run that succeeds without a path counts as cancelled, which keeps the read of element 0
    // within bounds.
    if (!dialog.Run() || dialog.GetPaths().GetCount() == 0)
        return false;
    out = *dialog.GetPaths()[0];
    return true;
}
