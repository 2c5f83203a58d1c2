#pragma once
// A stand-in for the job that runs a detection.

#include "pairvect/detect/IPairvectJob.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class TestJob : public IPairvectJob
{
public:
    explicit TestJob(int algorithm = 60) : m_algorithm(algorithm) {}

    bool IsStopRequested() const override;
    void ReportProgress(const std::string& text) override;
    int GetAlgorithmNumber() const override { return m_algorithm; }

    void RequestStop() { m_stop = true; }
    /// The stop flag reads set from its (queries + 1)th reading on.
    void StopAfterQueries(int queries) { m_queriesLeft = queries; }
    /// Called with each text, on the reporting thread.
    void OnProgress(std::function<void(const std::string&)> handler) { m_handler = handler; }
    std::vector<std::string> Progress() const;
    int Count(const std::string& text) const;

private:
    int m_algorithm;
    mutable std::atomic<bool> m_stop{false};
    mutable std::atomic<int> m_queriesLeft{-1};
    std::function<void(const std::string&)> m_handler;
    mutable std::mutex m_lock;
    std::vector<std::string> m_progress;
};
