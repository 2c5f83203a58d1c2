#pragma once

#include "msrun/FileIdentity.h"

#include <cstdint>

/// Where new identities are bound: the file registry installs itself here when it exists.
///
/// Without one, a bound identity is simply the identity given.
class FileIdentityBinder
{
public:
    virtual ~FileIdentityBinder() = default;

    /// Binds identifier to path with kind (registering a new entry when the path is not known)
    /// and answers the identity as the registry then holds it.
    virtual FileIdentity Bind(const GlobalID& identifier, const NFilePath& path,
                              std::int32_t kind) = 0;

    /// The installed binder, or null; not owned.
    [[nodiscard]] static FileIdentityBinder* Get();
    /// Installs binder (null removes it) and answers the one it replaces.
    static FileIdentityBinder* Install(FileIdentityBinder* binder);
    /// Through the installed binder, or the identity as given.
    [[nodiscard]] static FileIdentity BindIdentity(const GlobalID& identifier,
                                                   const NFilePath& path, std::int32_t kind);
};
