/*
 * Checks how an edit field validates, corrects and reports its text, using a fake peer in place of
 * a native control. The fixture builds peer, field and active supervisor; a test then sets a range
 * or length limit, puts in text and reads the outcome from the recorded message boxes, the peer or
 * the callback log. Delayed work runs only when a test advances the fake timeline or fires the due
 * callbacks, so the timing is fully controlled. The callback log and the pending edit outlive a
 * single test object, which is why the fixture clears the first on entry and delivers the second
 * on exit.
 */
#include "ui/QEditField.h"

#include "FakeControlPeer.h"
#include "UiFakes.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QDelayedCallbackManager.h"

#include "MessageRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
enum class Range
{
    Int1To10,
    RealZeroToThird,
    Real2To8,
    Text3,
    TextDefault,
};

std::vector<std::string> g_calls;

// Serves as both the action and the delayed callback, so the two leave identical entries and only
// their number tells them apart.
void Record(QControlsSupervisor* /*supervisor*/, QControl* control)
{
    g_calls.push_back("action " + std::to_string(control->GetIdentifier()));
}

/// An active window holding edit field 1300 over a fake peer whose text changes are reported
/// back as user edits would be.
class QEditFieldFixture : public ::testing::Test
{
protected:
    QEditFieldFixture()
    {
        g_calls.clear();
        m_peer = new FakeControlPeer;
        m_peer->echo = true;
        m_field = new QEditField(m_peer, &m_supervisor, 1300);
        m_field->SetActionCallback(&Record);
        // Tests that depend on this delay advance the timeline beyond 1.0.
        m_field->SetDelayedCallback(&Record, 1.0);
        m_supervisor.SetActive(true);
    }
    // The body runs before the members are destroyed, so a pending edit is delivered while the
    // supervisor and timeline still exist.
    ~QEditFieldFixture() override { QControl::DeliverPendingEdit(); }

    void Configure(Range range)
    {
        switch (range)
        {
        case Range::Int1To10:
            m_field->SetIntRange(1, 10);
            break;
        case Range::RealZeroToThird:
            // One third has no finite decimal form, so this range shows how the bound is printed:
            // 0.333333 lies just below it and passes, 0.3333334 lies just above and is refused.
            m_field->SetRealRange(0.0, 1.0 / 3.0);
            break;
        case Range::Real2To8:
            m_field->SetRealRange(2.0, 8.0);
            break;
        case Range::Text3:
            m_field->SetMaxLength(3);
            break;
        // Leaves the field as constructed, so the built-in limit of 65535 characters applies.
        case Range::TextDefault:
            break;
        }
    }

    // Declared ahead of the supervisor so that the timeline and message recorder are built before
    // it and destroyed after it.
    FakeTimeline m_time;
    MessageRecorder m_boxes;
    QControlsSupervisor m_supervisor;
    FakeControlPeer* m_peer;
    QEditField* m_field;
};

struct ValidateCase
{
    // Becomes the suffix of the generated test name, so it must be unique in the table and free of
    // spaces and punctuation.
    const char* name;
    Range range;
    std::string text;
    bool valid;
    const char* mainText; // of the error box when not valid
    const char* detail;
};

class QEditFieldValidateTest : public QEditFieldFixture,
                               public ::testing::WithParamInterface<ValidateCase>
{
};
} // namespace

TEST_P(QEditFieldValidateTest, ReportsBadValuesWithFixedWording)
{
    const ValidateCase& c = GetParam();
    Configure(c.range);
    m_field->SetText(NStr(c.text.c_str()));

    // IsValid has to stay silent: both calls run before the boxes are counted, and a bad value may
    // yield just one box, from Validate.
    EXPECT_EQ(m_field->IsValid(), c.valid);
    EXPECT_EQ(m_field->Validate(), c.valid);
    if (c.valid)
    {
        EXPECT_TRUE(m_boxes.Messages().empty());
        // A good value must leave the peer's selection untouched.
        EXPECT_EQ(m_peer->selection, QPoint(-1, -1));
        return;
    }
    // Stops the test here if the count differs, since the next line indexes the first message.
    ASSERT_EQ(m_boxes.Messages().size(), 1u);
    const MessageRecorder::Message& box = m_boxes.Messages()[0];
    EXPECT_EQ(box.kind, NMessageKind::Error);
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.text, c.mainText);
    EXPECT_EQ(box.detail, c.detail);
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(box.parent, nullptr);
    EXPECT_EQ(m_peer->selection, QPoint(0, 1000));
}

