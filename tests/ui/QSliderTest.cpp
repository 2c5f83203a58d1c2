#include "ui/QSlider.h"

#include "FakeRangePeers.h"
#include "base/ReportAssertion.h"
#include "ui/QCaption.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QProgressCtrl.h"
#include "ui/QTrackBar.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using fake_range::CaptionPeer;
using fake_range::SliderPeer;

namespace
{
int g_actions = 0;

void CountAction(QControlsSupervisor* /*supervisor*/, QControl* /*control*/)
{
    ++g_actions;
}

/// An active window with slider 200 and its companion caption 300, bound; the slider counts its
/// actions.
class QSliderFixture : public ::testing::Test
{
protected:
    QSliderFixture()
    {
        g_actions = 0;
        m_slider = new QSlider(m_peer, &m_window, 200);
        (void)new QCaption(m_captionPeer, &m_window, 300);
        QControlsSupervisor::EndControlBinding();
        m_window.SetActive(true);
        m_slider->SetActionCallback(&CountAction);
    }

    QControlsSupervisor m_window;
    SliderPeer* m_peer = new SliderPeer;          // owned by the slider
    CaptionPeer* m_captionPeer = new CaptionPeer; // owned by the caption
    QSlider* m_slider;                            // owned by m_window
};

TEST_F(QSliderFixture, PositionIsClampedAndShownInTheCompanionCaption)
{
    m_slider->SetRange(0, 50, 0);
    m_slider->SetPosition(80);
    EXPECT_EQ(m_slider->GetPosition(), 50);
    EXPECT_EQ(m_captionPeer->text, "50");
    EXPECT_GT(m_captionPeer->updates, 0);
    EXPECT_EQ(m_window.GetControlValue(200), 50);

    m_slider->SetPosition(-7);
    EXPECT_EQ(m_slider->GetPosition(), 0);
    EXPECT_EQ(m_captionPeer->text, "0");
    EXPECT_EQ(g_actions, 0);
}

TEST_F(QSliderFixture, CompanionShowsWhereThePageSizedThumbStopped)
{
    // A thumb of 10 units on 0 ... 50 stops at 41: the caption shows the bar, not the request.
    m_slider->SetRange(0, 50, 10);
    m_slider->SetPosition(50);
    EXPECT_EQ(m_slider->GetPosition(), 41);
    EXPECT_EQ(m_captionPeer->text, "41");
}

TEST_F(QSliderFixture, NewRangeClampsThePositionAgain)
{
    m_slider->SetRange(0, 100, 0);
    m_slider->SetPosition(90);
    m_slider->SetRange(10, 40, 0);
    EXPECT_EQ(m_slider->GetPosition(), 40);
    EXPECT_EQ(m_captionPeer->text, "40");
    m_slider->SetRange(60, 80, 0);
    EXPECT_EQ(m_slider->GetPosition(), 60);
    EXPECT_EQ(m_captionPeer->text, "60");
}

struct StepCase
{
    const char* name;
    int minimum;
    int maximum;
    int start;
    ScrollCode code;
    int thumb;
    int expected;
};

class QSliderSteps : public QSliderFixture, public ::testing::WithParamInterface<StepCase>
{
};

TEST_P(QSliderSteps, MoveWithoutTheAction)
{
    const StepCase& c = GetParam();
    m_slider->SetRange(c.minimum, c.maximum, 0);
    m_slider->SetPosition(c.start);
    OnScrollBarScroll(*m_slider, c.code, c.thumb);
    EXPECT_EQ(m_slider->GetPosition(), c.expected);
    EXPECT_EQ(m_captionPeer->text, std::to_string(c.expected));
    EXPECT_EQ(g_actions, 0);
}

// Page count 10: a page of 0 ... 50 is 5; of 0 ... 5 it would be 0 and is 1.
INSTANTIATE_TEST_SUITE_P(
    Codes, QSliderSteps,
    ::testing::Values(StepCase{"LineUp", 0, 50, 20, ScrollCode::LineUp, 0, 19},
                      StepCase{"LineDown", 0, 50, 20, ScrollCode::LineDown, 0, 21},
                      StepCase{"PageUp", 0, 50, 20, ScrollCode::PageUp, 0, 15},
                      StepCase{"PageDown", 0, 50, 20, ScrollCode::PageDown, 0, 25},
                      StepCase{"PageDownStopsAtTheMaximum", 0, 50, 48, ScrollCode::PageDown, 0, 50},
                      StepCase{"PageUpStopsAtTheMinimum", 0, 50, 2, ScrollCode::PageUp, 0, 0},
                      StepCase{"LineUpAtTheMinimum", 10, 50, 10, ScrollCode::LineUp, 0, 10},
                      StepCase{"SmallRangePageIsOne", 0, 5, 2, ScrollCode::PageDown, 0, 3},
                      StepCase{"OffsetRangePage", 100, 300, 150, ScrollCode::PageDown, 0, 170},
                      StepCase{"ThumbTrack", 0, 50, 0, ScrollCode::ThumbTrack, 33, 33},
                      StepCase{"ThumbPositionClamped", 0, 50, 0, ScrollCode::ThumbPosition, 70, 50},
                      StepCase{"TopIsIgnored", 0, 50, 20, ScrollCode::Top, 0, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QSliderFixture, ActionFiresOnceWhenTheScrollEnds)
{
    m_slider->SetRange(0, 50, 0);
    for (int thumb = 0; thumb <= 50; thumb += 10)
        OnScrollBarScroll(*m_slider, ScrollCode::ThumbTrack, thumb);
    EXPECT_EQ(m_slider->GetPosition(), 50);
    EXPECT_EQ(g_actions, 0);

    OnScrollBarScroll(*m_slider, ScrollCode::EndScroll, 0);
    EXPECT_EQ(g_actions, 1);
    EXPECT_EQ(m_slider->GetPosition(), 50);
}

TEST_F(QSliderFixture, EndOfScrollInAHiddenWindowRunsNoAction)
{
    m_window.SetActive(false);
    OnScrollBarScroll(*m_slider, ScrollCode::EndScroll, 0);
    EXPECT_EQ(g_actions, 0);
}

TEST(QSlider, CompanionMustBeACaptionAtIdentifierPlus100)
{
    QControlsSupervisor window;
    auto* peer = new SliderPeer;
    auto* slider = new QSlider(peer, &window, 200);
    (void)new QProgressCtrl(new fake_range::ProgressPeer, &window, 300); // not a caption
    auto* farCaption = new CaptionPeer("x");
    (void)new QCaption(farCaption, &window, 595);
    QControlsSupervisor::EndControlBinding();

    EXPECT_EQ(peer->GetCompanionText(), nullptr);
    slider->SetRange(0, 50, 0);
    slider->SetPosition(30);
    EXPECT_EQ(slider->GetPosition(), 30);
    EXPECT_EQ(farCaption->text, "x");
}

TEST(QSlider, TypedGettersFindByIdentifierAndRefuseOtherClasses)
{
    struct Raised : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };
    QControlsSupervisor window;
    auto* slider = new QSlider(new SliderPeer, &window, 200);
    auto* trackBar = new QTrackBar(new fake_range::TrackBarPeer, &window, 201);
    auto* bar = new QProgressCtrl(new fake_range::ProgressPeer, &window, 202);
    QControlsSupervisor::EndControlBinding();

    EXPECT_EQ(window.GetSlider(200), slider);
    EXPECT_EQ(window.GetTrackBar(201), trackBar);
    EXPECT_EQ(window.GetProgressCtrl(202), bar);
    EXPECT_EQ(window.GetSlider(999), nullptr);

    const NAssertionReporter previous = InstallAssertionReporter(
        [](const char* expression, const char*, const char*, int) { throw Raised(expression); });
    try
    {
        (void)window.GetSlider(201);
        ADD_FAILURE() << "no conversion error";
    }
    catch (const Raised& raised)
    {
        EXPECT_STREQ(raised.what(), "Can not convert 'QControl' in 'QSlider'.");
    }
    (void)InstallAssertionReporter(previous);
}
} // namespace
