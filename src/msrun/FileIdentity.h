#pragma once

#include "base/NFilePath.h"
#include "msrun/GlobalID.h"

#include <cstdint>

/// A file's identity as the program's file registry holds it: path, universal identifier and
/// file kind (1 for an MS-Run, -1 for none).
struct FileIdentity
{
    NFilePath path;
    GlobalID identifier;
    std::int32_t kind = -1;
};
