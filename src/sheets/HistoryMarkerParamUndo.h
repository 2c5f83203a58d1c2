#pragma once

#include "command/NParameterList.h"
#include "command/NUndo.h"

#include <memory>

/// The parameter of "Insert Mark in History": an unnamed list with the text "Marker".
class HistoryMarkerParam : public NParameterList::Def
{
public:
    HistoryMarkerParam();
    [[nodiscard]] static const HistoryMarkerParam& Instance();
};

/// The pane entry of a history marker: it saves and changes nothing, so that the marker
/// becomes an entry of the panes' undo and history lists.
class HistoryMarkerParamUndo : public NUndo
{
public:
    using RuntimeClass = TRuntimeClass<HistoryMarkerParamUndo, NUndo>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    explicit HistoryMarkerParamUndo(NCmd* command);
    [[nodiscard]] static std::unique_ptr<NUndo> Create(NCmd* command);

    void Apply() override;
    void SaveState() override;
};
