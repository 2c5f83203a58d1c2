#pragma once

#include "display/GelProjectLink.h"

/// The project link of MS-Runs shown from a match-set leaf: the registry entry of the leaf's
/// project and the identifier of the leaf's data file. MS-Runs without a leaf have no link.
class LeafProjectLink : public GelProjectLink
{
public:
    bool GetProjectEntry(Gel& gel, std::int32_t& entry) override;
    bool GetIdentifierInProject(Gel& gel, GlobalID& identifier) override;
};
