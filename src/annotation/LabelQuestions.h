#pragma once

#include <vector>

class CategoryData;
class CategoryFilter;
class NBaseString;

/// The acceptance test of the label text question: not empty ("The label text cannot be
/// empty."), then the asking manager's CheckLabel when a definition of the name is registered,
/// else the asked definition's own constraint check. Messages are shown; false refuses.
bool AcceptLabelText(const NBaseString& text);

/// One of offered or a new name passing the category name rules, a new one defined in the
/// "Create Category" dialog; out receives the definition. False when cancelled.
using CategoryDefinitionAsker = bool (*)(const NBaseString& title,
                                         const std::vector<CategoryData*>& offered,
                                         const CategoryFilter& filter, const NBaseString& word,
                                         CategoryData& out);
/// Installed by the program at start (the dialogs live above this folder); answers the one it
/// replaces.
CategoryDefinitionAsker InstallCategoryDefinitionAsker(CategoryDefinitionAsker asker);
/// The installed asker; false when none is installed.
bool AskCategoryDefinition(const NBaseString& title, const std::vector<CategoryData*>& offered,
                           const CategoryFilter& filter, const NBaseString& word,
                           CategoryData& out);
