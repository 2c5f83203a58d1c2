/*
 * Builds the "Window" parameter list in two forms, which differ only in whether an empty "Title"
 * is accepted.
 */
#include "command/BaseWindowParam.h"

BaseWindowParam::BaseWindowParam() : BaseWindowParam(false) {}

BaseWindowParam::BaseWindowParam(bool allowEmptyTitle)
{
    SetName(NStr("Window"));
    AddString(NStr("Title"), NString::Empty(), allowEmptyTitle);
    AddInt(NStr("Id"), 0, 0, 2147483647);
}

const BaseWindowParam& BaseWindowParam::Instance()
{
    // Built on the first call and kept until exit, so callers may hold on to the reference.
    static const BaseWindowParam instance;
    return instance;
}

const BaseWindowParam& BaseWindowParam::ScriptInstance()
{
    static const BaseWindowParam instance(true);
    return instance;
}

std::unique_ptr<NParameter::Def> BaseWindowParam::CreateScript()
{
    // std::make_unique could not reach the private constructor, hence the plain new.
    return std::unique_ptr<NParameter::Def>(new BaseWindowParam(true));
}
