#include "ui/QDockingManager.h"

#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "command/NParameterList.h"
#include "ui/DockingParam.h"

#include <new>

namespace
{
struct KindDefault
{
    const char* name;
    DockingEntry entry;
};

constexpr KindDefault kKinds[QDockingManager::kKindCount] = {
    {"Workspace Window", {QDockingManager::kLeft, QDockingManager::kDocked, true}},
    {"Text Report", {QDockingManager::kBottom, QDockingManager::kDocked, true}},
    {"Graphical Report", {QDockingManager::kRight, QDockingManager::kDocked, true}},
    {"Adjust Contrast", {QDockingManager::kLeft, QDockingManager::kDocked, true}},
    {"Chromatogram Report", {QDockingManager::kRight, QDockingManager::kDocked, true}},
    {"Mass Spectra Report", {QDockingManager::kBottom, QDockingManager::kDocked, true}},
    {"Cursor Information", {QDockingManager::kLeft, QDockingManager::kDocked, true}},
};

/// Whether the sub-list element at the reader's cursor holds each of the entry's values.
bool HoldsAllValues(const NInputXML& reader, const NParameterList::Def& info)
{
    for (int i = 0; i < info.GetItemCount(); ++i)
        if (!GoToNode(reader.GetNode(), info.GetItem(i).GetName(), nullptr, false))
            return false;
    return true;
}
} // namespace

QDockingManager::QDockingManager()
{
    for (int kind = 0; kind < kKindCount; ++kind)
        m_table[kind] = kKinds[kind].entry;
}

QDockingManager::~QDockingManager() = default;

QDockingManager& QDockingManager::GetDockingManager()
{
    static QDockingManager instance;
    return instance;
}

const char* QDockingManager::GetKindName(int kind)
{
    return kKinds[kind].name;
}

bool QDockingManager::IsToolWindowKind(int kind)
{
    return kind == 0 || kind == 3 || kind == 6 || kind == 8;
}

void QDockingManager::WriteDockingState(NOutputXML& writer) const
{
    std::unique_ptr<NParameterList> list = GetDockingParam().NewList();
    if (list == nullptr)
        throw std::bad_alloc();
    for (int kind = 0; kind < kKindCount; ++kind)
    {
        NParameter* info = list->GetAt(kind);
        info->GetAt(0)->SetInt(m_table[kind].side);
        info->GetAt(1)->SetInt(m_table[kind].state);
        info->GetAt(2)->SetInt(m_table[kind].attached ? 1 : 0);
    }
    writer.WriteParameters(*list);
}

void QDockingManager::ReadDockingState(NInputXML& reader)
{
    const DockingParam& definition = GetDockingParam();
    if (!reader.EnterNode(definition.GetName(), false))
        return;
    for (int kind = 0; kind < kKindCount; ++kind)
    {
        const auto& infoDef = static_cast<const NParameterList::Def&>(definition.GetItem(kind));
        if (!reader.EnterNode(infoDef.GetName(), false))
            continue;
        if (HoldsAllValues(reader, infoDef))
        {
            std::unique_ptr<NParameterList> info = infoDef.NewList();
            if (info == nullptr)
                throw std::bad_alloc();
            if (info->ReadXML(reader.GetNode(), false))
                m_table[kind] = {info->GetAt(0)->GetInt(), info->GetAt(1)->GetInt(),
                                 info->GetAt(2)->GetInt() != 0};
        }
        reader.LeaveNode();
    }
    reader.LeaveNode();
}
