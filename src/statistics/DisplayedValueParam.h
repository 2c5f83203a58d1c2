#pragma once

#include "command/NParameterList.h"

class QWindow;

/// The number of "Set Displayed value".
constexpr int kSetDisplayedValueCommand = 39108;

/// The list holding "Displayed value": a displayed value type, 0 to 4.
class StatisticNormalizationParam : public NParameterList::Def
{
public:
    StatisticNormalizationParam();

    static const StatisticNormalizationParam& Instance();
};

/// The parameters of "Set Displayed value": the report's "Window" and its displayed value.
class NormalizationParam : public NParameterList::Def
{
public:
    NormalizationParam();

    static const NormalizationParam& Instance();
};

/// While a script runs, "Displayed value" of the running command; false otherwise.
[[nodiscard]] bool GetScriptDisplayedValue(int& value);
/// Hands "Displayed value" to the command being recorded.
void RecordDisplayedValue(int value);
/// Records one run of "Set Displayed value" for the report window and value, with an empty
/// undo step; nothing when the command is not registered.
void RecordSetDisplayedValue(const QWindow& report, int value);
/// While a script replays "Set Displayed value": the open window it names and the value. False
/// when no script runs, the parameters cannot be read or the window is not open.
[[nodiscard]] bool ReadScriptSetDisplayedValue(QWindow*& window, int& value);
