#pragma once

#include "base/NDynamicArray.h"

/// A list of model objects, each with a tag chosen by its maker (a plot's object index, a row),
/// that can name the tags of the objects it shares with another list of its kind. The lists of
/// selected objects across MS-Runs implement it; plots see them only through it.
class CommonObjectsList
{
public:
    virtual ~CommonObjectsList() = default;
    /// Replaces out with the tags of this list's objects that other holds too; empty when other
    /// is a list of another kind.
    virtual void CollectCommonIndices(const CommonObjectsList& other,
                                      NDynamicArray<int>& out) const = 0;
};
