#pragma once
// What the detection steps see of the job that runs them.

#include <string>

/// The job's operations for the detection: its stop flag, progress texts and algorithm number.
/// The job object implements it; tests and benchmarks pass a stand-in.
class IPairvectJob
{
public:
    /// True once the client asked the running job to stop; may be called from any thread.
    virtual bool IsStopRequested() const = 0;
    /// Hands a progress text to the client; may be called from several threads at once.
    virtual void ReportProgress(const std::string& text) = 0;
    /// 50 or 60 (the default).
    virtual int GetAlgorithmNumber() const = 0;

protected:
    ~IPairvectJob() = default;
};
