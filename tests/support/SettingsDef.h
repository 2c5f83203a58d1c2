#pragma once

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "command/BaseWindowParam.h"
#include "command/NParameterList.h"

#include <memory>

/// Settings as the program declares them: every scalar kind, named and unnamed element lists, a
/// sub-list from a factory, and optional items whose default is undefined.
class SettingsDef : public NParameterList::Def
{
public:
    SettingsDef()
    {
        SetName(NStr("Settings"));
        AddInt(NStr("Count"), 3, 0, 10);
        AddFloat(NStr("Scale"), 0.5, -1.0f, 1.0f);
        AddString(NStr("Image X"), NStr("none"), true);
        AddFilePath(NStr("Data File"), NFilePath(NFilePath::Empty(), NStr("/d/a.raw")), false);
        AddNamedValuesDef(NStr("Files"), FileDef);
        AddStringValues(NStr("Tag"), NStr("t"), true);
        AddDef([]
               { return std::unique_ptr<NParameter::Def>(std::make_unique<BaseWindowParam>()); });
        AddInt(NStr("Limit"), NUndefinedInt, 0, 100)->SetOptional(true);
        AddString(NStr("Note"), NStr(""), true)->SetOptional(true);
        AddNamedValuesDef(NStr("Extras"), FileDef)->SetOptional(true);
        AddStringValues(NStr("Alias"), NStr("x"), true)->SetOptional(true);
    }

    /// The element of the "Files" list.
    static std::unique_ptr<NParameter::Def> FileDef()
    {
        return std::make_unique<StrValue::Def>(NStr("File"), NStr("a.txt"), false);
    }
};
