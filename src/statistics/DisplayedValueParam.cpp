/*
 * Carries the displayed value type between report windows and command scripts. One parameter list
 * holds the value alone, the other pairs a window with such a list. Each function makes a fresh
 * list from a shared definition, then either fills it and hands it to the command manager or has
 * the manager fill it from the running script. Parameters are reached by position, so the order in
 * which the constructors add them must match the GetAt calls.
 */
#include "statistics/DisplayedValueParam.h"

#include "command/BaseWindowParam.h"
#include "command/EmptyUndo.h"
#include "command/NCommandManager.h"
#include "ui/QWindow.h"

#include <memory>

StatisticNormalizationParam::StatisticNormalizationParam()
{
    AddInt(NStr("Displayed value"), 0, 0, 4);
}

const StatisticNormalizationParam& StatisticNormalizationParam::Instance()
{
    static const StatisticNormalizationParam instance;
    return instance;
}

NormalizationParam::NormalizationParam()
{
    // The script form: a window without a title still reads back.
    AddDef(BaseWindowParam::CreateScript);
    // Second after the window, and a list in itself: the value is reached through GetAt(1) and
    // then GetAt(0).
    AddDef(
        [] {
            return std::unique_ptr<NParameter::Def>(
                std::make_unique<StatisticNormalizationParam>());
        });
}

const NormalizationParam& NormalizationParam::Instance()
{
    static const NormalizationParam instance;
    return instance;
}

// value is written only on success, so the caller's preset survives a false result.
bool GetScriptDisplayedValue(int& value)
{
    NCommandManager& manager = NCommandManager::Instance();
    if (!manager.IsScriptRunning())
        return false;
    const std::unique_ptr<NParameterList> parameters =
        StatisticNormalizationParam::Instance().NewList();
    if (!manager.GetScriptParameters(*parameters))
        return false;
    value = parameters->GetAt(0)->GetInt();
    return true;
}

void RecordDisplayedValue(int value)
{
    const std::unique_ptr<NParameterList> parameters =
        StatisticNormalizationParam::Instance().NewList();
    parameters->GetAt(0)->SetInt(value);
    NCommandManager::Instance().RecordParameters(*parameters);
}

void RecordSetDisplayedValue(const QWindow& report, int value)
{
    NCommandManager& manager = NCommandManager::Instance();
    NCmd* command = manager.FindCommand(kSetDisplayedValueCommand);
    if (command == nullptr)
        return;
    // Lives to the end of the function, so the parameters and the empty undo step are both handed
    // over while the record is open.
    const NCommandManager::Record record(command);
    const std::unique_ptr<NParameterList> parameters = NormalizationParam::Instance().NewList();
    StoreWindowInParameters(report, static_cast<NParameterList&>(*parameters->GetAt(0)));
    static_cast<NParameterList&>(*parameters->GetAt(1)).GetAt(0)->SetInt(value);
    manager.RecordParameters(*parameters);
    (void)EmptyUndo::Create(command);
}

bool ReadScriptSetDisplayedValue(QWindow*& window, int& value)
{
    NCommandManager& manager = NCommandManager::Instance();
    if (!manager.IsScriptRunning())
        return false;
    const std::unique_ptr<NParameterList> parameters = NormalizationParam::Instance().NewList();
    if (!manager.GetScriptParameters(*parameters))
        return false;
    // Looked up before either output is written, so a window that is not open leaves both window
    // and value untouched.
    QWindow* found = GetWindowFromParameters(static_cast<NParameterList&>(*parameters->GetAt(0)));
    if (found == nullptr)
        return false;
    window = found;
    value = static_cast<NParameterList&>(*parameters->GetAt(1)).GetAt(0)->GetInt();
    return true;
}
