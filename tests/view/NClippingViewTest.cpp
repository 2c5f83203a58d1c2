/*
 * Tests a clipping view that holds one content view: its placement by anchors in the parent, the
 * background painted around the content, its ownership of the content and its refusal of a child
 * of the wrong type. The tests start from a Scene that nests pane, parent and clipping view.
 * Drawing and destruction are read from the Scene's log, which is cleared just before the step
 * looked at.
 */
#include "view/NClippingView.h"

#include "ViewFakes.h"
#include "base/ReportAssertion.h"
#include "view/NDrawable.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace
{
/// A content view that tells when it goes.
class Content : public NamedView
{
public:
    using NamedView::NamedView;
    ~Content() override { log.push_back(name + ": gone"); }
};

/// A parent view of 100 x 50 at (10, 10) of a pane, holding a clipping view.
struct Scene
{
    Scene()
    {
        peers.mainViewSize = QPoint(200, 100);
        pane = std::make_unique<TestPane>();
        parent = std::make_unique<NamedView>("p", log);
        parent->AttachTo(*pane, QRect(10, 10, 109, 59));
        clip = std::make_unique<NClippingView>(nullptr);
        clip->SetParent(parent.get());
        log.clear();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene()
    {
        // From the inside out, so that a view goes while its parent still exists.
        clip.reset();
        parent.reset();
        pane.reset();
    }

    Log log;
    FakeRootPanePeerFactory peers;
    std::unique_ptr<TestPane> pane;
    std::unique_ptr<NamedView> parent;
    std::unique_ptr<NClippingView> clip;
};

TEST(NClippingView, AnchorsPlaceItInItsParent)
{
    // In a parent of 100 x 50 a right anchor of -2 gives 99 - 2 = 97 and a bottom one 49 - 2 = 47,
    // while 0 stays at the left or top edge.
    const struct
    {
        QRect anchors;
        QRect expected;
    } cases[] = {{{2, 2, -2, -2}, {2, 2, 97, 47}}, {{0, 0, 0, 0}, {0, 0, 0, 0}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Str(c.anchors));
        Scene scene;
        scene.clip->SetAnchors(c.anchors);
        EXPECT_EQ(scene.clip->GetRectIn(scene.parent.get()), c.expected);
    }
}

TEST(NClippingView, PaintsItsBackgroundAroundTheContentAndTheContentOverIt)
{
    Scene scene;
    auto* content = new Content("c", scene.log);
    // The anchors place the clipping view, which becomes 96 x 46; the content gets its own
    // rectangle next. That leaves four strips to fill around (10,10)-(49,29).
    scene.clip->SetContent(content, QRect(2, 2, -2, -2));
    content->SetRect(QRect(10, 10, 49, 29));
    scene.pane->SetBackgroundColor(QColor(5, 5, 5));
    scene.log.clear();

    RecordingDrawContextFactory contexts(scene.log);
    scene.clip->RedrawNow();
    // The content's clip starts at 22: 10 for the parent in the pane, 2 for the anchor and 10 for
    // the content's own place.
    EXPECT_EQ(scene.log, (Log{"context for ?", "fill (0,0,95,9) 5,5,5", "fill (0,30,95,45) 5,5,5",
                              "fill (0,10,9,29) 5,5,5", "fill (50,10,95,29) 5,5,5",
                              "c: draw (0,0,39,19) clip (22,22,61,41)", "context released"}));
}

TEST(NClippingView, ContentIsDeletedWithItAndForgottenWhenItMovesAway)
{
    Scene scene;
    auto* content = new Content("c", scene.log);
    scene.clip->SetContent(content, QRect(0, 0, -1, -1));
    content->SetRect(QRect(0, 0, 9, 9));
    EXPECT_EQ(scene.clip->GetContent(), content);
    // The point counts from the pane: (12,12) less the parent's (10,10) is (2,2), inside the 10 x
    // 10 content.
    EXPECT_EQ(scene.clip->FindViewAt(QPoint(12, 12), 1), content);

    content->SetParent(scene.parent.get());
    EXPECT_EQ(scene.clip->GetContent(), nullptr);
    content->SetParent(scene.clip.get());
    EXPECT_EQ(scene.clip->GetContent(), content);

    scene.log.clear();
    scene.clip.reset();
    EXPECT_EQ(scene.log, Log{"c: gone"});
}

TEST(NClippingView, RefusesAChildThatIsNotAView)
{
    struct Raised : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };
    Scene scene;
    auto* content = new Content("c", scene.log);
    scene.clip->SetContent(content, QRect(0, 0, -1, -1));
    NDrawable drawable(nullptr);

    // Throwing from the reporter leaves AddChild at the failed conversion, so the content must be
    // unchanged afterwards. The previous reporter is kept to be put back once the exception is
    // caught.
    const NAssertionReporter previous = InstallAssertionReporter(
        [](const char* expression, const char*, const char*, int) { throw Raised(expression); });
    try
    {
        scene.clip->AddChild(&drawable);
        ADD_FAILURE() << "no conversion error";
    }
    catch (const Raised& raised)
    {
        EXPECT_STREQ(raised.what(), "Can not convert 'NVisualObject' in 'NView'.");
    }
    InstallAssertionReporter(previous);
    EXPECT_EQ(scene.clip->GetContent(), content);
}
} // namespace
