#pragma once

#include "base/NException.h"
#include "base/NString.h"

#include <memory>

class ShowProgress;

/// The progress of one detection or deisotoping run over several MS-Runs: runs, their steps and
/// the sub-steps of a step make one position from 0 to 100. While it lives it is the current run
/// progress, which the detectors report to and check for Esc.
class SegmentationProgress
{
public:
    /// The user pressed Esc during a run.
    class CancelException : public QAbortException
    {
    public:
        using RuntimeClass = TRuntimeClass<CancelException, QAbortException>;
        static const NRuntimeInfo s_runtimeInfo;

        int RuntimeDistance(const NRuntimeInfo& info) const override;
        void* RuntimeCast(const NRuntimeInfo& info) override;
        const NRuntimeInfo& GetRuntimeInfo() const override;

        void GetMessage(NString& out) const override;
    };

    /// Opens a scope of 100 positions, shown after 0.5 s, that never throws on Esc itself.
    SegmentationProgress(const NBaseString& title, int runCount, bool escapeCheck);
    SegmentationProgress(const SegmentationProgress&) = delete;
    SegmentationProgress& operator=(const SegmentationProgress&) = delete;
    ~SegmentationProgress();

    /// Message "'name'"; the next run with stepCount steps.
    void BeginRun(const NBaseString& name, int stepCount);
    /// Message "'name': text"; the next step with subStepCount sub-steps.
    void BeginStep(const NBaseString& text, int subStepCount);
    void SetSubPosition(int subPosition);
    /// Whether Esc was pressed (the scope looks at the keyboard at most every 0.25 s).
    [[nodiscard]] bool IsCancelled();
    /// Whether IsCancelled ever answered true in this run.
    [[nodiscard]] bool WasCancelled() const { return m_cancelled; }
    /// The scope's position: runs, steps and sub-steps done, in percent.
    [[nodiscard]] int GetPosition() const;

    [[nodiscard]] ShowProgress& GetScope() { return *m_progress; }

    /// The run progress that is alive, or null.
    [[nodiscard]] static SegmentationProgress* GetCurrent();

private:
    void Update();

    std::unique_ptr<ShowProgress> m_progress;
    NString m_title;
    NString m_name;
    int m_runCount = 0;
    int m_stepCount = 0;
    int m_subStepCount = 0;
    int m_runIndex = 0;
    int m_stepIndex = 0;
    int m_subPosition = 0;
    bool m_cancelled = false;
    SegmentationProgress* m_previous = nullptr;
};
