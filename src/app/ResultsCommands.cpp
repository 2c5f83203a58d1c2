#include "app/ResultsCommands.h"

#include "app/FilePathParam.h"
#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NFileType.h"
#include "base/Vocabulary.h"
#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "results/QuorinResults.h"

namespace
{
constexpr NFileType::Type kTextTable = 11; // "Text (*.txt)"
} // namespace

bool ImportQuorinIdentificationsCommand(NCmd& command, CommandContext& context)
{
    const NBaseString& title = command.GetName().GetName();
    const NDynamicArray<Gel*>& gels = context.GetSelectedGels();
    if (gels.GetCount() != 1)
    {
        ShowMessage(nullptr, NMessageKind::Error, title,
                    NString(NStr("You need to have only one selected "), GetRunTerm(), NStr(".")),
                    NString::Empty(), -1);
        return true;
    }
    NDynamicArray<NFileType::Type> types;
    (void)types.Add(kTextTable);
    NFilePath path;
    if (!FilePathParam::GetPath(path, title, types))
        return false;
    Quorin::Results reader(title);
    if (ReadQuorinResults(reader, path))
        (void)CreateQuorinAnnotations(reader, *gels[0]);
    return true;
}