// Integer text is judged by its leading digits, so "5a" counts as 5 and passes, while empty text
// is refused even though it holds no out-of-range number. The length rows sit on both sides of
// each limit: 3 and 4, 65535 and 65536.
INSTANTIATE_TEST_SUITE_P(
    Table, QEditFieldValidateTest,
    ::testing::Values(
        ValidateCase{"intInside", Range::Int1To10, "5", true, "", ""},
        ValidateCase{"intDigitThenLetter", Range::Int1To10, "5a", true, "", ""},
        ValidateCase{"intAbove", Range::Int1To10, "11", false, "Invalid numerical value",
                     "The numerical value must be inside the interval [ 1, 10]."},
        ValidateCase{"intBelow", Range::Int1To10, "0", false, "Invalid numerical value",
                     "The numerical value must be inside the interval [ 1, 10]."},
        ValidateCase{"intEmpty", Range::Int1To10, "", false, "Invalid numerical value",
                     "The numerical value must be inside the interval [ 1, 10]."},
        ValidateCase{"realAtSixDigitMaximum", Range::RealZeroToThird, "0.333333", true, "", ""},
        ValidateCase{"realAboveSixDigitMaximum", Range::RealZeroToThird, "0.3333334", false,
                     "Invalid numerical value",
                     "The numerical value must be inside the interval [ 0, 0.333333]."},
        ValidateCase{"realNotANumber", Range::RealZeroToThird, "x", false,
                     "Invalid numerical value",
                     "The numerical value must be inside the interval [ 0, 0.333333]."},
        ValidateCase{"textAtLimit", Range::Text3, "abc", true, "", ""},
        ValidateCase{"textTooLong", Range::Text3, "abcd", false, "The string is too long",
                     "The string can not have more than 3 characters."},
        ValidateCase{"textDefaultLimit", Range::TextDefault, std::string(65535, 'x'), true, "", ""},
        ValidateCase{"textBeyondDefaultLimit", Range::TextDefault, std::string(65536, 'x'), false,
                     "The string is too long",
                     "The string can not have more than 65535 characters."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QEditFieldFixture, BindingLimitsTheNativeEdit)
{
    EXPECT_EQ(m_peer->maxLength, 65535);
}

TEST_F(QEditFieldFixture, CorrectValueBringsTheTextIntoRangeWithoutUserAction)
{
    struct Case
    {
        Range range;
        const char* text;
        // Picks the bound used when the text holds no number: empty text in 2 to 8 becomes "2" if
        // true, "8" if false. A number outside the range goes to the nearest bound whatever the
        // flag, so "1.5" with false still gives "2".
        bool isLowerBound;
        const char* expected;
    };
    const Case cases[] = {
        {Range::Real2To8, "", false, "8"},       {Range::Real2To8, "", true, "2"},
        {Range::Real2To8, "1.5", false, "2"},    {Range::Real2To8, "9.5", true, "8"},
        {Range::Real2To8, "4.25", true, "4.25"}, {Range::Int1To10, "12", true, "10"},
        {Range::Int1To10, "-3", false, "1"},     {Range::Text3, "abcdef", true, "abc"},
        {Range::Text3, "ab", true, "ab"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + (c.isLowerBound ? " lower" : " upper"));
        // The same field is reconfigured for each row, so a new range must fully replace the last:
        // "12" gives "10" only if the earlier 2 to 8 is gone.
        Configure(c.range);
        m_field->SetText(NStr(c.text));
        m_field->CorrectValue(c.isLowerBound);
        NString text;
        m_field->GetText(text);
        EXPECT_STREQ(text.GetText(), c.expected);
    }
    // Goes past the 1.0 delay, so a delayed callback wrongly started by a correction would show up
    // in the log.
    m_time.Advance(2.0);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(QControl::GetPendingEdit(), nullptr);
}

TEST_F(QEditFieldFixture, TextFromTheUserIsAnActionAndTextFromCodeIsNot)
{
    m_field->SetTextAndUpdate(NStr("7"));
    EXPECT_EQ(m_peer->updates, 1);
    EXPECT_TRUE(g_calls.empty());

    // Writes to the peer directly, bypassing the field, so the echo makes it look like a user
    // edit.
    m_peer->SetText(NStr("8")); // typed
    m_time.Advance(1.5);
    // One entry comes from the action callback, the other from the delayed one, which falls due
    // within the 1.5 advanced.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"action 1300", "action 1300"}));
    EXPECT_EQ(m_supervisor.GetControlValue(1300), 8);
}

TEST_F(QEditFieldFixture, FoundAsEditAndTextControl)
{
    QEditField* field = m_supervisor.GetEditField(1300);
    ASSERT_EQ(field, m_field);
    QTextControl* text = m_supervisor.GetTextControl(1300);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->AsControl(), static_cast<QControl*>(m_field));
    EXPECT_EQ(m_field->RuntimeDistance(QEditField::s_runtimeInfo), 0);
    EXPECT_EQ(m_field->RuntimeDistance(QControl::s_runtimeInfo), 1);
    EXPECT_EQ(m_field->RuntimeDistance(QTextControl::s_runtimeInfo), 2);
}

TEST_F(QEditFieldFixture, EndOfEditRunsAtIdleAndNotAfterTheFieldWent)
{
    // Static so that the lambda can count without a capture; it is reset because the value would
    // survive a repeated run in the same process.
    static int ends;
    ends = 0;
    m_field->SetEndOfEditCallback([](QControlsSupervisor*, QEditField*) { ++ends; });
    m_field->ScheduleEndOfEdit();
    // A second request before idle merges with the first, so one firing gives one call.
    m_field->ScheduleEndOfEdit();
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(ends, 1);

    m_field->ScheduleEndOfEdit();
    // Deleted with a request still outstanding, which must be dropped with the field: the count
    // stays at 1. The fixture's destructor does not touch m_field, so the stale pointer is not
    // used again.
    delete m_field;
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(ends, 1);
}
