/*
 * Follows an assertion from ReportAssertion through the window layer's reporter to its outcome.
 * With an application running, a box asks whether to continue: Continue throws QAssertException
 * and Quit ends the process. Without an application, or when a second assertion strikes while the
 * box is open, the text goes to the error output and the process exits with code 2. The paths that
 * exit run as death tests in a child process. Recorders and presenters are installed by scope
 * objects, so the earlier ones return when a test ends.
 */
#include "ui/QAssertion.h"

#include "base/NException.h"
#include "base/NRuntimeInfo.h"
#include "base/ReportAssertion.h"
#include "command/NParameterList.h"
#include "ui/QApplication.h"

#include "MessageRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using ::testing::HasSubstr;
using ::testing::Not;

// Buttons are numbered upwards from kFirstButton in the order shown, so these two must match the
// expected list "Quit", "Continue".
constexpr int kQuit = NTaskDialogPresenter::kFirstButton;
constexpr int kContinue = NTaskDialogPresenter::kFirstButton + 1;

/// The window layer's reporter behind ReportAssertion while it lives.
class ReporterScope
{
public:
    ReporterScope() : m_previous(InstallAssertionReporter(&QAssertion::Report)) {}
    // A copy would put the previous reporter back a second time, possibly while another one is
    // installed.
    ReporterScope(const ReporterScope&) = delete;
    ReporterScope& operator=(const ReporterScope&) = delete;
    ~ReporterScope() { InstallAssertionReporter(m_previous); }

private:
    NAssertionReporter m_previous;
};

/// Reports an assertion of its own while the question is on the screen.
class NestingPresenter : public NTaskDialogPresenter
{
public:
    NestingPresenter() : m_previous(Install(this)) {}
    ~NestingPresenter() override { Install(m_previous); }
    // There is no return statement because control does not come back from the nested report,
    // which ends the process in the last test.
    int RunTaskDialog(const Dialog&) override
    {
        ReportAssertion("inner", "ui/Inner.cpp", "Feb  2 2024", 7);
    }

private:
    NTaskDialogPresenter* m_previous;
};

// Two kinds of control under one base, recorded under the window layer's names.
class Control
{
public:
    using RuntimeClass = TRuntimeClass<Control>;
    static const NRuntimeInfo s_runtimeInfo;
    virtual ~Control() = default;
    // Passes this with the class's own RuntimeClass, so the derived classes repeat these three
    // overrides. Without them an EditField would be described as a plain Control.
    virtual int RuntimeDistance(const NRuntimeInfo& info) const
    {
        return RuntimeClass::Distance(this, info);
    }
    virtual void* RuntimeCast(const NRuntimeInfo& info) { return RuntimeClass::Cast(this, info); }
    virtual const NRuntimeInfo& GetRuntimeInfo() const { return s_runtimeInfo; }
};

// A second base beside Control. Inside an EditField it lies at a different address from the
// Control part, so a cast between the two must adjust the pointer.
class TextControl
{
public:
    using RuntimeClass = TRuntimeClass<TextControl>;
    static const NRuntimeInfo s_runtimeInfo;
    virtual ~TextControl() = default;
    int text = 0;
};

class EditField : public Control, public TextControl
{
public:
    using RuntimeClass = TRuntimeClass<EditField, Control, TextControl>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }
};

// Shares Control with EditField but is no EditField, which makes it the object for the failing
// cast.
class ToggleText : public Control
{
public:
    using RuntimeClass = TRuntimeClass<ToggleText, Control>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }
};

// The recorded names differ from the C++ names by a leading Q, and it is these that appear in the
// cast's error text.
const NRuntimeInfo Control::s_runtimeInfo("QControl");
const NRuntimeInfo TextControl::s_runtimeInfo("QTextControl");
const NRuntimeInfo EditField::s_runtimeInfo("QEditField");
const NRuntimeInfo ToggleText::s_runtimeInfo("QToggleText");

/// The application runs, the reporter is installed and the boxes are recorded.
class QAssertionAfterStart : public ::testing::Test
{
protected:
    ReporterScope m_reporter;
    QApplication m_application;
    // Declared last and so destroyed first, while the application and the reporter still exist.
    MessageRecorder m_boxes;
};

TEST_F(QAssertionAfterStart, AsksAndThrowsOnContinue)
{
    // Twice: the first report must not leave the process in its "report on screen" state.
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        // The answer is set before each report, because the box is answered during the call and
        // nobody is there to press a button.
        m_boxes.Answer(kContinue);
        EXPECT_THROW(ReportAssertion("count>0", "ui/Sample.cpp", "Mar  5 2024", 42),
                     QAssertException);
    }
    ASSERT_EQ(m_boxes.Messages().size(), 2u);
    // The second box is examined, so the text is also known to be complete after an earlier
    // report.
    const MessageRecorder::Message& box = m_boxes.Messages()[1];
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.text, "Do you want to continue?");
    // The space between the closing parenthesis and the line break belongs to the text.
    EXPECT_EQ(box.detail, "INTERNAL ERROR\nAssert : count>0\nin : ui/Sample.cpp (Mar  5 2024) "
                          "\nline : 42");
    EXPECT_EQ(box.footer, "");
    EXPECT_EQ(box.buttons, (std::vector<std::string>{"Quit", "Continue"}));
    EXPECT_FALSE(box.defaultIsFirst);
    EXPECT_EQ(box.checkBox, 0);
    EXPECT_EQ(box.parent, nullptr);
}

