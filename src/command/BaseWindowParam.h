#pragma once

#include "command/NParameterList.h"

#include <memory>

/// The list "Window" by which a window is named in command parameters: "Title" and "Id".
class BaseWindowParam : public NParameterList::Def
{
public:
    BaseWindowParam();

    static const BaseWindowParam& Instance();
    /// The list as a replayed script reads it: a run without a window records an empty
    /// "Title", which must read back.
    static const BaseWindowParam& ScriptInstance();
    /// A new definition of the script form, for lists that hold a window item.
    [[nodiscard]] static std::unique_ptr<NParameter::Def> CreateScript();

private:
    explicit BaseWindowParam(bool allowEmptyTitle);
};

/// The window list of the window class T, for NParameterList::Def::AddDef.
template <class T> class WindowParam : public BaseWindowParam
{
};
