#include "ui/DragAndDrop.h"

#include "ScriptedDragDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using DragAndDrop::Driver;
using DragAndDrop::DropTarget;
using DragAndDrop::Objects;
using Gesture = Driver::Gesture;

namespace
{
// The press lies at (100, 100); the start rectangle is 4 pixels around it.
const QRect kStartRect(96, 96, 104, 104);
const QPoint kPress(100, 100);
const QPoint kInside(104, 96);
const QPoint kOutside(105, 100);

/// Drags two objects of kinds 1 and 4 from source; counts the collections it made.
class TwoObjectSource : public DragAndDrop::DragSource
{
public:
    std::unique_ptr<Objects> CreateDragObjects(const QPoint&, void* context) override
    {
        ++made;
        if (context == nullptr)
            return nullptr;
        auto objects = std::make_unique<Objects>(context, 7);
        objects->Add(&first, 1);
        objects->Add(&second, 4);
        return objects;
    }

    int made = 0;
    int first = 0;
    int second = 0;
};
} // namespace

TEST(DragSource, OnlyALeaveOfTheStartRectangleBeginsADrag)
{
    struct Case
    {
        const char* name;
        std::vector<ScriptedDragDriver::Step> gestures;
        bool dragged;
    };
    const std::vector<Case> cases = {
        {"ReleaseInside", {{Gesture::Move, kInside}, {Gesture::ButtonChanged, kInside}}, false},
        {"EscInside", {{Gesture::Move, kInside}, {Gesture::Escape, kInside}}, false},
        {"OtherButtonInside", {{Gesture::ButtonChanged, kPress}, {Gesture::Move, kOutside}}, false},
        {"CaptureEndsWithoutAGesture", {}, false},
        {"MoveOut", {{Gesture::Move, kInside}, {Gesture::Move, kOutside}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedDragDriver driver;
        driver.gestures = c.gestures;
        driver.onDrag = [](const std::string&) { return DragAndDrop::kEffectMove; };
        TwoObjectSource source;
        int context = 0;
        EXPECT_EQ(source.StartDrag(kStartRect, kPress, &context), c.dragged);
        EXPECT_EQ(driver.payloads.size(), c.dragged ? 1u : 0u);
    }
}

TEST(DragSource, ADragThatLeftTheStartRectangleCountsEvenWithoutADrop)
{
    struct Case
    {
        const char* name;
        QPoint seenByTarget; // none when the target never sees the pointer
        int effect;
        bool expected;
    };
    const Case cases[] = {
        {"DroppedOnATarget", kOutside, DragAndDrop::kEffectMove, true},
        {"DroppedNowhereAfterLeaving", kOutside, DragAndDrop::kEffectNone, true},
        {"TargetsSawItOnlyInside", kInside, DragAndDrop::kEffectNone, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedDragDriver driver;
        driver.gestures = {{Gesture::Move, kOutside}};
        driver.onDrag = [&](const std::string&)
        {
            (void)DropTarget::IsInStartRect(c.seenByTarget);
            return c.effect;
        };
        TwoObjectSource source;
        int context = 0;
        EXPECT_EQ(source.StartDrag(kStartRect, kPress, &context), c.expected);
    }
}

TEST(DragSource, NothingToDragIsNoDrag)
{
    ScriptedDragDriver driver;
    driver.gestures = {{Gesture::Move, kOutside}};
    TwoObjectSource source;
    EXPECT_FALSE(source.StartDrag(kStartRect, kPress, nullptr));
    EXPECT_EQ(source.made, 1);
    EXPECT_EQ(driver.waits, 0);
}

TEST(DragSource, WithoutAToolkitThereIsNoDrag)
{
    TwoObjectSource source;
    int context = 0;
    EXPECT_FALSE(source.StartDrag(kStartRect, kPress, &context));
}

TEST(DropTarget, OnlyTheRunningDragsTokenGivesTheCollection)
{
    ScriptedDragDriver driver;
    driver.gestures = {{Gesture::Move, kOutside}};
    TwoObjectSource source;
    int context = 0;
    std::vector<std::string> refused;
    driver.onDrag = [&](const std::string& payload) -> int
    {
        Objects* objects = DropTarget::GetDraggedObjects(payload);
        EXPECT_NE(objects, nullptr);
        if (objects != nullptr)
        {
            EXPECT_EQ(objects->GetSource(), &context);
            EXPECT_EQ(objects->GetMode(), 7);
            EXPECT_EQ(objects->GetKinds(), 5);
            EXPECT_EQ(objects->GetCount(), 2);
            if (objects->GetCount() == 2)
            {
                EXPECT_EQ(objects->GetAt(0).GetObject(), &source.first);
                EXPECT_EQ(objects->GetAt(1).GetObject(), &source.second);
            }
            EXPECT_EQ(DropTarget::GetOfferedObjects(), objects);
        }
        // What another program could offer in the same format: the collection's address as
        // text, a near miss of the token, nothing.
        const std::string forged[] = {
            std::to_string(reinterpret_cast<std::uintptr_t>(objects)),
            payload.substr(0, payload.size() - 1) + (payload.back() == '0' ? "1" : "0"),
            payload + std::string(1, '\0'),
            "",
        };
        for (const std::string& text : forged)
            if (DropTarget::GetDraggedObjects(text) != nullptr)
                refused.push_back(text);
        return DragAndDrop::kEffectCopy;
    };
    ASSERT_TRUE(source.StartDrag(kStartRect, kPress, &context));
    EXPECT_TRUE(refused.empty());

    // A finished drag's token names nothing, and the next drag has another.
    ASSERT_EQ(driver.payloads.size(), 1u);
    EXPECT_EQ(DropTarget::GetDraggedObjects(driver.payloads[0]), nullptr);
    EXPECT_EQ(DropTarget::GetOfferedObjects(), nullptr);
    driver.onDrag = nullptr;
    (void)source.StartDrag(kStartRect, kPress, &context);
    ASSERT_EQ(driver.payloads.size(), 2u);
    EXPECT_NE(driver.payloads[0], driver.payloads[1]);
}

TEST(DropTarget, RegistersOneWindowAtATimeAndRevokesWhenItGoes)
{
    ScriptedDragDriver driver;
    int first = 0;
    int second = 0;
    {
        DropTarget target;
        EXPECT_FALSE(target.Register(nullptr));
        EXPECT_TRUE(target.Register(&first));
        EXPECT_TRUE(target.Register(&second));
        EXPECT_EQ(driver.registered, &target);
    }
    const std::vector<std::string> expected = {
        "register " + std::to_string(reinterpret_cast<std::uintptr_t>(&first)), "revoke",
        "register " + std::to_string(reinterpret_cast<std::uintptr_t>(&second)), "revoke"};
    EXPECT_EQ(driver.log, expected);

    driver.log.clear();
    driver.refuseRegistration = true;
    {
        DropTarget target;
        EXPECT_FALSE(target.Register(&first));
    }
    EXPECT_EQ(driver.log.size(), 1u); // a refused registration is not revoked
}
