#include "msrun/GlobalIdParam.h"

#include "msrun/GlobalID.h"

#include <new>

GlobalIdParam::GlobalIdParam()
{
    // May be empty: a text that is no identifier reads as the nil identifier.
    AddString(NStr("Id"), GlobalID().GetText(), true);
}

std::unique_ptr<NParameter::Def> GlobalIdParam::Create()
{
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) GlobalIdParam());
}
