/*
 * Checks the order in which a list of drawing delegates is served and when a pass through it
 * stops. Asking for agreement, drawing and collecting undo lists run from the last delegate to the
 * first, while mouse presses run from the first to the last. The delegates write into one shared
 * log, so a sequence of calls can be compared as a whole; undo lists are compared by pointer.
 */
#include "view/NDelegateDrawing.h"

#include "ViewFakes.h"
#include "command/NUndoList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class Delegate : public NDelegateDrawing::Object
{
public:
    Delegate(std::string delegateName, Log& delegateLog)
        : name(std::move(delegateName)), log(delegateLog)
    {
    }

    bool Agrees() override
    {
        log.push_back(name + ": asked");
        return agrees;
    }
    void Draw(QDrawContext&, const QRect&) override { log.push_back(name + ": draw"); }
    bool OnMouseDown(const NMouseEvent&) override
    {
        log.push_back(name + ": press");
        return takesPress;
    }
    NUndoList* GetUndoList() override { return undo.get(); }

    std::string name;
    Log& log;
    bool agrees = true;
    bool takesPress = false;
    std::unique_ptr<NUndoList> undo;
};

struct Scene
{
    Scene()
    {
        for (Delegate* d : {&first, &second, &third})
            (void)list.Add(d);
        peers.mainViewSize = QPoint(10, 10);
        pane = std::make_unique<TestPane>();
    }

    // The delegates bind to the log and the list is given pointers to them, so the log is declared
    // first and the list after them; destruction then runs the other way round.
    Log log;
    Delegate first{"first", log};
    Delegate second{"second", log};
    Delegate third{"third", log};
    NDelegateDrawing::List list;
    FakeRootPanePeerFactory peers;
    std::unique_ptr<TestPane> pane;
};

TEST(NDelegateDrawing, AgreementIsAskedFromTheLastUntilARefusal)
{
    Scene scene;
    EXPECT_TRUE(NDelegateDrawing::AllAgree(scene.list));
    EXPECT_EQ(scene.log, (Log{"third: asked", "second: asked", "first: asked"}));
    scene.log.clear();
    // The second refuses, so the pass ends there and the first is not asked.
    scene.second.agrees = false;
    EXPECT_FALSE(NDelegateDrawing::AllAgree(scene.list));
    EXPECT_EQ(scene.log, (Log{"third: asked", "second: asked"}));
}

TEST(NDelegateDrawing, DrawingGoesLastFirstAndPressesFirstFirstUntilTaken)
{
    Scene scene;
    RecordingDrawContextFactory contexts(scene.log);
    std::unique_ptr<QDrawContext> context = QDrawContext::Create(*scene.pane);
    // Making the context writes a line of its own, which is dropped here.
    scene.log.clear();
    NDelegateDrawing::DrawAll(scene.list, *context, QRect(0, 0, 9, 9));
    EXPECT_EQ(scene.log, (Log{"third: draw", "second: draw", "first: draw"}));

    scene.log.clear();
    scene.second.takesPress = true;
    const NMouseEvent event(QPoint(1, 1), 0, scene.pane.get());
    EXPECT_TRUE(NDelegateDrawing::DispatchMouseDown(scene.list, event));
    EXPECT_EQ(scene.log, (Log{"first: press", "second: press"}));
    scene.second.takesPress = false;
    EXPECT_FALSE(NDelegateDrawing::DispatchMouseDown(scene.list, event));
}

TEST(NDelegateDrawing, UndoListsAreCollectedLastFirstSkippingNone)
{
    Scene scene;
    // The second keeps a null list, so three delegates give two entries, the third's ahead of the
    // first's.
    scene.first.undo = std::make_unique<NUndoList>(nullptr, nullptr);
    scene.third.undo = std::make_unique<NUndoList>(nullptr, nullptr);
    NDynamicArray<NUndoList*> lists;
    NDelegateDrawing::CollectUndoLists(scene.list, lists);
    ASSERT_EQ(lists.GetCount(), 2);
    EXPECT_EQ(lists[0], scene.third.undo.get());
    EXPECT_EQ(lists[1], scene.first.undo.get());
}
} // namespace
