/*
 * Sends numbered messages up a chain of commanders and checks who sees them, who handles them and
 * whether a registered command runs. Messages start at the global command target, which the
 * fixture sets to the pane, and climb through the window to the root. Each logging commander adds
 * its name to a shared log, so the log gives the path taken. The target is shared state that
 * outlives a test, so the fixture clears it together with the undo list.
 */
#include "ui/QCommander.h"

#include "FakeCommandHost.h"
#include "CommandRoot.h"
#include "command/NUndoList.h"
#include "ui/QMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace
{
/// pane -> window -> root (runs commands) -> top, with the pane as the command target.
class QCommanderTest : public ::testing::Test
{
protected:
    QCommanderTest()
    {
        // The flag is read when the command runs, so a test can switch the throwing on after
        // construction.
        command.action = [this](CommandContext&)
        {
            if (throwing)
                throw std::runtime_error("command failed");
            return true;
        };
        pane.MakeTarget();
    }
    ~QCommanderTest() override
    {
        // This body runs before the members are destroyed, so the target is cleared while the pane
        // still exists. Otherwise the dying pane would hand the target up to the window.
        SetCommandTarget(nullptr);
        NUndoList::GetGlobal().Clear();
    }

    FakeCommandHost host;
    // 5201 lies in the toolkit's reserved id range: it must travel as a plain number.
    ProbeCmd command{"Detect Peaks", 5201};
    bool throwing = false;
    std::string log;
    // Each commander takes a pointer to the one above it, so the order of declaration matters: the
    // chain is built from the top and destroyed from the pane upwards.
    QCommander top;
    CommandRoot root{&top};
    LoggingCommander window{&root, "window", 39013, log};
    LoggingCommander pane{&window, "pane", 6243, log};
};

TEST_F(QCommanderTest, NumberTravelsUpTheChainUntilSomebodyHandlesIt)
{
    struct Case
    {
        const char* name;
        int number;
        bool propagate; // false: sent to the pane alone
        bool handled;
        // Names in the order visited, each followed by a blank. The root does not log, so a number
        // that got as far as the root shows "pane window ".
        const char* passed;
        int runs;
    };
    const Case cases[] = {
        {"OwnedByThePane", 6243, true, true, "pane ", 0},
        {"OwnedByTheWindow", 39013, true, true, "pane window ", 0},
        {"RunByTheCommandManager", 5201, true, true, "pane window ", 1},
        {"Unknown", 7777, true, false, "pane window ", 0},
        {"NotPropagated", 5201, false, false, "pane ", 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        log.clear();
        command.runs = 0;
        QMessage message(test.number);
        // Without propagation, 5201 stops at the pane: it stays unhandled and the command does not
        // run, although the root would have run it.
        const bool handled =
            test.propagate ? SendCommandToTarget(message) : pane.SendCommand(message, false);
        EXPECT_EQ(handled, test.handled);
        EXPECT_EQ(log, test.passed);
        EXPECT_EQ(command.runs, test.runs);
    }
}

TEST_F(QCommanderTest, CommandExceptionPassesOutOfTheChain)
{
    throwing = true;
    QMessage message(5201);
    EXPECT_THROW(SendCommandToTarget(message), std::runtime_error);
    // The run is counted even though it threw, so the exception came from the command itself.
    EXPECT_EQ(command.runs, 1);
}

TEST_F(QCommanderTest, TargetIsSetAtTheRootAndHandedUpWhenItsCommanderGoes)
{
    ASSERT_EQ(GetCommandTarget(), &pane);
    {
        // Destroyed at the end of the block while it is the target, which makes the target move to
        // its super-commander.
        LoggingCommander other(&window, "other", 0, log);
        other.MakeTarget();
        EXPECT_EQ(GetCommandTarget(), &other);
    }
    EXPECT_EQ(GetCommandTarget(), &window); // the dying target's super-commander

    auto bystander = std::make_unique<LoggingCommander>(&root, "bystander", 0, log);
    bystander.reset();
    EXPECT_EQ(GetCommandTarget(), &window); // not the target: nothing changes

    // With no target there is nowhere to start, so sending reports unhandled even for a number the
    // root could run.
    SetCommandTarget(nullptr);
    QMessage message(5201);
    EXPECT_FALSE(SendCommandToTarget(message));
    EXPECT_EQ(command.runs, 0);
}
} // namespace
