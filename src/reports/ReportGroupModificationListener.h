#pragma once

#include <memory>
#include <vector>

class MatchSet;
class NBaseReport;
class Sheet;
namespace NModificationNotifier
{
class Listener;
}

/// The listeners that bind an analysis report to its sheet's match set, the set's tree of
/// classes and, when asked, to every MS-Run of the sheet and its peak sets.
class ReportGroupModificationListener
{
public:
    /// In this order: the match set, its tree, then with withGels the sheet's MS-Runs from the
    /// last to the first, each with its peak sets, then the MS-Run itself. Nothing of the
    /// match set without one.
    ReportGroupModificationListener(NBaseReport& report, Sheet& sheet, bool withGels);
    ReportGroupModificationListener(const ReportGroupModificationListener&) = delete;
    ReportGroupModificationListener& operator=(const ReportGroupModificationListener&) = delete;
    /// Unlinks and deletes every listener.
    ~ReportGroupModificationListener();

    /// The listeners in binding order.
    [[nodiscard]] int GetListenerCount() const;

private:
    std::unique_ptr<NModificationNotifier::Listener> m_matchSet;
    std::unique_ptr<NModificationNotifier::Listener> m_population;
    std::vector<std::unique_ptr<NModificationNotifier::Listener>> m_others;
};
