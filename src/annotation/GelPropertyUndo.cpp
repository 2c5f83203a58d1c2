/*
 * Makes changes to a gel's properties undoable by keeping copies of their names and values. Record
 * must run before the change; Apply then exchanges the snapshot with the current properties, so
 * applying it again restores the changed state.
 */
#include "annotation/GelPropertyUndo.h"

#include "command/NUndoList.h"
#include "msrun/Gel.h"
#include "msrun/NGelProperties.h"

#include <memory>

void GelPropertiesSnapShot::TakeFrom(const NProperties& properties)
{
    m_values.clear();
    const auto& values = properties.GetValues();
    // Stored last first; RestoreTo walks backwards too, so properties a, b are set again as a, b.
    for (int i = values.GetCount() - 1; i >= 0; --i)
        m_values.push_back({NHashString(values[i].GetName()), NHashString(values[i].GetValue())});
}

void GelPropertiesSnapShot::RestoreTo(Gel& gel)
{
    NGelProperties replaced;
    // Must precede RemoveAll, or the state needed for the next Apply would be lost.
    replaced.CopyFrom(gel.GetProperties());
    gel.GetProperties().RemoveAll();
    for (auto it = m_values.rbegin(); it != m_values.rend(); ++it)
        (void)gel.SetProperty(it->name.GetText(), it->value.GetText());
    TakeFrom(replaced);
}

GelPropertyUndo::GelPropertyUndo(Gel& gel, NCmd* command) : NUndo(command)
{
    m_snapshot.TakeFrom(gel.GetProperties());
}

void GelPropertyUndo::Record(Gel& gel, NCmd* command)
{
    gel.GetUndoList().Push(std::make_unique<GelPropertyUndo>(gel, command));
}

void GelPropertyUndo::Apply()
{
    if (Gel* gel = GetFileData())
        m_snapshot.RestoreTo(*gel);
}

void GelPropertyUndo::SaveState()
{
    if (!m_snapshot.IsEmpty())
        return;
    if (Gel* gel = GetFileData())
        m_snapshot.TakeFrom(gel->GetProperties());
}
