#include "command/BaseWindowParam.h"

BaseWindowParam::BaseWindowParam()
{
    SetName(NStr("Window"));
    AddString(NStr("Title"), NString::Empty(), false);
    AddInt(NStr("Id"), 0, 0, 2147483647);
}

const BaseWindowParam& BaseWindowParam::Instance()
{
    static const BaseWindowParam instance;
    return instance;
}
