/*
 * Checks when, how often and in what order listeners hear about the objects they are attached to.
 * Changed only queues an object, and DeliverPending later tells its listeners, while Notify,
 * NotifyKind and the destruction of an object reach them at once. A Scene holds two objects and
 * their recorders, which write into one shared log, so that a test can act and then compare the
 * exact sequence. The queue lies outside the Scene and outlives a test, so it has to be emptied
 * before a test starts. Tables cover batching, changes and deletions during a pass, refusals and
 * exceptions.
 */
#include "base/NModificationNotifier.h"

#include "base/NException.h"
#include "base/NTaskDialogPresenter.h"
#include "base/NModificationListener.h"
#include "base/NString.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
using NModificationNotifier::DeliverPending;
using NModificationNotifier::Listener;
using NModificationNotifier::Object;
using Log = std::vector<std::string>;

std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

// Writes its name to the log when told: "a1" for a change, "a1:gone" when its object was
// destroyed, "a1:kind3" for a kind, "a1?" when asked to agree; then runs onNotify, if set.
class Recorder : public Listener
{
public:
    // The base class attaches the new listener to the object. The log is held by reference and has
    // to outlive the recorder.
    Recorder(std::string name, Log& log, Object* object)
        : Listener(object), m_name(std::move(name)), m_log(log)
    {
    }

    void OnNotifyKind(int kind) override
    {
        m_log.push_back(m_name + ":kind" + std::to_string(kind));
    }
    void OnNotify() override
    {
        // The entry is written before onNotify runs, because that function may throw or destroy
        // this recorder. Nothing after the call touches a member.
        m_log.push_back(GetObject() != nullptr ? m_name : m_name + ":gone");
        if (onNotify)
            onNotify();
    }
    bool Agrees() override
    {
        m_log.push_back(m_name + "?");
        return agrees;
    }

    std::function<void()> onNotify;
    bool agrees = true;

private:
    std::string m_name;
    Log& m_log;
};

// Stands for errors that are shown to the user; its fixed title gives log entries such as "shown
// Refresh: B failed".
class TestError : public NException
{
public:
    explicit TestError(const char* message) : m_message(message) {}
    void GetTitle(NString& out) const override { out = "Refresh"; }
    void GetMessage(NString& out) const override { out = m_message; }

private:
    NString m_message;
};

// Two objects on the heap, so that listeners can destroy them, and their listeners.
struct Scene
{
    Scene()
    {
        // Leftovers of an earlier test must not show up here.
        DeliverPending();
    }

    // The order of these calls is the order of attachment, on which the expected logs depend. The
    // reference stays valid when more listeners are added, since each recorder has its own place
    // on the heap.
    Recorder& Listen(const char* name, Object* object)
    {
        listeners.push_back(std::make_unique<Recorder>(name, log, object));
        return *listeners.back();
    }
    // Destroys the listener in place; its slot stays, empty.
    void Drop(Recorder& listener)
    {
        // The slot is emptied and not erased, so the vector does not shift while a delivery is
        // under way. Only the address of the listener is compared, also after it has been
        // destroyed.
        for (std::unique_ptr<Recorder>& slot : listeners)
        {
            if (slot.get() == &listener)
                slot.reset();
        }
    }

    // Declared first and so destroyed last, because the recorders refer to it.
    Log log;
    std::unique_ptr<Object> a = std::make_unique<Object>();
    std::unique_ptr<Object> b = std::make_unique<Object>();
    std::vector<std::unique_ptr<Recorder>> listeners; // destroyed before the objects
};

// A row of {{"a1"}, {"b1"}} expects a1 from the first call, b1 from the second and nothing from a
// third.
struct DeliveryCase
{
    const char* name;
    std::function<void(Scene&)> act;
    std::vector<Log> passes; // what each DeliverPending call logs; one more logs nothing
};

void PrintTo(const DeliveryCase& c, std::ostream* os)
{
    *os << c.name;
}

class NModificationNotifierDelivery : public ::testing::TestWithParam<DeliveryCase>
{
};

TEST_P(NModificationNotifierDelivery, CallsListenersOnlyAtDelivery)
{
    Scene scene;
    GetParam().act(scene);
    EXPECT_EQ(scene.log, Log{}) << "called before the delivery";
    // Runs one round more than there are passes, and that round has to log nothing. With no passes
    // at all, the single round shows that nothing was queued.
    for (std::size_t i = 0; i <= GetParam().passes.size(); ++i)
    {
        SCOPED_TRACE("pass " + std::to_string(i + 1));
        scene.log.clear();
        DeliverPending();
        EXPECT_EQ(scene.log, i < GetParam().passes.size() ? GetParam().passes[i] : Log{});
    }
}

