/*
 * Runs the table imports of annotations and descriptions: the commands get the path of a text or
 * XML table, then hand it to the import functions with the gels from the context. Without a path
 * nothing is imported.
 */
#include "app/AnnotationImportCommands.h"

#include "annotation/AnnotationImport.h"
#include "app/CategoryEditorDialogs.h"
#include "app/FilePathParam.h"
#include "base/NFilePath.h"
#include "base/NFileType.h"
#include "command/CommandContext.h"
#include "command/NCmd.h"

#include <vector>

namespace
{
constexpr NFileType::Type kTextTable = 11; // "Text (*.txt)"
constexpr NFileType::Type kXmlTable = 12;  // "XML (*.xml)"

bool AskTableFile(const NCmd& command, NFilePath& path)
{
    NDynamicArray<NFileType::Type> types;
    (void)types.Add(kTextTable);
    (void)types.Add(kXmlTable);
    return FilePathParam::GetPath(path, command.GetName().GetName(), types);
}

bool ImportLabels(NCmd& command, CommandContext& context, std::vector<AnnotationLabel*>& imported)
{
    // Cleared before the file question, so that a refused question leaves an empty list and not
    // labels from earlier.
    imported.clear();
    NFilePath path;
    if (!AskTableFile(command, path))
        return false;
    return ImportAnnotations(command, path, context.GetAllGels(), context.GetSelectedGels(),
                             imported);
}
} // namespace

bool ImportAnnotationsCommand(NCmd& command, CommandContext& context)
{
    std::vector<AnnotationLabel*> imported;
    (void)ImportLabels(command, context, imported);
    // Returns true even when no file was chosen, unlike ImportDescriptionsCommand, which passes
    // its result on.
    return true;
}

bool ImportAnnotationsAndCreatePeaksCommand(NCmd& command, CommandContext& context)
{
    std::vector<AnnotationLabel*> imported;
    (void)ImportLabels(command, context, imported);
    // The import's own result is dropped: this step runs on whatever labels were gathered, even
    // none, and alone decides the return value.
    return CreatePeaksOfImportedLabels(command, context.GetSheet(), imported);
}

bool ImportDescriptionsCommand(NCmd& command, CommandContext& context)
{
    NFilePath path;
    if (!AskTableFile(command, path))
        return false;
    return ImportDescriptions(command, path, context.GetSelectedGels());
}

bool DefineImportedCategory(const NBaseString& name, CategoryData& record)
{
    CreateAnnotationCategoryDlg dialog(name, record);
    return dialog.RunModal();
}