TEST_F(QAssertionAfterStart, CheckedCastNamesDeclaredAndRequestedClass)
{
    EditField edit;
    ToggleText toggle;
    Control* control = &edit;
    // Casts sideways from one base to the other. The result must equal the compiler's own
    // conversion from the whole object; reusing the Control address would be wrong.
    EXPECT_EQ(CheckedRuntimeCast<TextControl>(control), static_cast<TextControl*>(&edit));
    // A null pointer gives null and no report; the failure is reserved for an object of the wrong
    // class.
    EXPECT_EQ(CheckedRuntimeCast<EditField>(static_cast<Control*>(nullptr)), nullptr);
    EXPECT_TRUE(m_boxes.Messages().empty());

    m_boxes.Answer(kContinue);
    control = &toggle;
    // The message names QControl, the declared class of the pointer, although the object itself is
    // a ToggleText.
    EXPECT_THROW((void)CheckedRuntimeCast<EditField>(control), QAssertException);
    ASSERT_EQ(m_boxes.Messages().size(), 1u);
    EXPECT_THAT(m_boxes.Messages()[0].detail,
                ::testing::StartsWith("INTERNAL ERROR\nAssert : Can not convert 'QControl' in "
                                      "'QEditField'.\nin : base/NRuntimeInfo.cpp ("));
}

// An unknown name asked of a parameter list ends the command through the report, with "Quit"
// and "Continue"; continuing throws the assertion exception that the message loop drops.
TEST_F(QAssertionAfterStart, AnUnknownParameterNameIsReported)
{
    class Definition : public NParameterList::Def
    {
    public:
        Definition() { (void)AddInt(NStr("Count"), 0, 0, 10); }
    } definition;
    // The definition knows "Count" and nothing else, so asking for "Unknown" fails.
    NParameterList list(definition);
    m_boxes.Answer(kContinue);
    EXPECT_THROW((void)list.Get(NStr("Unknown")), QAssertException);
    ASSERT_EQ(m_boxes.Messages().size(), 1u);
    EXPECT_EQ(m_boxes.Messages()[0].text, "Do you want to continue?");
    EXPECT_THAT(m_boxes.Messages()[0].detail,
                ::testing::StartsWith("INTERNAL ERROR\nAssert : NParameterList::Get\nin : "
                                      "Vexo/BaseCommand/NParameter ("));
    EXPECT_EQ(m_boxes.Messages()[0].buttons, (std::vector<std::string>{"Quit", "Continue"}));
}

class QAssertionDeathTest : public ::testing::Test
{
protected:
    // In this style GoogleTest starts the test program anew for the child instead of continuing
    // from a bare fork, which is more reliable when threads exist.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(QAssertionDeathTest, BeforeTheApplicationReportsAndExitsWithFailure)
{
    const char* const report = "INTERNAL ERROR\nAssert : fPCCursor!=NULL\nin : ui/QCursor.cpp "
                               "(Jan  1 2024)\nline : 43";
    // Both passes expect the same text and exit code, so the report does not depend on the window
    // layer's reporter being installed. Install runs in the child and leaves this process
    // unchanged, so the order of the two passes is free.
    for (const bool installed : {true, false})
    {
        SCOPED_TRACE(installed ? "window layer's reporter" : "no reporter");
        EXPECT_EXIT(
            {
                if (installed)
                    QAssertion::Install();
                ReportAssertion("fPCCursor!=NULL", "ui/QCursor.cpp", "Jan  1 2024", 43);
            },
            ::testing::ExitedWithCode(2), HasSubstr(report));
    }
}

TEST_F(QAssertionDeathTest, FatalExitAlertsUnlessEmptyAndExitsWithFailure)
{
    EXPECT_EXIT(FatalExit(NStr("Out of resources")), ::testing::ExitedWithCode(2),
                HasSubstr("Critical Alert: Out of resources"));
    EXPECT_EXIT(FatalExit(NStr("")), ::testing::ExitedWithCode(2),
                Not(HasSubstr("Critical Alert")));
}

// Combines the running application of the base fixture with death tests; the child builds the
// fixture again before it reaches the statement.
class QAssertionAfterStartDeathTest : public QAssertionAfterStart
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(QAssertionAfterStartDeathTest, QuitExitsWithFailureWithoutAnotherMessage)
{
    // The answer is set inside the statement so that it takes effect in the child. The text was
    // already shown in the recorded box, so it must not be repeated on the error output.
    EXPECT_EXIT(
        {
            m_boxes.Answer(kQuit);
            ReportAssertion("count>0", "ui/Sample.cpp", "Mar  5 2024", 42);
        },
        ::testing::ExitedWithCode(2), Not(HasSubstr("INTERNAL ERROR")));
}

TEST_F(QAssertionAfterStartDeathTest, AssertionDuringReportEndsTheProcess)
{
    // The outer report opens its question, and the presenter answers by reporting "inner". A
    // second question cannot be asked over the first, so the inner text is written as a critical
    // alert and the process exits with code 2.
    EXPECT_EXIT(
        {
            const NestingPresenter presenter;
            ReportAssertion("outer", "ui/Outer.cpp", "Feb  2 2024", 3);
        },
        ::testing::ExitedWithCode(2),
        HasSubstr("Critical Alert: INTERNAL ERROR\nAssert : inner\nin : ui/Inner.cpp (Feb  2 "
                  "2024)\nline : 7"));
}
} // namespace