// Works for each of the case types, as it needs only their name. It has to stand above the suites,
// whose static set-up uses it.
auto CaseName = [](const auto& info) { return std::string(info.param.name); };

// Scenes, each a sequence of steps before the first delivery.

void ChangeThreeTimes(Scene& s)
{
    s.Listen("a1", s.a.get());
    s.a->Changed();
    s.a->Changed();
    s.a->Changed();
}

// Two changes still give one call for each listener, and the one attached last is told first: a2,
// then a1.
void TwoListenersChangeTwice(Scene& s)
{
    s.Listen("a1", s.a.get());
    s.Listen("a2", s.a.get());
    s.a->Changed();
    s.a->Changed();
}

// The object changed last is delivered first, so b1 comes before a1.
void ChangeAThenB(Scene& s)
{
    s.Listen("a1", s.a.get());
    s.Listen("b1", s.b.get());
    s.a->Changed();
    s.b->Changed();
}

void ChangeOnlyB(Scene& s)
{
    s.Listen("a1", s.a.get());
    s.Listen("b1", s.b.get());
    s.b->Changed();
}

// At the time of the change nobody listens, so nothing is queued, and a listener attached later is
// not told about the past.
void ChangeBeforeAttach(Scene& s)
{
    s.a->Changed();
    s.Listen("a1", s.a.get());
}

// The listener goes between the change and its delivery; the queued object must not lead to a call
// on it.
void DestroyListenerAfterChange(Scene& s)
{
    s.Listen("a1", s.a.get());
    Recorder& a2 = s.Listen("a2", s.a.get());
    s.a->Changed();
    s.Drop(a2);
}

// Here a2 stays alive and is only detached, so a call would do no harm but would show up in the
// log.
void UnlinkListenerAfterChange(Scene& s)
{
    s.Listen("a1", s.a.get());
    Recorder& a2 = s.Listen("a2", s.a.get());
    s.a->Changed();
    a2.Unlink();
}

// Delivery goes by the attachment at the time of the call. By then x belongs to b, which has not
// changed, so only a1 is told.
void MoveListenerToB(Scene& s)
{
    Recorder& x = s.Listen("x", s.a.get());
    s.Listen("a1", s.a.get());
    s.a->Changed();
    x.Attach(s.b.get());
}

// b is not queued when the pass begins. The change made by a1 therefore waits for the next call:
// a1 in the first pass, b1 in the second.
void ListenerOfAChangesB(Scene& s)
{
    s.Listen("a1", s.a.get()).onNotify = [&s] { s.b->Changed(); };
    s.Listen("b1", s.b.get());
    s.a->Changed();
}

// The handler acts once only. Otherwise every pass would queue a again and no round would be
// silent.
void ListenerOfAChangesAOnce(Scene& s)
{
    Recorder& a1 = s.Listen("a1", s.a.get());
    a1.onNotify = [&s, &a1]
    {
        a1.onNotify = nullptr;
        s.a->Changed();
    };
    s.a->Changed();
}

// b is told first and leaves the queue; then a1 changes it again. That is a new change, so b1 is
// told once more in the second pass.
void ListenerOfAChangesDeliveredB(Scene& s)
{
    ListenerOfAChangesB(s);
    s.b->Changed();
}

// b1 is told first and changes a, which is still waiting in this same pass. It is already queued,
// so a1 is told once and no second pass follows.
void ListenerOfBChangesPendingA(Scene& s)
{
    s.Listen("a1", s.a.get());
    s.Listen("b1", s.b.get()).onNotify = [&s] { s.a->Changed(); };
    s.a->Changed();
    s.b->Changed();
}

// Destroying a tells a1 at once, with no object. The rest of the pass must then skip a, or the log
// would hold another entry.
void ListenerOfBDestroysPendingA(Scene& s)
{
    s.Listen("a1", s.a.get());
    s.Listen("b1", s.b.get()).onNotify = [&s] { s.a.reset(); };
    s.a->Changed();
    s.b->Changed();
}

