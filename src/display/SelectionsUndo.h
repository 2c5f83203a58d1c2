#pragma once

#include "base/NDynamicArray.h"
#include "display/GelMoveZoomUndo.h"

#include <cstdint>

class GelPane;

/// The undo record of a pane's selection with its view: the selected peaks and annotations and
/// the origin and zoom, saved once; applying it exchanges them with the pane's, skipping
/// identifiers that no longer exist.
class SelectionsUndo : public GelMoveZoomUndo
{
public:
    using RuntimeClass = TRuntimeClass<SelectionsUndo, GelMoveZoomUndo>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Action flag bits: always set, and set with the keep flag.
    static constexpr int kSelectionFlag = 1;
    static constexpr int kKeepFlag = 2;

    /// Without a command the record is the click action "New User Selection"'s.
    SelectionsUndo(NCmd* command, bool keep);

    void Apply() override;
    /// Only the first call saves.
    void SaveState() override;

    [[nodiscard]] const NDynamicArray<std::int32_t>& GetPeaks() const { return m_peaks; }
    [[nodiscard]] const NDynamicArray<std::int32_t>& GetAnnotations() const
    {
        return m_annotations;
    }

private:
    /// The pane's selected annotations, and its selected peaks not shown through a selected
    /// annotation.
    static void Gather(const GelPane& pane, NDynamicArray<std::int32_t>& peaks,
                       NDynamicArray<std::int32_t>& annotations);

    NDynamicArray<std::int32_t> m_peaks;
    NDynamicArray<std::int32_t> m_annotations;
    bool m_captured = false;
};

/// Pushes a SelectionsUndo with command and keep on the pane's undo list.
void PushSelectionsUndo(GelPane& pane, NCmd* command, bool keep);
/// PushSelectionsUndo for each pane, the last first.
void PushSelectionsUndos(const NDynamicArray<GelPane*>& panes, NCmd* command, bool keep);
/// Saves and clears the pane's selection before a new one: unless forced, nothing (false) when
/// nothing is selected; otherwise a SelectionsUndo (under "Unselect All" without a command),
/// then everything the pane shows is unselected; true.
bool PushSelectionsUndoOfPane(GelPane& pane, NCmd* command, bool forced, bool keep);
/// Without a command a new undo batch is opened first; then PushSelectionsUndoOfPane for each
/// pane, the last first.
void PushSelectionsUndoOfPanes(const NDynamicArray<GelPane*>& panes, NCmd* command, bool forced,
                               bool keep);
