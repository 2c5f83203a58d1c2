/*
 * Collects copies of registered names in one shared list, which owns them until the program ends.
 */
#include "command/NNamesManager.h"

#include "base/NException.h"

#include <memory>

NNamesManager& NNamesManager::Instance()
{
    static NNamesManager manager;
    return manager;
}

NNamesManager::~NNamesManager()
{
    m_names.DeleteAll();
}

void NNamesManager::Register(const NBaseString& name)
{
    if (name.IsEmpty())
        return;
    // The unique_ptr frees the copy if Add fails.
    auto entry = std::make_unique<NHashString>(name);
    if (!m_names.Add(entry.get()))
        throw QMemoryException();
    entry.release();
}
