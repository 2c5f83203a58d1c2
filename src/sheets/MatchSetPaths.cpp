/*
 * Builds backslash-joined paths by walking from a node up to its root, and searches a class tree
 * downwards by name.
 */
#include "sheets/MatchSetPaths.h"

#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"

#include <strings.h>

std::string MatchSetPath(const NPopulation* node)
{
    std::string path;
    for (; node != nullptr; node = node->GetParent())
    {
        // A leaf's own name is an identifier; users know it by its MS-Run's file name.
        NString name = node->GetName();
        if (dynamic_cast<const NPopulationLeaf*>(node) != nullptr)
            node->GetFileName(name);
        // Each ancestor goes in front: "x.raw" under "B" under "A" grows as "x.raw", "B\x.raw",
        // "A\B\x.raw".
        path = std::string(name.GetText()) + (path.empty() ? "" : "\\") + path;
    }
    return path;
}

std::string ClassPath(const NClass* cls)
{
    std::string path;
    // Stops at the class without a parent, so the class root's name never appears and the root
    // itself yields an empty path.
    for (; cls != nullptr && cls->GetParent() != nullptr; cls = cls->GetParent())
        path = std::string(cls->GetName().GetText()) + (path.empty() ? "" : "\\") + path;
    return path;
}

const NClass* FindClassNamed(const NClass* cls, const char* name)
{
    if (cls == nullptr)
        return nullptr;
    if (strcasecmp(cls->GetName().GetText(), name) == 0)
        return cls;
    for (int i = 0; i < cls->GetChildCount(); ++i)
        if (const NClass* found = FindClassNamed(cls->GetChild(i), name))
            return found;
    return nullptr;
}
