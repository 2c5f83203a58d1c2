#pragma once

#include "command/NParameterList.h"

#include <memory>

class GelPane;
class GlobalID;

/// The MS-Run of a pane as its project knows it: the list "GelProject" holding the identifier
/// ("Id") that the linked project gives the MS-Run.
class GelProjectIdParam : public NParameterList::Def
{
public:
    GelProjectIdParam();
    [[nodiscard]] static const GelProjectIdParam& Instance();
    /// A new definition; null when memory runs out.
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();

    /// "Id" = the identifier the linked project gives the pane's MS-Run; the nil identifier
    /// without a pane or a link.
    static void WritePane(GelPane* pane, NParameter& list);
    /// The identifier of "Id" (nil when it is none).
    static bool Read(NParameter& list, GlobalID& identifier);
};
