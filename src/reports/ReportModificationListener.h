#pragma once

#include "annotation/AnnotationManager.h"
#include "base/NModificationNotifier.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSet.h"
#include "msrun/_BaseGel.h"
#include "prefs/NProperties.h"
#include "project/MatchSet.h"
#include "project/NPopulation.h"
#include "reports/NBaseReport.h"

/// The tree of classes and MS-Runs of a match set, as its reports observe it.
using NPopulationRoot = NPopulation::RootData;

/// The notifier each observed kind carries.
inline NModificationNotifier::Object& GetReportNotifier(NProperties& object)
{
    return object.GetNotifier();
}
inline NModificationNotifier::Object& GetReportNotifier(AnnotationManager& object)
{
    return object.GetNotifier();
}
inline NModificationNotifier::Object& GetReportNotifier(SpotsManager& object)
{
    return object;
}
inline NModificationNotifier::Object& GetReportNotifier(MatchSet& object)
{
    return object;
}
inline NModificationNotifier::Object& GetReportNotifier(NPopulationRoot& object)
{
    return object.GetNotifier();
}
inline NModificationNotifier::Object& GetReportNotifier(SpotsSetManager& object)
{
    return object;
}
inline NModificationNotifier::Object& GetReportNotifier(_BaseGel& object)
{
    return object.GetNotifier();
}

/// Asks one report to refresh whenever one model object of type T notifies, whatever the kind.
/// Linked first in the object's listeners while it lives.
template <class T> class ReportModificationListener : public NModificationNotifier::Listener
{
public:
    ReportModificationListener(T& object, NBaseReport& report)
        : Listener(&GetReportNotifier(object)), m_object(&object), m_report(report)
    {
    }

    /// Null once the object went.
    [[nodiscard]] T* GetObserved() const { return m_object; }

    void OnNotifyKind(int) override { m_report.RequestRefresh(); }
    /// Also told once more when the object goes: the report no longer shows it.
    void OnNotify() override
    {
        if (GetObject() == nullptr)
            m_object = nullptr;
        m_report.RequestRefresh();
    }

private:
    T* m_object;           // not owned
    NBaseReport& m_report; // not owned; outlives the listener
};
