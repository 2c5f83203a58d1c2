/*
 * Records the titles, messages, ranges and steps sent to the status bar display, for tests to
 * compare. Construction installs the recorder and destruction puts the previous display back, so
 * nested recorders must end in reverse order of creation.
 */
#pragma once

#include "base/NString.h"
#include "ui/ProgressDisplayer.h"
#include "ui/ShowProgress.h"

#include <string>
#include <utility>
#include <vector>

/// Keeps the bar ranges of the progress scopes shown while it lives.
class RangeRecorder : public ProgressDisplayer
{
public:
    RangeRecorder() : m_previous(ShowProgress::InstallDisplay(ShowProgress::kStatusBar, this))
    {
    }
    ~RangeRecorder() override
    {
        (void)ShowProgress::InstallDisplay(ShowProgress::kStatusBar, m_previous);
    }
    void Show() override {}
    void Hide() override {}
    void SetTitle(const NBaseString& text, bool) override { titles.emplace_back(text.GetText()); }
    void SetMessage(const NBaseString& text, bool) override { messages.emplace_back(text.GetText()); }
    void ShowEscapeHint(bool, bool) override {}
    void ShowCounter(bool, bool) override {}
    void SetRange(int low, int high, bool) override { ranges.emplace_back(low, high); }
    void SetCyclic(bool) override {}
    // A step is kept for a full refresh with a scope attached; a refresh of the timers alone adds
    // nothing.
    void Refresh(bool timersOnly) override
    {
        if (!timersOnly && GetScope() != nullptr)
            steps.push_back(GetScope()->GetCurrentStep());
    }

    std::vector<std::string> titles;
    std::vector<std::string> messages;
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> steps;

private:
    // Display to put back on destruction; not owned here.
    ProgressDisplayer* m_previous;
};
