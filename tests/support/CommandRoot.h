#pragma once

#include "base/NPopUpDialogManager.h"
#include "command/NCommandManager.h"
#include "ui/QCommander.h"
#include "ui/QMessage.h"

#include <string>

/// A commander that logs the numbers passing through it and handles one number of its own, as
/// windows and panes do.
class LoggingCommander : public QCommander
{
public:
    LoggingCommander(QCommander* super, std::string name, int own, std::string& log)
        : QCommander(super), m_name(std::move(name)), m_own(own), m_log(log)
    {
    }
    bool DoCommand(QMessage& message) override
    {
        m_log += m_name + " ";
        return message.number == m_own || QCommander::DoCommand(message);
    }

private:
    std::string m_name;
    int m_own;
    std::string& m_log;
};

/// The image area's root commander: forgets the remembered answers and runs the number through
/// the command manager; a number it cannot run goes on up the chain.
class CommandRoot : public QCommander
{
public:
    explicit CommandRoot(QCommander* super) : QCommander(super) {}
    bool DoCommand(QMessage& message) override
    {
        NPopUpDialogManager::Get().ClearAnswers();
        return NCommandManager::Instance().RunCommand(message.number) ||
               QCommander::DoCommand(message);
    }
};
