#pragma once

#include <cstdint>

class NPopulation;
class NString;

/// A scope around a change of a series match set: it may ask whether the series' matches may
/// be lost, and when it ends after an allowed change that altered the series, they are.
class SeriesManager
{
public:
    /// node may be null.
    explicit SeriesManager(NPopulation* node);
    SeriesManager(const SeriesManager&) = delete;
    SeriesManager& operator=(const SeriesManager&) = delete;
    /// After an allowed change of a series whose child count or state changed, its matches go
    /// (NPopulation::DeleteSeriesMatches) and its children are redrawn.
    virtual ~SeriesManager();

    /// For a series, asks (NPopulation::ConfirmSeriesModification); a refusal empties message
    /// (when given). The answer is whether the change is allowed.
    bool CanModify(NString* message);

private:
    NPopulation* m_node; // not owned
    bool m_allowed = true;
    std::int32_t m_childCount;
};
