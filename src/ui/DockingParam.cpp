/*
 * Describes the layout of the saved docking state as nested parameter definitions, with
 * Info::Create passed as the factory for each kind's sub-list.
 */
#include "ui/DockingParam.h"

#include "ui/QDockingManager.h"

#include <new>

DockingParam::DockingParam()
{
    SetName(NStr("Docking"));
    for (int kind = 0; kind < QDockingManager::kKindCount; ++kind)
    {
        NParameter::Def* item =
            AddNamedDef(NStr(QDockingManager::GetKindName(kind)), DockingParam::Info::Create);
        // Older files end after "Adjust Contrast".
        if (item != nullptr && kind >= 4)
            item->SetOptional(true);
    }
}

DockingParam::Info::Info()
{
    AddInt(NStr("Direction"), 0, 0, 3);
    AddInt(NStr("State"), 0, 0, 2);
    AddInt(NStr("Is Attached"), 0, 0, 1);
}

std::unique_ptr<NParameter::Def> DockingParam::Info::Create()
{
    // A failed allocation gives an empty pointer instead of an exception, which is why the caller
    // checks the item it gets back.
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) Info());
}

const DockingParam& GetDockingParam()
{
    static const DockingParam instance;
    return instance;
}
