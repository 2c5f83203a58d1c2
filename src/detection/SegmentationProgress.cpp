/*
 * Folds counts of runs, steps and sub-steps into one percentage and passes it to a ShowProgress
 * scope. BeginRun comes first for a run, then BeginStep for its steps, then SetSubPosition within
 * a step; each of them pushes the new position. Live objects form a stack through a static
 * pointer. Esc is polled through IsCancelled, and raising CancelException is left to the caller.
 */
#include "detection/SegmentationProgress.h"

#include "ui/ShowProgress.h"

#include <algorithm>

namespace
{
// User-interface thread only.
SegmentationProgress* s_current = nullptr;
} // namespace

const NRuntimeInfo SegmentationProgress::CancelException::s_runtimeInfo(
    "SegmentationProgress::CancelException");

int SegmentationProgress::CancelException::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* SegmentationProgress::CancelException::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& SegmentationProgress::CancelException::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

void SegmentationProgress::CancelException::GetMessage(NString& out) const
{
    out = "Peak detection was cancelled by the user.";
}

SegmentationProgress::SegmentationProgress(const NBaseString& title, int runCount,
                                           bool escapeCheck)
    : m_title(title), m_runCount(runCount), m_previous(s_current)
{
    // The initialiser list has already saved the former pointer in m_previous, so nested objects
    // can hand it back.
    s_current = this;
    m_progress = std::make_unique<ShowProgress>(title, NString::Empty(), 100, escapeCheck, 0.5,
                                                true, false, -1, ShowProgress::kStatusBar);
}

SegmentationProgress::~SegmentationProgress()
{
    (void)m_progress->End();
    m_progress.reset();
    // Puts the enclosing progress back, which is right only if objects die in the reverse order of
    // their creation.
    s_current = m_previous;
}

void SegmentationProgress::BeginRun(const NBaseString& name, int stepCount)
{
    m_name = name;
    NString message(NStr("'"));
    message.Append(m_name, NStr("'"));
    m_progress->SetMessage(message);
    ++m_runIndex;
    m_stepIndex = 0;
    m_subStepCount = 0;
    m_subPosition = 0;
    m_stepCount = stepCount;
    Update();
}

void SegmentationProgress::BeginStep(const NBaseString& text, int subStepCount)
{
    NString message(NStr("'"));
    message.Append(m_name, NStr("': "), text);
    m_progress->SetMessage(message);
    ++m_stepIndex;
    m_subStepCount = subStepCount;
    m_subPosition = 0;
    Update();
}

void SegmentationProgress::SetSubPosition(int subPosition)
{
    m_subPosition = subPosition;
    Update();
}

bool SegmentationProgress::IsCancelled()
{
    // Latches the key press: once seen, later calls keep answering true.
    if (m_progress->EscapePressed())
        m_cancelled = true;
    return m_cancelled;
}

int SegmentationProgress::GetPosition() const
{
    // Works from the innermost level outwards, with indices counted from 1. In run 2 of 2, step 3
    // of 4, sub-step 5 of 10: 0.5, then (0.5 + 2) / 4 = 0.625, then (0.625 + 1) / 2 = 0.8125,
    // giving 81. A level with a count of zero is left out.
    double f = m_subStepCount > 0 ? double(m_subPosition) / m_subStepCount : 0.0;
    if (m_stepCount > 0)
        f = (f + std::max(m_stepIndex - 1, 0)) / m_stepCount;
    if (m_runCount > 0)
        f = (f + std::max(m_runIndex - 1, 0)) / m_runCount;
    return int(f * 100.0);
}

void SegmentationProgress::Update()
{
    (void)m_progress->SetPosition(GetPosition(), -1);
}

SegmentationProgress* SegmentationProgress::GetCurrent()
{
    return s_current;
}
