/*
 * Carries the parameters of one script command both ways: Record writes them during normal use and
 * Read takes them back during a replay. Both build their list from the one shared schema and
 * address its entries by position, so the order of the Add calls in the constructor is a contract:
 * 0 is the source window, 1 the command number, 2 the created window, 3 the item identifiers.
 * Inserting or moving an entry there means changing the indexes in both methods.
 */
#include "reports/CreateReportFromReportParam.h"

#include "base/NStr.h"
#include "command/BaseWindowParam.h"
#include "command/EmptyUndo.h"
#include "command/NCommandManager.h"
#include "ui/QWindow.h"

#include <memory>

CreateReportFromReportParam::CreateReportFromReportParam()
{
    // The script form: a run without a window records an empty "Title", which must read back.
    AddNamedDef(NStr("From Window"), BaseWindowParam::CreateScript);
    AddInt(NStr("Cmd Id"), 0, 0, 2147483647);
    // Scripts written before the new report's window was recorded still read.
    AddDef(BaseWindowParam::CreateScript)->SetOptional(true);
    // One element per item; a command of no items writes none.
    AddValues(std::make_unique<IntValue::Def>(NStr("Match ID"), 0, 0, 2147483647))
        ->SetOptional(true);
}

const CreateReportFromReportParam& CreateReportFromReportParam::Instance()
{
    static const CreateReportFromReportParam instance;
    return instance;
}

bool CreateReportFromReportParam::Read(QWindow*& window, int& commandId)
{
    // Takes the identifiers into a local list and drops them, for callers that need just the
    // window and the command.
    std::vector<int> items;
    return Read(window, commandId, items);
}

bool CreateReportFromReportParam::Read(QWindow*& window, int& commandId, std::vector<int>& items)
{
    NCommandManager& manager = NCommandManager::Instance();
    if (!manager.IsScriptRunning())
        return false;
    const std::unique_ptr<NParameterList> parameters = Instance().NewList();
    if (!manager.GetScriptParameters(*parameters))
        return false;
    QWindow* from = GetWindowFromParameters(static_cast<NParameterList&>(*parameters->GetAt(0)));
    if (from == nullptr)
        return false;
    // The outputs are assigned after the last test that can fail, so a false return leaves the
    // caller's variables untouched.
    window = from;
    commandId = parameters->GetAt(1)->GetInt();
    items.clear();
    NParameter& listed = *parameters->GetAt(3);
    for (int i = 0; i < listed.GetCount(); ++i)
        items.push_back(listed.GetAt(i)->GetInt());
    return true;
}

void CreateReportFromReportParam::Record(const QWindow& from, int commandId,
                                         const QWindow& created, const std::vector<int>& items)
{
    constexpr int kCreateReportFromReportCommand = 39113;
    NCommandManager& manager = NCommandManager::Instance();
    if (manager.IsScriptRunning())
        return;
    NCmd* command = manager.FindCommand(kCreateReportFromReportCommand);
    if (command == nullptr)
        return;
    // Kept as a named object so that it lives until the function returns; an unnamed temporary
    // would be destroyed before the parameters are filled in and recorded.
    const NCommandManager::Record record(command);
    const std::unique_ptr<NParameterList> parameters = Instance().NewList();
    StoreWindowInParameters(from, static_cast<NParameterList&>(*parameters->GetAt(0)));
    parameters->GetAt(1)->SetInt(commandId);
    StoreWindowInParameters(created, static_cast<NParameterList&>(*parameters->GetAt(2)));
    NParameter& listed = *parameters->GetAt(3);
    for (const int item : items)
        listed.AddNew()->SetInt(item);
    manager.RecordParameters(*parameters);
    (void)EmptyUndo::Create(command);
}
