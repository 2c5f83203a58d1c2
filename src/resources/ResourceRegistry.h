#pragma once

#include "resources/DialogTemplate.h"

#include <vector>

/// The program's dialog resources by identifier. The tables are compiled in; tests may add
/// their own. User-interface thread only.
class ResourceRegistry
{
public:
    /// The dialog resource with that identifier; null when there is none.
    [[nodiscard]] static const DialogTemplate* Dialog(int identifier);
    /// Every dialog resource, the compiled-in ones first.
    [[nodiscard]] static std::vector<const DialogTemplate*> AllDialogs();
    /// Adds a dialog resource (not owned; it must outlive its use); one added later wins over
    /// an earlier one with the same identifier.
    static void AddDialog(const DialogTemplate* dialog);
    /// Removes a dialog resource added with AddDialog.
    static void RemoveDialog(const DialogTemplate* dialog);
};