void ListenerDestroysItsObject(Scene& s)
{
    Recorder& a1 = s.Listen("a1", s.a.get());
    // Fails fast where a walk that outlives the object would call a1 over and over.
    a1.onNotify = [&a1] { a1.onNotify = [] { throw std::logic_error("a1 told twice"); }; };
    // a2 is told first and destroys the object in the middle of the walk over its listeners.
    // Destruction calls a2 again and then a1, both as gone, so the handler is cleared beforehand
    // to keep it from running twice. The interrupted walk must end there.
    Recorder& a2 = s.Listen("a2", s.a.get());
    a2.onNotify = [&s, &a2]
    {
        a2.onNotify = nullptr;
        s.a.reset();
    };
    s.a->Changed();
}

// Told in the order a4, a3, a2, a1: a4 destroys itself, a3 the listener after it.
void ListenersDestroyThemselvesAndTheNext(Scene& s)
{
    s.Listen("a1", s.a.get());
    Recorder& a2 = s.Listen("a2", s.a.get());
    // a2 is next in turn when a3 is told. A walk that had already noted a2 as its next step would
    // call a destroyed listener; the expected log goes from a3 to a1.
    s.Listen("a3", s.a.get()).onNotify = [&s, &a2] { s.Drop(a2); };
    Recorder& a4 = s.Listen("a4", s.a.get());
    a4.onNotify = [&s, &a4] { s.Drop(a4); };
    s.a->Changed();
}

// The outer braces hold the passes, the inner ones the log of one pass; {} expects silence from
// the first call on.
INSTANTIATE_TEST_SUITE_P(
    Batching, NModificationNotifierDelivery,
    ::testing::Values(
        DeliveryCase{"ThreeChangesGiveOneCall", ChangeThreeTimes, {{"a1"}}},
        DeliveryCase{"EachListenerOnceAttachedLastFirst", TwoListenersChangeTwice, {{"a2", "a1"}}},
        DeliveryCase{"ObjectChangedLastNotifiedFirst", ChangeAThenB, {{"b1", "a1"}}},
        DeliveryCase{"UnchangedObjectNotNotified", ChangeOnlyB, {{"b1"}}},
        DeliveryCase{"ChangeWithoutListenerNotRecorded", ChangeBeforeAttach, {}},
        DeliveryCase{"DestroyedListenerNotCalled", DestroyListenerAfterChange, {{"a1"}}},
        DeliveryCase{"UnlinkedListenerNotCalled", UnlinkListenerAfterChange, {{"a1"}}},
        DeliveryCase{"ListenerMovedAwayNotCalled", MoveListenerToB, {{"a1"}}}),
    CaseName);

// A change that queues an object during a pass waits for the next call, so listeners that change
// objects can not keep one DeliverPending running without end.
INSTANTIATE_TEST_SUITE_P(
    ChangesDuringPass, NModificationNotifierDelivery,
    ::testing::Values(
        DeliveryCase{"OtherObjectDeliveredInNextPass", ListenerOfAChangesB, {{"a1"}, {"b1"}}},
        DeliveryCase{"OwnObjectDeliveredInNextPass", ListenerOfAChangesAOnce, {{"a1"}, {"a1"}}},
        DeliveryCase{
            "DeliveredObjectDeliveredAgain", ListenerOfAChangesDeliveredB, {{"b1", "a1"}, {"b1"}}},
        DeliveryCase{
            "StillPendingObjectDeliveredOnce", ListenerOfBChangesPendingA, {{"b1", "a1"}}}),
    CaseName);

// The ":gone" entries stand inside the pass, because the destructor tells the listeners while the
// delivery is still on its way.
INSTANTIATE_TEST_SUITE_P(DeletionDuringPass, NModificationNotifierDelivery,
                         ::testing::Values(DeliveryCase{"ListenerDestroysAnotherPendingObject",
                                                        ListenerOfBDestroysPendingA,
                                                        {{"b1", "a1:gone"}}},
                                           DeliveryCase{"ListenerDestroysItsOwnObject",
                                                        ListenerDestroysItsObject,
                                                        {{"a2", "a2:gone", "a1:gone"}}},
                                           DeliveryCase{"ListenersDestroyThemselvesAndTheNext",
                                                        ListenersDestroyThemselvesAndTheNext,
                                                        {{"a4", "a3", "a1"}}}),
                         CaseName);

// Delivery has to clear the queued state. If it stayed set, the second Changed would be taken for
// a repeat and "a1" would be logged only once.
TEST(NModificationNotifier, ObjectQueuesAgainAfterItsDelivery)
{
    Scene scene;
    scene.Listen("a1", scene.a.get());
    for (int i = 0; i < 2; ++i)
    {
        scene.a->Changed();
        DeliverPending();
    }
    EXPECT_EQ(scene.log, (Log{"a1", "a1"}));
}

