#pragma once

#include "command/NParameterList.h"

#include <memory>

class GelPane;
class GlobalID;

/// The project of an MS-Run shown in a pane, as the list "Project" holding its identifier
/// ("Id"); written into the desktop state and read back.
class ProjectIdParam : public NParameterList::Def
{
public:
    ProjectIdParam();
    [[nodiscard]] static const ProjectIdParam& Instance();
    /// A new definition; null when memory runs out.
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();

    /// "Id" = the identifier of the project the pane's MS-Run is linked to; the nil identifier
    /// without a pane or a link.
    static void WritePane(GelPane* pane, NParameter& list);
    /// The identifier of "Id" (nil when it is none).
    static bool Read(NParameter& list, GlobalID& identifier);
    /// "Id" = the identifier's text.
    static void WriteIdentifier(const GlobalID& identifier, NParameter& list);
};
