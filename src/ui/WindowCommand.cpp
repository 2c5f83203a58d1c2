/*
 * Records a command sent to a window as parameters of one script command, and replays it from a
 * script. Record writes the window, the command number and the name at positions 0, 1 and 2;
 * ReadFromScript takes the first two back from the same positions, and Execute sends the number to
 * the window found.
 */
#include "ui/WindowCommand.h"

#include "command/EmptyUndo.h"
#include "command/NCommandManager.h"
#include "command/NParameterList.h"
#include "ui/QApplication.h"
#include "ui/QMessage.h"
#include "ui/QWindow.h"
#include "ui/WindowDoCommandParam.h"

#include <memory>

void WindowCommand::Record(const QWindow& window, int number, const NBaseString& name)
{
    const QApplication* application = QApplication::Get();
    if (application != nullptr && application->GetState() == QApplication::State::Closing)
        return;
    NCommandManager& manager = NCommandManager::Instance();
    NCmd* command = manager.FindCommand(kNumber);
    // Without the command a record could not be replayed; it would only add a nameless entry.
    if (command == nullptr)
        return;
    const NCommandManager::Record record(command);
    const std::unique_ptr<NParameterList> parameters = WindowDoCommandParam::Instance().NewList();
    // The cast relies on element 0 of the list from WindowDoCommandParam being a parameter list
    // itself, as ReadFromScript also does.
    StoreWindowInParameters(window, static_cast<NParameterList&>(*parameters->GetAt(0)));
    parameters->GetAt(1)->SetInt(number);
    parameters->GetAt(2)->SetString(name);
    manager.RecordParameters(*parameters);
    (void)EmptyUndo::Create(command);
}

bool WindowCommand::ReadFromScript(QWindow*& window, int& number)
{
    const std::unique_ptr<NParameterList> parameters = WindowDoCommandParam::Instance().NewList();
    if (!NCommandManager::Instance().GetScriptParameters(*parameters))
        return false;
    QWindow* found = GetWindowFromParameters(static_cast<NParameterList&>(*parameters->GetAt(0)));
    if (found == nullptr)
        return false;
    // Both outputs are written only here, so a failed read leaves the caller's values as they
    // were.
    window = found;
    number = parameters->GetAt(1)->GetInt();
    return true;
}

bool WindowCommand::Execute(CommandContext& /*context*/)
{
    QWindow* window = nullptr;
    int number = 0;
    if (!ReadFromScript(window, number))
        return false;
    QMessage message(number);
    return window->SendCommand(message, false);
}
