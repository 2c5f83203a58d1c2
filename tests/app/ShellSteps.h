#pragma once

#include "command/NAction.h"
#include "command/NUndoList.h"
#include "command/UndoBatchChooser.h"

#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

/// Pointer actions played one per tick of a timer, so that they go on inside the modal loop
/// of the mouse task that a press starts.
class PointerScript : public wxTimer
{
public:
    explicit PointerScript(std::vector<std::function<void(wxUIActionSimulator&)>> steps)
        : m_steps(std::move(steps))
    {
    }
    void Notify() override
    {
        if (m_next < m_steps.size())
            m_steps[m_next++](m_mouse);
        if (m_next == m_steps.size())
            Stop();
    }
    [[nodiscard]] bool IsDone() const { return m_next == m_steps.size(); }

private:
    std::vector<std::function<void(wxUIActionSimulator&)>> m_steps;
    std::size_t m_next = 0;
    wxUIActionSimulator m_mouse;
};

/// The undo dialog answered with one step: the newest batch to undo, the oldest to redo.
class OneStepChooser : public UndoBatchChooser
{
public:
    OneStepChooser() { Install(this); }
    OneStepChooser(const OneStepChooser&) = delete;
    OneStepChooser& operator=(const OneStepChooser&) = delete;
    ~OneStepChooser() override { Install(nullptr); }

    bool Choose(Sheet& sheet, bool undo, int& batch, int& mask) override
    {
        ++runs;
        NDynamicArray<NUndoList*> lists;
        CollectUndoLists(&sheet, lists);
        std::vector<int> batches;
        for (NUndoList* list : lists)
            for (const NAction* record : undo ? list->GetUndoStack() : list->GetRedoStack())
                batches.push_back(record->GetBatch());
        if (batches.empty())
            return false;
        batch = undo ? *std::max_element(batches.begin(), batches.end())
                     : *std::min_element(batches.begin(), batches.end());
        mask = kAllKinds;
        return true;
    }

    int runs = 0;
};
