/*
 * Checks what exception objects say of themselves (title, message, runtime record and distance to
 * a class) and how nested NExceptionManager scopes switch reporting. A table of factories feeds
 * one parameterized test for the texts, while the other tests throw or build single exceptions.
 * The scope test needs reporting to be off when it starts.
 */
#include "base/NException.h"

#include "base/NExceptionManager.h"
#include "base/NString.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
struct TextCase
{
    const char* name;
    // Makes a fresh exception of the case's own class and hands it over through a root pointer, so
    // the test reaches the texts only through the root's interface.
    std::function<std::unique_ptr<NException>()> make;
    const char* title;
    const char* message;
    // The record may be that of a base: QMemoryException is expected to answer "NException",
    // QAbortException its own name.
    const char* recordName;
};

class NExceptionTexts : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(NExceptionTexts, GivesTitleMessageAndRecord)
{
    const TextCase& c = GetParam();
    const std::unique_ptr<NException> exception = c.make();
    // Old text shows that the getters replace rather than append, which would give
    // "staleException".
    NString title("stale");
    NString message("stale");
    exception->GetTitle(title);
    exception->GetMessage(message);
    EXPECT_STREQ(title.GetText(), c.title);
    EXPECT_STREQ(message.GetText(), c.message);
    EXPECT_STREQ(exception->what(), c.message);
    EXPECT_STREQ(exception->GetRuntimeInfo().GetName().GetText(), c.recordName);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, NExceptionTexts,
    ::testing::Values(
        TextCase{"NException", [] { return std::make_unique<NException>(); }, "Exception",
                 "An exception has occured.", "NException"},
        TextCase{"QMemoryException", [] { return std::make_unique<QMemoryException>(); },
                 "Memory failure", "Not enough memory available", "NException"},
        TextCase{"QAssertException", [] { return std::make_unique<QAssertException>(); },
                 "Exception", "An exception has occured.", "NException"},
        TextCase{"QAbortException", [] { return std::make_unique<QAbortException>(); },
                 "User Interruption", "The operation was cancelled.", "QAbortException"},
        TextCase{"NIOException", [] { return std::make_unique<NIOException>(); }, "Exception",
                 "An exception has occured.", "NException"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NException, CaughtAsRootKeepsItsClass)
{
    try
    {
        throw QAbortException();
    }
    catch (const NException& caught)
    {
        // Caught by reference, the object keeps its class; a copy into NException would be sliced
        // to the root.
        NString title;
        caught.GetTitle(title);
        EXPECT_STREQ(title.GetText(), "User Interruption");
        EXPECT_EQ(caught.RuntimeDistance(QAbortException::s_runtimeInfo), 0);
        EXPECT_EQ(caught.RuntimeDistance(NException::s_runtimeInfo), 1);
    }
}

TEST(NException, AbortIsNoOtherException)
{
    QMemoryException memory;
    // Distance 0 means the same record, 1 one step up to a base, and -1 no relation, in which case
    // RuntimeCast gives null.
    EXPECT_EQ(memory.RuntimeDistance(NException::s_runtimeInfo), 0);
    EXPECT_EQ(memory.RuntimeDistance(QAbortException::s_runtimeInfo), -1);
    EXPECT_EQ(memory.RuntimeCast(QAbortException::s_runtimeInfo), nullptr);
}

struct ScopeCase
{
    const char* name;
    bool outer;
    bool inner;
};

TEST(NExceptionManager, NestedScopesRestoreWhatTheyFound)
{
    const ScopeCase cases[] = {
        {"TrueInsideFalse", false, true},
        {"FalseInsideTrue", true, false},
        {"TrueInsideTrue", true, true},
    };
    ASSERT_FALSE(NExceptionManager::IsReporting());
    for (const ScopeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            NExceptionManager outer(c.outer);
            EXPECT_EQ(NExceptionManager::IsReporting(), c.outer);
            {
                NExceptionManager inner(c.inner);
                EXPECT_EQ(NExceptionManager::IsReporting(), c.inner);
            }
            // The inner scope must bring back the outer value, not a fixed one: FalseInsideTrue
            // goes true, false, true and then false.
            EXPECT_EQ(NExceptionManager::IsReporting(), c.outer);
        }
        EXPECT_FALSE(NExceptionManager::IsReporting());
    }
}
} // namespace
