#pragma once

#include "resources/MenuTemplate.h"

/// The program's menu resources by identifier. The tables are compiled in; tests may add their
/// own. User-interface thread only.
class MenuResources
{
public:
    /// The menu resource with that identifier; null when there is none.
    [[nodiscard]] static const MenuTemplate* Find(int identifier);
    /// Adds a menu resource (not owned; it must outlive its use); one added later wins over an
    /// earlier one and over the compiled-in tables.
    static void Add(const MenuTemplate* menu);
    /// Removes a menu resource added with Add.
    static void Remove(const MenuTemplate* menu);
};
