#pragma once

#include "command/NParameterList.h"
#include "ui/QMessage.h"

#include <vector>

class QWindow;

/// The parameters of "Create Report from Report": the window "From Window", the command number
/// "Cmd Id" sent to it, then the "Window" the new report was made as, and the "Match ID" of each
/// item the command worked on, in its order (none when it names no items).
class CreateReportFromReportParam : public NParameterList::Def
{
public:
    CreateReportFromReportParam();

    /// The one schema, built on first use.
    static const CreateReportFromReportParam& Instance();

    /// While a script runs: the open window named by "From Window" and "Cmd Id" of the running
    /// command. False outside a script, when its parameters cannot be read or when that window
    /// is no longer open.
    [[nodiscard]] static bool Read(QWindow*& window, int& commandId);
    /// The same, with the recorded items' identifiers (empty when the record lists none).
    [[nodiscard]] static bool Read(QWindow*& window, int& commandId, std::vector<int>& items);

    /// Records "Create Report from Report": command commandId of window from made the report
    /// created, working on the items of the identifiers listed. Nothing while a script runs: the
    /// replay records what it read.
    static void Record(const QWindow& from, int commandId, const QWindow& created,
                       const std::vector<int>& items = {});
};

/// The command a replayed "Create Report from Report" sends, with the identifiers of the items
/// the recorded command worked on; a window that takes items uses those instead of asking.
class ReplayedItemsMessage : public QMessage
{
public:
    ReplayedItemsMessage(int number, std::vector<int> items)
        : QMessage(number, false), items(std::move(items))
    {
    }

    std::vector<int> items;
};
