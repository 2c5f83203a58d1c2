#pragma once

#include "command/NParameterList.h"

#include <cstdint>
#include <memory>

class GelID;
class GelPane;
class GlobalID;
class NFilePath;

/// The file identity of an MS-Run as a list "Gel": an unnamed list with the identifier "Id", an
/// unnamed list with "File Path", and the optional file kind "Type".
///
/// "Type" is undefined until set, so that a stored list without it reads as undefined.
class GelIdParam : public NParameterList::Def
{
public:
    GelIdParam();

    /// A new definition; null when memory runs out.
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();

    /// Fills a list of this definition.
    static void SetValues(const NBaseString& identifierText, const NFilePath& path,
                          std::int32_t kind, NParameter& list);
    /// Reads a list of this definition: an "Id" that is no identifier gives the nil identifier;
    /// kind is NUndefinedInt when "Type" is undefined.
    static void GetValues(NParameter& list, GlobalID& identifier, NFilePath& path,
                          std::int32_t& kind);

    /// Fills a list of this definition with the registry entry of the MS-Run shown in pane (the
    /// entry of no file when pane is null).
    static void WritePane(GelPane* pane, NParameter& list);
    /// Fills a list of this definition with the identifier, path and kind of the registry entry
    /// of identity.
    static void WriteGelID(const GelID& identity, NParameter& list);
    /// Binds identity to the path and identifier of a list of this definition, registering a new
    /// entry when the path is not known. An undefined "Type" binds as kind -1.
    static bool ReadGelID(NParameter& list, GelID& identity);
};
