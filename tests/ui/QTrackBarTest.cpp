/*
 * Drives a track bar over a fake native peer and checks that peer, value caption and reported
 * control value stay in step, whether a change comes from code or from a scroll message. The
 * fixture builds a window with both controls and ends the binding, after which the tests set
 * range, position or state and read the peers back. The last test builds its own window, because
 * there the identifier 495 must belong to something other than a caption.
 */
#include "ui/QTrackBar.h"

#include "FakeRangePeers.h"
#include "ui/QCaption.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QProgressCtrl.h"

#include <gtest/gtest.h>

#include <string>

using fake_range::CaptionPeer;
using fake_range::TrackBarPeer;

namespace
{
int g_actions = 0;

void CountAction(QControlsSupervisor* /*supervisor*/, QControl* /*control*/)
{
    ++g_actions;
}

/// An active window with track bar 100 and its value caption 495, bound; the track bar counts
/// its actions.
class QTrackBarFixture : public ::testing::Test
{
protected:
    QTrackBarFixture()
    {
        // The counter is global and outlives each fixture, so every test starts it again from
        // zero.
        g_actions = 0;
        m_trackBar = new QTrackBar(m_peer, &m_window, 100);
        (void)new QCaption(m_captionPeer, &m_window, 495);
        // Binding ends only after both controls exist, so that 100 can be paired with its caption
        // at 100 + 395 = 495.
        QControlsSupervisor::EndControlBinding();
        m_window.SetActive(true);
        m_trackBar->SetActionCallback(&CountAction);
    }

    QControlsSupervisor m_window;
    TrackBarPeer* m_peer = new TrackBarPeer;      // owned by the track bar
    CaptionPeer* m_captionPeer = new CaptionPeer; // owned by the caption
    QTrackBar* m_trackBar;                        // owned by m_window
};

TEST_F(QTrackBarFixture, PositionAboveTheMaximumShowsTheMaximum)
{
    m_trackBar->SetRange(0, 10);
    m_trackBar->SetPosition(15);
    EXPECT_EQ(m_peer->position, 10);
    EXPECT_EQ(m_captionPeer->text, "10");
    EXPECT_EQ(m_window.GetControlValue(100), 10);
}

TEST_F(QTrackBarFixture, NewRangeClampsAndShowsThePosition)
{
    // The position comes first here, so it is the later range 0 ... 50 that has to pull 80 down to
    // 50 and rewrite the caption.
    m_trackBar->SetPosition(80);
    m_trackBar->SetRange(0, 50);
    EXPECT_EQ(m_trackBar->GetPosition(), 50);
    EXPECT_EQ(m_captionPeer->text, "50");
}

struct PowerCase
{
    const char* name;
    int minimum;
    int maximum;
    int position;
    const char* shown;
};

class QTrackBarPowers : public QTrackBarFixture, public ::testing::WithParamInterface<PowerCase>
{
};

// The caption reads 2 to the power of position minus middle. For 0 ... 8 the middle is 4, so
// position 2 gives 2^-2, shown as 1/4; for -6 ... 2 the middle is -2, so -4 gives 1/4 as well.
TEST_P(QTrackBarPowers, CaptionShowsZoomFactors)
{
    m_trackBar->SetPowerOfTwoDisplay(true);
    m_trackBar->SetRange(GetParam().minimum, GetParam().maximum);
    m_trackBar->SetPosition(GetParam().position);
    EXPECT_EQ(m_captionPeer->text, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, QTrackBarPowers,
    ::testing::Values(PowerCase{"EightMiddle", 0, 8, 4, "1"},
                      PowerCase{"EightBelow", 0, 8, 2, "1/4"}, PowerCase{"EightTop", 0, 8, 8, "16"},
                      PowerCase{"TenBottom", 0, 10, 0, "1/32"}, PowerCase{"TenMiddle", 0, 10, 5, "1"},
                      PowerCase{"TenTop", 0, 10, 10, "32"},
                      // 2^100: beyond 64 bits, still a whole number.
                      PowerCase{"TwoHundredTop", 0, 200, 200, "1267650600228229401496703205376"},
                      // The middle counts from the minimum: 10 ... 20 reads 1/32 ... 1 ... 32.
                      PowerCase{"OffsetBottom", 10, 20, 10, "1/32"},
                      PowerCase{"OffsetMiddle", 10, 20, 15, "1"},
                      PowerCase{"OffsetTop", 10, 20, 20, "32"},
                      PowerCase{"NegativeBelow", -6, 2, -4, "1/4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QTrackBarFixture, StateReachesTheValueCaption)
{
    // State 1 hides the caption along with the bar and state 3 disables it; state 4 must then undo
    // both.
    m_trackBar->SetState(1);
    EXPECT_FALSE(m_peer->shown);
    EXPECT_FALSE(m_captionPeer->shown);
    m_trackBar->SetState(3);
    EXPECT_FALSE(m_captionPeer->enabled);
    m_trackBar->SetState(4);
    EXPECT_TRUE(m_captionPeer->shown);
    EXPECT_TRUE(m_captionPeer->enabled);
}

TEST_F(QTrackBarFixture, ThumbMovesShowTheirValueAndTheActionWaitsForTheEnd)
{
    m_trackBar->SetRange(0, 20);
    OnTrackBarScroll(*m_trackBar, ScrollCode::ThumbTrack, 7);
    EXPECT_EQ(m_peer->position, 7);
    EXPECT_EQ(m_captionPeer->text, "7");

    // Page and line steps move the native thumb by themselves; the caption follows it.
    m_peer->position = 12;
    // The 0 passed here is not a position: the caption has to take 12 from the peer.
    OnTrackBarScroll(*m_trackBar, ScrollCode::PageDown, 0);
    EXPECT_EQ(m_captionPeer->text, "12");
    m_peer->position = 11;
    OnTrackBarScroll(*m_trackBar, ScrollCode::LineUp, 0);
    EXPECT_EQ(m_captionPeer->text, "11");
    EXPECT_EQ(g_actions, 0);

    // Three scroll messages have changed the value without an action; the end of the scroll
    // reports them as one.
    OnTrackBarScroll(*m_trackBar, ScrollCode::EndScroll, 0);
    EXPECT_EQ(g_actions, 1);
}

TEST(QTrackBar, ValueCaptionMustBeACaptionAtIdentifierPlus395)
{
    QControlsSupervisor window;
    auto* peer = new TrackBarPeer;
    auto* trackBar = new QTrackBar(peer, &window, 100);
    (void)new QProgressCtrl(new fake_range::ProgressPeer, &window, 495); // not a caption
    auto* slidersCaption = new CaptionPeer("x");
    (void)new QCaption(slidersCaption, &window, 200); // + 100 is the sliders' offset
    QControlsSupervisor::EndControlBinding();

    EXPECT_EQ(peer->GetValueCaption(), nullptr);
    // Without a caption the position is still stored, and the caption at 200 keeps its text.
    trackBar->SetPosition(30);
    EXPECT_EQ(trackBar->GetPosition(), 30);
    EXPECT_EQ(slidersCaption->text, "x");
}
} // namespace
