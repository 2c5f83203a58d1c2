#pragma once
// The type library PAIRVECTLib as an in-code table, and the module's version block.

#include "pairvect/module/Pairvect.h"

#include <span>

/// The names of the batch interfaces' methods by dispid - 1 (IVasp, IVasp2, IVasp60).
extern const char* const kVaspMethodNames[32];

/// The 29 descriptions in the library's order.
std::span<const PairvectTypeDescription> PairvectTypeLibrary();
const PairvectVersionInfo& PairvectVersion();

inline constexpr const char* kTypeLibraryHelpString = "Pairvect Type Library Marvent V7.0";
