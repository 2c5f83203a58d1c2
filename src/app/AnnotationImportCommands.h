#pragma once

class CategoryData;
class CommandContext;
class NBaseString;
class NCmd;

// The table imports of annotations and MS-Run descriptions, as the command table runs them: the
// file comes from the running script's "File Path", else from the file dialog, and is recorded.
bool ImportAnnotationsCommand(NCmd& command, CommandContext& context);               // 40209
bool ImportAnnotationsAndCreatePeaksCommand(NCmd& command, CommandContext& context); // 41069
bool ImportDescriptionsCommand(NCmd& command, CommandContext& context);              // 41068

/// The "Create Category" dialog for a category an imported table names.
bool DefineImportedCategory(const NBaseString& name, CategoryData& record);
