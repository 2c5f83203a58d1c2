/*
 * Keeps one program-wide binder pointer and sends BindIdentity through it, so code that needs an
 * identity does not depend on the registry directly.
 */
#include "msrun/FileIdentityBinder.h"

namespace
{
// Whoever installs a binder must replace it here before deleting it.
FileIdentityBinder* s_binder = nullptr;
} // namespace

FileIdentityBinder* FileIdentityBinder::Get()
{
    return s_binder;
}

FileIdentityBinder* FileIdentityBinder::Install(FileIdentityBinder* binder)
{
    FileIdentityBinder* previous = s_binder;
    s_binder = binder;
    return previous;
}

FileIdentity FileIdentityBinder::BindIdentity(const GlobalID& identifier, const NFilePath& path,
                                              std::int32_t kind)
{
    if (s_binder != nullptr)
        return s_binder->Bind(identifier, path, kind);
    FileIdentity identity;
    identity.path = path;
    identity.identifier = identifier;
    identity.kind = kind;
    return identity;
}
