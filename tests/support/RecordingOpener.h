#pragma once

#include "base/NString.h"
#include "base/QBusyState.h"
#include "platform/NShellOpener.h"

#include <string>
#include <vector>

/// Takes every opening in place of the desktop while it lives: records the target, answers a
/// set result.
class RecordingOpener : public NShellOpener
{
public:
    RecordingOpener() : m_previous(Install(this)) {}
    ~RecordingOpener() override { Install(m_previous); }

    Result Open(const NBaseString& target) override
    {
        targets.emplace_back(target.GetText(), std::size_t(target.GetLength()));
        busyWhileOpening = QBusyState::IsBusy();
        return result;
    }

    Result result = Result::Opened;
    std::vector<std::string> targets;
    bool busyWhileOpening = false;

private:
    NShellOpener* m_previous;
};
