#pragma once

#include "base/NDynamicArray.h"
#include "base/NHashString.h"

/// Every command and parameter name registered since start, in order, duplicates included.
class NNamesManager
{
public:
    static NNamesManager& Instance();

    NNamesManager(const NNamesManager&) = delete;
    NNamesManager& operator=(const NNamesManager&) = delete;
    ~NNamesManager();

    /// Appends the name; an empty name is ignored.
    void Register(const NBaseString& name);
    [[nodiscard]] const NDynamicArray<NHashString*>& GetNames() const { return m_names; }

private:
    NNamesManager() = default;

    NDynamicArray<NHashString*> m_names; // owned
};
