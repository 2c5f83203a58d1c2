/*
 * Runs the button and caption controls against one supervisor. The fixture registers six controls,
 * and the tests reach them through the supervisor's getters by number or through the kept
 * pointers. A getter of the wrong class is expected to report an assertion, which a replacement
 * reporter turns into a C++ exception carrying the failed text. The remaining tests look at the
 * fake native peers to see what the controls read from them and write to them.
 */
#include "FakeButtonPeer.h"
#include "base/ReportAssertion.h"
#include "ui/QCaption.h"
#include "ui/QColorPicker.h"
#include "ui/QColorPickerPeer.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QGroupingCaption.h"
#include "ui/QPushText.h"
#include "ui/QRadioText.h"
#include "ui/QToggleText.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace
{
struct Raised
{
    std::string expression;
};

// Leaving by exception keeps control from returning into the getter that asserted, so the caller
// can catch the text and go on to the next number.
[[noreturn]] void ThrowRaised(const char* expression, const char*, const char*, int)
{
    throw Raised{expression};
}

/// One control of each class of buttons and captions, registered under 1 to 6.
class QButtonControlsTest : public ::testing::Test
{
protected:
    QButtonControlsTest()
    {
        m_caption = new QCaption(nullptr, &m_supervisor, 1);
        m_group = new QGroupingCaption(nullptr, &m_supervisor, 2);
        m_push = new QPushText(new FakeButtonPeer, &m_supervisor, 3);
        m_radio = new QRadioText(new FakeButtonPeer, &m_supervisor, 4);
        // The member initialiser has already created this peer before the constructor body runs.
        // The pointer is kept so that a test can read the tick state behind the control's back.
        m_toggle = new QToggleText(m_togglePeer, &m_supervisor, 5);
        m_picker = new QColorPicker(nullptr, &m_supervisor, 6);
    }

    // The controls have no delete in the fixture: the supervisor deletes those still registered
    // with it when it is destroyed.
    QControlsSupervisor m_supervisor;
    FakeButtonPeer* m_togglePeer = new FakeButtonPeer(true); // owned by its control
    QCaption* m_caption;
    QGroupingCaption* m_group;
    QPushText* m_push;
    QRadioText* m_radio;
    QToggleText* m_toggle;
    QColorPicker* m_picker;
};

/// A picker whose native colour carries a flag byte.
class FlaggedPickerPeer : public QColorPickerPeer
{
public:
    QPoint GetPosition() override { return QPoint(); }
    QPoint GetSize() override { return QPoint(); }
    void Move(const QPoint&, bool) override {}
    void Resize(const QPoint&) override {}
    void Show(bool) override {}
    void Enable(bool) override {}
    bool IsShown() override { return true; }
    bool IsEnabled() override { return true; }
    void Repaint() override {}
    void GetText(NString& out) override { out.Clear(); }
    void SetText(const NBaseString&) override {}
    QColor GetColor() override { return color; }
    void SetColor(const QColor& to) override { color = to; }
    void Press() override {}

    // The last component, 9, is the flag byte that must not show up in the colour the picker
    // reports.
    QColor color{1, 2, 3, 9};
};
} // namespace

TEST_F(QButtonControlsTest, TypedGettersAnswerTheirClassesAndRaiseForOthers)
{
    using Getter = std::function<void*(const QControlsSupervisor&, int)>;
    struct Case
    {
        const char* name;
        Getter get;
        // Numbers for which the getter must return a control; the rest of 1 to 6 must raise.
        std::set<int> answering;
    };
    // A control answers for its bases too. Number 6, the colour picker, is a push control but has
    // no text interface, so it appears under QPushControl and is absent from QPushText and
    // QTextControl.
    const Case cases[] = {
        {"QStaticText", [](auto& s, int id) -> void* { return s.GetStaticText(id); }, {1, 2}},
        {"QPushControl", [](auto& s, int id) -> void* { return s.GetPushControl(id); }, {3, 6}},
        {"QPushText", [](auto& s, int id) -> void* { return s.GetPushText(id); }, {3}},
        {"QRadioControl", [](auto& s, int id) -> void* { return s.GetRadioControl(id); }, {4}},
        {"QRadioText", [](auto& s, int id) -> void* { return s.GetRadioText(id); }, {4}},
        {"QToggleControl", [](auto& s, int id) -> void* { return s.GetToggleControl(id); }, {5}},
        {"QToggleText", [](auto& s, int id) -> void* { return s.GetToggleText(id); }, {5}},
        {"QColorPicker", [](auto& s, int id) -> void* { return s.GetColorPicker(id); }, {6}},
        {"QTextControl",
         [](auto& s, int id) -> void* { return s.GetTextControl(id); },
         {1, 2, 3, 4, 5}},
    };
    // The reporter is shared state, so the previous one is kept and put back after the loop. A
    // failed EXPECT does not leave the function, so the restore is still reached.
    const NAssertionReporter previous = InstallAssertionReporter(&ThrowRaised);
    for (const Case& c : cases)
    {
        for (int id = 1; id <= 6; ++id)
        {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(id));
            if (c.answering.count(id) != 0)
            {
                EXPECT_NE(c.get(m_supervisor, id), nullptr);
                continue;
            }
            try
            {
                (void)c.get(m_supervisor, id);
                // Reached when the getter came back without raising, which is the failure this
                // branch looks for.
                ADD_FAILURE() << "no conversion error";
            }
            catch (const Raised& raised)
            {
                EXPECT_EQ(raised.expression,
                          "Can not convert 'QControl' in '" + std::string(c.name) + "'.");
            }
        }
        // An unregistered number is not a conversion error: the getter answers null without
        // raising. The call stands outside the try block, so a raise here would fail the test.
        EXPECT_EQ(c.get(m_supervisor, 99), nullptr);
    }
    InstallAssertionReporter(previous);
}

TEST_F(QButtonControlsTest, TextInterfaceIsTheControlsOwnPart)
{
    // Storing the controls as QTextControl pointers lets the compiler convert each one. The getter
    // must arrive at the same address, and AsControl must lead back to the registered control.
    QTextControl* const texts[] = {m_caption, m_group, m_push, m_radio, m_toggle};
    int id = 1;
    for (QTextControl* text : texts)
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(m_supervisor.GetTextControl(id), text);
        EXPECT_EQ(text->AsControl(), m_supervisor.FindControl(id));
        ++id;
    }
}

TEST_F(QButtonControlsTest, CheckBoxStartsUntickedWhateverTheResourceSaid)
{
    // The peer was created with true, so finding false here shows that constructing the control
    // cleared the tick.
    EXPECT_FALSE(m_togglePeer->checked);
    m_toggle->SetChecked(true);
    EXPECT_TRUE(m_toggle->IsChecked());
}

TEST_F(QButtonControlsTest, ColourLeavesTheFlagByteOut)
{
    auto* peer = new FlaggedPickerPeer;
    // Declared after the fixture's supervisor came to life and destroyed at the end of the test,
    // the picker leaves the supervisor before that goes. The peer belongs to the picker.
    QColorPicker picker(peer, &m_supervisor, 7);
    // The flag byte is dropped in both directions: the native 9 is read as 0, and the 1 passed to
    // SetColor below reaches the peer as 0.
    EXPECT_EQ(picker.GetColor(), QColor(1, 2, 3, 0));
    picker.SetColor(QColor(200, 100, 50, 1));
    EXPECT_EQ(peer->color, QColor(200, 100, 50, 0));
}
