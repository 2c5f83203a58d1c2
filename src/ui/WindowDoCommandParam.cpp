/*
 * Builds one shared definition of a window command's parameters when Instance is first called, and
 * returns that same object for the rest of the process.
 */
#include "ui/WindowDoCommandParam.h"

#include "command/BaseWindowParam.h"

#include <memory>

WindowDoCommandParam::WindowDoCommandParam()
{
    AddDef([] { return std::unique_ptr<NParameter::Def>(std::make_unique<BaseWindowParam>()); });
    AddInt(NStr("Cmd Id"), 0, 0, 2147483647);
    AddString(NStr("Cmd Name"), NString::Empty(), true);
}

const WindowDoCommandParam& WindowDoCommandParam::Instance()
{
    static const WindowDoCommandParam instance;
    return instance;
}
