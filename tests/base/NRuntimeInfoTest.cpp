/*
 * Tests the run-time type records on a small class tree with two roots. Each class with a record
 * names its bases in its RuntimeClass alias and overrides three virtual functions, which pass this
 * to the static Distance and Cast of that alias. These look for the wanted record in the class
 * itself and then in its bases, one after the other. Distance gives the number of steps to the
 * match or -1, and Cast gives the address of the matching part or null.
 */
#include "base/NRuntimeInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A small hierarchy shaped like the library's windows: two roots, a class with both as bases,
// a chain above it, and a class without a record of its own.

class Commander
{
public:
    using RuntimeClass = TRuntimeClass<Commander>;
    // Stands for the class in queries, which pass it by reference; the tests also compare its
    // address to see which class answered.
    static const NRuntimeInfo s_runtimeInfo;
    virtual ~Commander() = default;
    // Virtual, so a query through a base pointer starts at the most derived class that overrides
    // it and not at the type of the pointer.
    virtual int RuntimeDistance(const NRuntimeInfo& info) const
    {
        return RuntimeClass::Distance(this, info);
    }
    // The result is a void pointer, so the step to the right base part must be done before it is
    // returned: a later cast from void* cannot move the address.
    virtual void* RuntimeCast(const NRuntimeInfo& info) { return RuntimeClass::Cast(this, info); }
    virtual const NRuntimeInfo& GetRuntimeInfo() const { return s_runtimeInfo; }
    int commanderData = 1;
};

class Supervisor
{
public:
    using RuntimeClass = TRuntimeClass<Supervisor>;
    static const NRuntimeInfo s_runtimeInfo;
    virtual ~Supervisor() = default;
    virtual int RuntimeDistance(const NRuntimeInfo& info) const
    {
        return RuntimeClass::Distance(this, info);
    }
    virtual void* RuntimeCast(const NRuntimeInfo& info) { return RuntimeClass::Cast(this, info); }
    virtual const NRuntimeInfo& GetRuntimeInfo() const { return s_runtimeInfo; }
    int supervisorData = 2;
};

// The alias lists the bases in the order in which they are searched: Commander is found at
// distance 1 and Supervisor at 2.
class Window : public Commander, public Supervisor
{
public:
    using RuntimeClass = TRuntimeClass<Window, Commander, Supervisor>;
    static const NRuntimeInfo s_runtimeInfo;
    // Overrides the function of both bases at once, so a call through either base pointer ends
    // here or in a class further down.
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }
};

class Frame : public Window
{
public:
    using RuntimeClass = TRuntimeClass<Frame, Window>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }
};

class Report : public Frame
{
public:
    using RuntimeClass = TRuntimeClass<Report, Frame>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }
};

// No record: answers as Window.
class PlainWindow : public Window
{
};

// Its first base has no record: the walk passes through to Window's.
class PlainWindowChild : public PlainWindow
{
public:
    using RuntimeClass = TRuntimeClass<PlainWindowChild, PlainWindow>;
    // The class gets a record although its direct base has none. PlainWindow adds no step to the
    // count, so Window is at distance 1.
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }
};

// The order of these definitions matters. Within one source file, static objects are constructed
// from top to bottom, and the numbering test expects Supervisor and Window to follow Commander
// directly.
const NRuntimeInfo Commander::s_runtimeInfo("Commander");
const NRuntimeInfo Supervisor::s_runtimeInfo("Supervisor");
const NRuntimeInfo Window::s_runtimeInfo("Window");
const NRuntimeInfo Frame::s_runtimeInfo("Frame");
const NRuntimeInfo Report::s_runtimeInfo("Report");
const NRuntimeInfo PlainWindowChild::s_runtimeInfo("PlainWindowChild");
// No class names this record, so it serves as the query that must fail for each object.
const NRuntimeInfo s_unrelated("Unrelated");

// The object is held through a Commander pointer, so the table can mix classes and each query goes
// through the virtual call.
struct WalkCase
{
    const char* name;
    const Commander* object;
    std::vector<std::pair<const NRuntimeInfo*, int>> distances;
};

TEST(NRuntimeInfo, RecordsAreNumberedInConstructionOrder)
{
    // The other numbers are compared relative to this one, since records constructed earlier
    // elsewhere in the program would shift them all.
    EXPECT_GE(Commander::s_runtimeInfo.GetNumber(), 0);
    EXPECT_EQ(Supervisor::s_runtimeInfo.GetNumber(), Commander::s_runtimeInfo.GetNumber() + 1);
    EXPECT_EQ(Window::s_runtimeInfo.GetNumber(), Commander::s_runtimeInfo.GetNumber() + 2);
    EXPECT_FALSE(Window::s_runtimeInfo == Frame::s_runtimeInfo);
    EXPECT_GT(NRuntimeInfo::NextNumber(), s_unrelated.GetNumber());
}