// Both calls go through the listeners in the same order as a delivery, last attached first. The
// delivery at the end is silent, so neither call has queued the object.
TEST(NModificationNotifier, NotifyAndNotifyKindCallAtOnceWithoutQueuing)
{
    Scene scene;
    scene.Listen("a1", scene.a.get());
    scene.Listen("a2", scene.a.get());
    scene.a->NotifyKind(3);
    scene.a->Notify();
    EXPECT_EQ(scene.log, (Log{"a2:kind3", "a1:kind3", "a2", "a1"}));
    scene.log.clear();
    DeliverPending();
    EXPECT_EQ(scene.log, Log{});
}

TEST(NModificationNotifier, DestroyedObjectTellsEachListenerOnceAndIsNotDelivered)
{
    Scene scene;
    Recorder& a1 = scene.Listen("a1", scene.a.get());
    Recorder& a2 = scene.Listen("a2", scene.a.get());
    // A listener that goes with its object, and one that takes a listener not yet told with it.
    Recorder& a3 = scene.Listen("a3", scene.a.get());
    a3.onNotify = [&scene, &a3] { scene.Drop(a3); };
    // a4 is told first and destroys a2 before its turn; a3 then destroys itself, and a1 is the
    // only one left to hear of it.
    scene.Listen("a4", scene.a.get()).onNotify = [&scene, &a2] { scene.Drop(a2); };
    scene.a->Changed();

    scene.a.reset();
    EXPECT_EQ(scene.log, (Log{"a4:gone", "a3:gone", "a1:gone"}));
    // The surviving listener no longer points to the destroyed object.
    EXPECT_EQ(a1.GetObject(), nullptr);

    scene.log.clear();
    // The object was queued by Changed before it was destroyed, so its destruction must have taken
    // it out of the queue.
    DeliverPending();
    EXPECT_EQ(scene.log, Log{});
}

// The answers are listed by attachment but asked for in reverse: {true, false} asks a2 first,
// which refuses, so a1 is not asked. Without listeners the answer is true.
struct AgreeCase
{
    const char* name;
    std::vector<bool> agrees; // by listener, in order of attachment
    bool expected;
    Log asked;
};

void PrintTo(const AgreeCase& c, std::ostream* os)
{
    *os << c.name;
}

class NModificationNotifierAgree : public ::testing::TestWithParam<AgreeCase>
{
};

TEST_P(NModificationNotifierAgree, AsksInListOrderUntilARefusal)
{
    Scene scene;
    for (std::size_t i = 0; i < GetParam().agrees.size(); ++i)
        scene.Listen(("a" + std::to_string(i + 1)).c_str(), scene.a.get()).agrees =
            GetParam().agrees[i];
    EXPECT_EQ(scene.a->AllListenersAgree(), GetParam().expected);
    EXPECT_EQ(scene.log, GetParam().asked);
}

INSTANTIATE_TEST_SUITE_P(
    Listeners, NModificationNotifierAgree,
    ::testing::Values(AgreeCase{"NoListener", {}, true, {}},
                      AgreeCase{"AllAgree", {true, true}, true, {"a2?", "a1?"}},
                      AgreeCase{"FirstAskedRefusesRestNotAsked", {true, false}, false, {"a2?"}},
                      AgreeCase{"LastAskedRefuses", {false, true}, false, {"a2?", "a1?"}}),
    CaseName);

// Logs the notices shown, so that the log tells when they came.
class LogHook : public NTaskDialogPresenter
{
public:
    // Install gives back the presenter it replaces, which the destructor puts in place again. It
    // runs after m_log is bound, so a notice can be logged from the first moment on.
    explicit LogHook(Log& log) : m_log(log), m_previous(Install(this)) {}
    // A copy would restore the earlier presenter a second time when it is destroyed.
    LogHook(const LogHook&) = delete;
    LogHook& operator=(const LogHook&) = delete;
    ~LogHook() override { Install(m_previous); }

    int RunTaskDialog(const Dialog& dialog) override
    {
        // A warning that can never be silenced: no check box.
        EXPECT_EQ(dialog.flags & kIconMask, 0x30);
        EXPECT_EQ(dialog.flags & kCheckBoxFlags, 0);
        m_log.push_back("shown " + Std(dialog.title) + ": " + Std(dialog.mainText));
        return kFirstButton;
    }

private:
    Log& m_log;
    NTaskDialogPresenter* m_previous;
};

