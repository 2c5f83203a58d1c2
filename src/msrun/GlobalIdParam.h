#pragma once

#include "command/NParameterList.h"

#include <memory>

/// Unnamed list holding one universal identifier: "Id", its 8-4-4-4-12 text (nil by default).
class GlobalIdParam : public NParameterList::Def
{
public:
    GlobalIdParam();

    /// A new definition; null when memory runs out.
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
};
