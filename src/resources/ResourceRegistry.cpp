/*
 * Looks dialog templates up by number across the compiled tables and a list filled at run time.
 * Lookups try the run-time list first, so an added template hides a compiled one with the same
 * number, while the full listing keeps both. Only pointers are stored and returned; no template is
 * copied.
 */
#include "resources/ResourceRegistry.h"

#include <algorithm>
#include <array>

// The tables of each group of windows.
const std::vector<DialogTemplate>& ToolkitDialogs();
const std::vector<DialogTemplate>& GenericDialogs();
const std::vector<DialogTemplate>& WorkspaceDialogs();
const std::vector<DialogTemplate>& ProjectDialogs();
const std::vector<DialogTemplate>& DisplayDialogs();
const std::vector<DialogTemplate>& OptionsDialogs();
const std::vector<DialogTemplate>& DetectionDialogs();
const std::vector<DialogTemplate>& ReportDialogs();
const std::vector<DialogTemplate>& HistoryDialogs();

namespace
{

std::vector<const DialogTemplate*>& AddedDialogs()
{
    // Built on the first call, so adding works even during static initialisation.
    static std::vector<const DialogTemplate*> dialogs;
    return dialogs;
}

// The size must match the tables listed: a spare slot would be a null pointer, which the loops
// dereference.
std::array<const std::vector<DialogTemplate>*, 9> CompiledGroups()
{
    return {&ToolkitDialogs(), &GenericDialogs(), &WorkspaceDialogs(), &ProjectDialogs(),
            &DisplayDialogs(), &OptionsDialogs(), &DetectionDialogs(), &ReportDialogs(), &HistoryDialogs()};
}

} // namespace

const DialogTemplate* ResourceRegistry::Dialog(int identifier)
{
    const auto& added = AddedDialogs();
    // Backwards, so that of two added templates with one number the later is found.
    for (auto it = added.rbegin(); it != added.rend(); ++it)
    {
        if ((*it)->id == identifier)
            return *it;
    }
    for (const auto* group : CompiledGroups())
    {
        for (const DialogTemplate& dialog : *group)
        {
            if (dialog.id == identifier)
                return &dialog;
        }
    }
    return nullptr;
}

std::vector<const DialogTemplate*> ResourceRegistry::AllDialogs()
{
    std::vector<const DialogTemplate*> all;
    for (const auto* group : CompiledGroups())
    {
        for (const DialogTemplate& dialog : *group)
            all.push_back(&dialog);
    }
    const auto& added = AddedDialogs();
    all.insert(all.end(), added.begin(), added.end());
    return all;
}

void ResourceRegistry::AddDialog(const DialogTemplate* dialog)
{
    AddedDialogs().push_back(dialog);
}

void ResourceRegistry::RemoveDialog(const DialogTemplate* dialog)
{
    // Compares addresses, not numbers: another template with the same number stays, a pointer
    // added twice goes entirely, an unknown one changes nothing.
    auto& added = AddedDialogs();
    added.erase(std::remove(added.begin(), added.end(), dialog), added.end());
}
