#pragma once

#include <cstdint>

class Gel;
class GelPane;
class GlobalID;

/// What an MS-Run's link to its project tells: the registry entry of the project, and the
/// identifier the project gives the MS-Run. The MS-Run model installs its own; without one no
/// MS-Run has a project link.
class GelProjectLink
{
public:
    virtual ~GelProjectLink() = default;

    /// The registry entry of the project the MS-Run is linked to; false without a link.
    virtual bool GetProjectEntry(Gel& gel, std::int32_t& entry) = 0;
    /// The identifier the linked project gives the MS-Run's entry; false without a link.
    virtual bool GetIdentifierInProject(Gel& gel, GlobalID& identifier) = 0;

    /// The installed link, or null; not owned.
    [[nodiscard]] static GelProjectLink* Get();
    /// The installed link when pane shows an MS-Run, which goes to gel; null otherwise.
    [[nodiscard]] static GelProjectLink* ForPane(GelPane* pane, Gel*& gel);
    /// Installs link (null removes it) and answers the one it replaces.
    static GelProjectLink* Install(GelProjectLink* link);
};
