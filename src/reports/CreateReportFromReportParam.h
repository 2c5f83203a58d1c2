#pragma once

#include "command/NParameterList.h"

class QWindow;

/// The parameters of "Create Report from Report": the window "From Window", the command number
/// "Cmd Id" sent to it, then the "Window" the new report was made as.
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

    /// Records "Create Report from Report": command commandId of window from made the report
    /// created. Nothing while a script runs: the replay records what it read.
    static void Record(const QWindow& from, int commandId, const QWindow& created);
};
