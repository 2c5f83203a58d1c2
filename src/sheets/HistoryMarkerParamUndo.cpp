/*
 * Defines the parameter set of a history marker, a single text named "Marker" that starts empty,
 * and an undo record for it that holds no state.
 */
#include "sheets/HistoryMarkerParamUndo.h"

#include <new>

HistoryMarkerParam::HistoryMarkerParam()
{
    AddString(NStr("Marker"), NStr(""), true);
}

const HistoryMarkerParam& HistoryMarkerParam::Instance()
{
    // Built on the first call and shared by all callers, who get it as const.
    static const HistoryMarkerParam instance;
    return instance;
}

const NRuntimeInfo HistoryMarkerParamUndo::s_runtimeInfo("HistoryMarkerParamUndo");

int HistoryMarkerParamUndo::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* HistoryMarkerParamUndo::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& HistoryMarkerParamUndo::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

HistoryMarkerParamUndo::HistoryMarkerParamUndo(NCmd* command) : NUndo(command) {}

std::unique_ptr<NUndo> HistoryMarkerParamUndo::Create(NCmd* command)
{
    return std::unique_ptr<NUndo>(new (std::nothrow) HistoryMarkerParamUndo(command));
}

// Does nothing, so undoing or redoing this record changes no data.
void HistoryMarkerParamUndo::Apply() {}

void HistoryMarkerParamUndo::SaveState() {}
