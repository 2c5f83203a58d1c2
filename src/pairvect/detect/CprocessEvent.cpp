/*
 * Runs a chain of owned steps in a loop: the outcome of each Execute decides whether the next step
 * follows, the chain ends or an earlier step runs again. Run looks at the stop flag between steps,
 * after the current one has finished its work.
 */
#include "pairvect/detect/CprocessEvent.h"

#include "pairvect/detect/IPairvectJob.h"

CprocessEvent::CprocessEvent(std::unique_ptr<CprocessEvent> next, IPairvectJob* owner)
    : m_next(std::move(next)), m_owner(owner)
{
}

CprocessEvent::~CprocessEvent()
{
    std::unique_ptr<CprocessEvent> rest = std::move(m_next);
    // Each step's link is emptied before the step is deleted, so its destructor has nothing left
    // to recurse into.
    while (rest)
        rest = std::move(rest->m_next);
}

int CprocessEvent::Run()
{
    CprocessEvent* step = this;
    for (;;)
    {
        const Outcome outcome = step->Execute();
        if (outcome.kind == Outcome::Finish)
            return outcome.result;
        if (outcome.kind == Outcome::RunFrom)
        {
            step = outcome.step;
            continue;
        }
        // The link is read after Execute, since a step may attach its successor while it runs.
        if (!step->m_next || step->StopRequested())
            return 1;
        step = step->m_next.get();
    }
}

int CprocessEvent::Append(std::unique_ptr<CprocessEvent> step)
{
    CprocessEvent* last = this;
    while (last->m_next)
        last = last->m_next.get();
    last->m_next = std::move(step);
    return 1;
}

bool CprocessEvent::StopRequested() const
{
    return m_owner && m_owner->IsStopRequested();
}

void CprocessEvent::Report(const char* text) const
{
    if (m_owner)
        m_owner->ReportProgress(text);
}

void CprocessEvent::SetNext(std::unique_ptr<CprocessEvent> next)
{
    m_next = std::move(next);
}
