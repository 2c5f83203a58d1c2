#pragma once

#include "base/NDynamicArray.h"
#include "base/NString.h"
#include "command/NParameterList.h"
#include "command/NUndo.h"

class CommandContext;
class Gel;
class NBaseString;
class NCmd;

/// "Rename Category": item 0 the category (a SetCategoryParam list), item 1 "New name".
class RenameCategoryParam : public NParameterList::Def
{
public:
    RenameCategoryParam();
    [[nodiscard]] static const RenameCategoryParam& Get();
};

/// "Delete Category": item 0 the category (a SetCategoryParam list).
class DeleteCategoryParam : public NParameterList::Def
{
public:
    DeleteCategoryParam();
    [[nodiscard]] static const DeleteCategoryParam& Get();
};

/// One renaming in one MS-Run; each Apply renames back and swaps the names, so one record undoes
/// and redoes.
class RenameCategoryUndo : public NUndo
{
public:
    RenameCategoryUndo(NCmd* command, const NBaseString& oldName, const NBaseString& newName);

    void Apply() override;
    void SaveState() override {}

private:
    NString m_first;  // put back by the next Apply
    NString m_second; // in place now
};

/// Asks a new name for the category old (the rename box, which refuses an empty name); false
/// when cancelled or when the name differs from old only in letter case.
bool AskNewCategoryName(NString& newName, const NBaseString& oldName);

/// The category of runs to rename and its new name: from a running script's parameters or asked
/// and recorded. The category must allow renaming and not be persistent (from a script too); the
/// new name must be a valid category name that no selected MS-Run and no program-wide definition
/// has (asked again until it is). False when cancelled or refused.
bool AskCategoryRename(const NParameterList::Def& definition, NString& oldName, NString& newName,
                       const NDynamicArray<Gel*>& runs);
/// The category of runs to delete, from a running script's parameters or asked and recorded; it
/// must allow deleting and not be persistent (from a script too). False when cancelled or refused.
bool AskCategoryToDelete(const NParameterList::Def& definition, NString& name,
                         const NDynamicArray<Gel*>& runs);

bool RenameCategoryCommand(NCmd& command, CommandContext& context); // 40149
bool DeleteCategoryCommand(NCmd& command, CommandContext& context); // 41052

/// Answers the rename box in place of the user (tests); none installed: the real dialog.
class CategoryNamePresenter
{
public:
    virtual ~CategoryNamePresenter() = default;
    /// The text typed into the box titled title under label, starting from initial; false for
    /// Cancel.
    virtual bool AskText(const NBaseString& title, const NBaseString& label,
                         const NBaseString& initial, NString& out) = 0;
    /// Answers the one it replaces; not owned.
    static CategoryNamePresenter* Install(CategoryNamePresenter* presenter);
};