// b is changed last and so told first, which makes b1's exception the first of a pass.
struct ThrowCase
{
    const char* name;
    std::function<void()> b1Throws; // b1 is told first
    std::function<void()> a1Throws;
    Log expected;
    const char* rethrown; // null when DeliverPending returns normally
};

void PrintTo(const ThrowCase& c, std::ostream* os)
{
    *os << c.name;
}

class NModificationNotifierThrow : public ::testing::TestWithParam<ThrowCase>
{
};

TEST_P(NModificationNotifierThrow, OtherObjectsStillDeliveredThenErrorReported)
{
    Scene scene;
    // Writes into the scene's own log, so that the order of notices and listener calls can be
    // compared. Declared after the scene, it is gone before that log is.
    LogHook hook(scene.log);
    scene.Listen("a1", scene.a.get()).onNotify = GetParam().a1Throws;
    scene.Listen("b1", scene.b.get()).onNotify = GetParam().b1Throws;
    scene.a->Changed();
    scene.b->Changed();

    try
    {
        DeliverPending();
        // Reached only when nothing was thrown, which is right only for rows that expect no
        // exception.
        EXPECT_EQ(GetParam().rethrown, nullptr) << "nothing rethrown";
    }
    catch (const std::runtime_error& error)
    {
        ASSERT_NE(GetParam().rethrown, nullptr) << "rethrown: " << error.what();
        EXPECT_STREQ(error.what(), GetParam().rethrown);
    }
    // Compared on both ways out: a1 must have been told although b1 threw before it.
    EXPECT_EQ(scene.log, GetParam().expected);

    // Nothing is retried.
    scene.log.clear();
    DeliverPending();
    EXPECT_EQ(scene.log, Log{});
}

// An exception does not stop the pass. In the last row b1 throws a runtime_error and a1 a
// TestError: both are called, then "A failed" is shown, and only after that "B broke" leaves
// DeliverPending. Of two NExceptions only the first is shown.
INSTANTIATE_TEST_SUITE_P(Listeners, NModificationNotifierThrow,
                         ::testing::Values(ThrowCase{"NExceptionShownAfterThePass",
                                                     [] { throw TestError("B failed"); },
                                                     nullptr,
                                                     {"b1", "a1", "shown Refresh: B failed"},
                                                     nullptr},
                                           ThrowCase{"OnlyTheFirstNExceptionShown",
                                                     [] { throw TestError("B failed"); },
                                                     [] { throw TestError("A failed"); },
                                                     {"b1", "a1", "shown Refresh: B failed"},
                                                     nullptr},
                                           ThrowCase{"OtherExceptionRethrownAfterThePass",
                                                     [] { throw std::runtime_error("B broke"); },
                                                     nullptr,
                                                     {"b1", "a1"},
                                                     "B broke"},
                                           ThrowCase{"NExceptionShownThenOtherRethrown",
                                                     [] { throw std::runtime_error("B broke"); },
                                                     [] { throw TestError("A failed"); },
                                                     {"b1", "a1", "shown Refresh: A failed"},
                                                     "B broke"}),
                         CaseName);

// A model class with another base first, so that the typed view has to adjust the address.
struct Tagged
{
    int tag = 7;
};

struct Counter : Tagged, Object
{
    int value = 0;
};

class CounterListener : public NModificationListener<Counter>
{
public:
    explicit CounterListener(Counter* counter) : NModificationListener(counter) {}
    // Reads the value when told, not when changed. -1 marks the call without an object and can not
    // be mistaken for one of the values 1 to 3.
    void OnNotify() override { seen.push_back(GetObject() != nullptr ? GetObject()->value : -1); }

    std::vector<int> seen;
};

TEST(NModificationListener, SeesTheLatestStateOnceAndThenTheObjectGone)
{
    // There is no Scene here to empty the queue, so the test does it itself.
    DeliverPending();
    auto counter = std::make_unique<Counter>();
    CounterListener listener(counter.get());
    for (int value = 1; value <= 3; ++value)
    {
        counter->value = value;
        counter->Changed();
    }
    DeliverPending();
    // Tells the listener at once, with no object. Three changes and one destruction thus leave
    // just 3 and -1.
    counter.reset();
    EXPECT_EQ(listener.seen, (std::vector<int>{3, -1}));
}
} // namespace
