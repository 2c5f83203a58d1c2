#pragma once

#include "base/NDynamicArray.h"

#include <memory>
#include <vector>

class Annotation;
class BaseSpot;
class Gel;
class GelPane;
class NBaseString;
class NCmd;
class PasteLabelStruct;

/// Gives label entries to what is selected in several panes: their selected annotations, and
/// new annotations for their selected peaks without one. One record per MS-Run, so that panes
/// showing the same MS-Run label and count each annotation and peak once. Lives for one command
/// run.
class NCopyLabels
{
public:
    /// What one MS-Run's panes have selected.
    struct PaneSelection
    {
        GelPane* pane = nullptr;            // the first pane (from the last given) of the MS-Run
        Gel* gel = nullptr;
        std::vector<Annotation*> annotations; // each once
        std::vector<BaseSpot*> peaks;         // without linked annotation, each once
    };

    NCopyLabels() = default;
    NCopyLabels(const NCopyLabels&) = delete;
    NCopyLabels& operator=(const NCopyLabels&) = delete;
    virtual ~NCopyLabels();

    /// Replaces the records by those of panes (from the last); withPeaks adds the selected
    /// peaks: those without annotation, and for the others their first annotation unless one
    /// of theirs is selected.
    void CollectSelection(const NDynamicArray<GelPane*>& panes, bool withPeaks);
    /// Mode 0 silently, 1 confirmed with the first annotation of each MS-Run asking before a
    /// replacement, 2 confirmed with every annotation asking. False when the confirmation was
    /// refused; true otherwise, also when nothing is selected.
    bool Apply(int mode, NCmd* command, const std::vector<const PasteLabelStruct*>& entries,
               const NBaseString& word);

    /// The confirmation's detail for these counts and entries.
    [[nodiscard]] static std::string BuildMessage(int annotations, int peaks, int runs,
                                                  const std::vector<const PasteLabelStruct*>& entries);

    [[nodiscard]] const std::vector<std::unique_ptr<PaneSelection>>& GetSelections() const
    {
        return m_selections;
    }
    [[nodiscard]] const NDynamicArray<GelPane*>& GetPanes() const { return m_panes; }

private:
    std::vector<std::unique_ptr<PaneSelection>> m_selections;
    NDynamicArray<GelPane*> m_panes; // every pane that gave something, in the records' order
};
