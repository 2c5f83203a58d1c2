/*
 * Checks how the command manager turns its registered commands into menu calls when several
 * commands share a number. Probe commands are built in a chosen order, and a recording menu bar
 * keeps both the sequence of calls and the last state set for each number.
 */
#include "command/NCommandManager.h"

#include "FakeCommandHost.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
/// Records the calls in order and the final state of each number.
class RecordingMenuBar : public NCommandManager::MenuBar
{
public:
    void SetEnabled(int number, bool enabled) override
    {
        calls.push_back("enable " + std::to_string(number));
        // The parameter hides the map of the same name, hence this.
        this->enabled[number] = enabled;
    }
    void SetChecked(int number, bool checked) override
    {
        calls.push_back("check " + std::to_string(number) + (checked ? " on" : " off"));
        this->checked[number] = checked;
    }

    std::vector<std::string> calls;
    std::map<int, bool> enabled;
    std::map<int, bool> checked;
};

TEST(UpdateMenuStatesTest, AnyRunnableCommandEnablesItsNumberAndTheLastToggleChecks)
{
    FakeCommandHost host;
    // The order of these declarations is the order the expected calls follow. Number 34001 has one
    // command that cannot run and one that can, and is enabled once.
    ProbeCmd blocked("Blocked", 34001, 16, 0);
    ProbeCmd runnable("Runnable", 34001);
    ProbeCmd never("Never", 34002, 16, 0);
    ToggleProbeCmd first("First Toggle", 34003, true);
    ToggleProbeCmd last("Last Toggle", 34003, false, 0);
    ProbeCmd other("Other", 34004);

    RecordingMenuBar bar;
    NCommandManager::Instance().UpdateMenuStates(bar);

    EXPECT_TRUE(bar.enabled[34001]);
    EXPECT_EQ(bar.enabled.count(34002), 0u); // disabled commands are never touched
    EXPECT_FALSE(bar.checked[34003]);        // the toggle registered last, though disabled
    // Registry order: enables first, then the checks.
    const std::vector<std::string> expected = {"enable 34001", "enable 34003", "enable 34004",
                                               "check 34003 on", "check 34003 off"};
    // The manager is a single shared instance, so only calls for the numbers of this test are
    // compared.
    std::vector<std::string> ours;
    for (const std::string& call : bar.calls)
        if (call.find(" 3400") != std::string::npos)
            ours.push_back(call);
    EXPECT_EQ(ours, expected);
}
} // namespace