TEST(NRuntimeInfo, DistanceFollowsTheBaseWalk)
{
    const Commander commander;
    const Window window;
    const Report report;
    const PlainWindow plain;
    const PlainWindowChild plainChild;
    // Distance counts steps of the walk and not levels of inheritance. From Report the walk meets
    // Frame at 1, Window at 2, Commander at 3 and Supervisor at 4, although Commander and
    // Supervisor are both direct bases of Window.
    const WalkCase cases[] = {
        {"Root", &commander, {{&Commander::s_runtimeInfo, 0}, {&Supervisor::s_runtimeInfo, -1}}},
        {"TwoBases",
         &window,
         {{&Window::s_runtimeInfo, 0},
          {&Commander::s_runtimeInfo, 1},
          {&Supervisor::s_runtimeInfo, 2},
          {&Frame::s_runtimeInfo, -1}}},
        {"ChainAboveTwoBases",
         &report,
         {{&Report::s_runtimeInfo, 0},
          {&Frame::s_runtimeInfo, 1},
          {&Window::s_runtimeInfo, 2},
          {&Commander::s_runtimeInfo, 3},
          {&Supervisor::s_runtimeInfo, 4}}},
        {"NoOwnRecord",
         &plain,
         {{&Window::s_runtimeInfo, 0},
          {&Commander::s_runtimeInfo, 1},
          {&Supervisor::s_runtimeInfo, 2}}},
        {"BaseWithoutRecord",
         &plainChild,
         {{&PlainWindowChild::s_runtimeInfo, 0},
          {&Window::s_runtimeInfo, 1},
          {&Commander::s_runtimeInfo, 2},
          {&Supervisor::s_runtimeInfo, 3}}},
    };
    for (const WalkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const auto& [info, distance] : c.distances)
        {
            // Names the queried record in a failure message, next to the case name from the outer
            // trace.
            SCOPED_TRACE(std::string(info->GetName().GetText()));
            EXPECT_EQ(c.object->RuntimeDistance(*info), distance);
        }
        EXPECT_EQ(c.object->RuntimeDistance(s_unrelated), -1);
    }
}

TEST(NRuntimeInfo, ClassWithoutRecordAnswersAsItsBase)
{
    PlainWindow plain;
    // The addresses are compared, so this proves that it is the very record of Window and not an
    // equal one.
    EXPECT_EQ(&plain.GetRuntimeInfo(), &Window::s_runtimeInfo);
    EXPECT_EQ(plain.RuntimeCast(Window::s_runtimeInfo), static_cast<Window*>(&plain));
}

TEST(NRuntimeInfo, CastGivesTheAddressOfTheBasePart)
{
    Report report;
    // The conversion moves the pointer to the Supervisor part, which lies behind the Commander
    // part within the object.
    Supervisor* supervisorPart = &report;
    // The test only means something when the second base does not start the object.
    ASSERT_NE(static_cast<void*>(supervisorPart), static_cast<void*>(&report));

    // Both sides are plain addresses, so a cast that returned the start of the object would fail
    // here.
    EXPECT_EQ(report.RuntimeCast(Supervisor::s_runtimeInfo), static_cast<void*>(supervisorPart));
    EXPECT_EQ(report.RuntimeCast(Commander::s_runtimeInfo),
              static_cast<void*>(static_cast<Commander*>(&report)));
    EXPECT_EQ(report.RuntimeCast(Report::s_runtimeInfo), static_cast<void*>(&report));
    EXPECT_EQ(report.RuntimeCast(s_unrelated), nullptr);
}

TEST(NRuntimeInfo, SecondBasePointerAnswersForTheWholeObject)
{
    Report report;
    Supervisor* supervisorPart = &report;
    // The call through the second base is led back to the whole Report, so the answer does not
    // depend on which part the pointer names.
    EXPECT_EQ(&supervisorPart->GetRuntimeInfo(), &Report::s_runtimeInfo);
    EXPECT_EQ(supervisorPart->RuntimeDistance(Frame::s_runtimeInfo), 1);
    EXPECT_EQ(supervisorPart->RuntimeCast(Report::s_runtimeInfo), static_cast<void*>(&report));
    // A step sideways: Supervisor and Commander are not related to each other and are joined
    // through the Report object that holds both.
    EXPECT_EQ(supervisorPart->RuntimeCast(Commander::s_runtimeInfo),
              static_cast<void*>(static_cast<Commander*>(&report)));
}
} // namespace
