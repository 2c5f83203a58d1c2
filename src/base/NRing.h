#pragma once

/// Link of an intrusive singly linked ring, embedded in the linked object; alone it links to
/// itself. A copy starts alone; assignment leaves the links as they are.
struct SingleRingNode
{
    SingleRingNode() : next(this) {}
    SingleRingNode(const SingleRingNode&) : next(this) {}
    SingleRingNode& operator=(const SingleRingNode&) { return *this; }

    SingleRingNode* next;
};

/// Link of an intrusive doubly linked ring, embedded in the linked object; alone it links to
/// itself both ways. A copy starts alone; assignment leaves the links as they are.
struct DoubleRingNode
{
    DoubleRingNode() : next(this), previous(this) {}
    DoubleRingNode(const DoubleRingNode&) : next(this), previous(this) {}
    DoubleRingNode& operator=(const DoubleRingNode&) { return *this; }

    DoubleRingNode* next;
    DoubleRingNode* previous;
};

// Ring operations only relink nodes; they never allocate or free them.

namespace SingleRing
{
using Function = SingleRingNode* (*)(SingleRingNode* node);

/// Links node right after anchor, unlinking it first from any ring it is in; returns anchor.
SingleRingNode* InsertFront(SingleRingNode* anchor, SingleRingNode* node);
/// Takes node out of its ring; false when it was alone.
bool Unlink(SingleRingNode* node);
/// The node whose next is node.
SingleRingNode* FindPrevious(SingleRingNode* node);
/// Dissolves anchor's ring: visits the nodes after anchor in order, then anchor itself; each is
/// left alone before function (when given) is called with it, so function may destroy it.
/// Returns the last call's result, or anchor without a function.
SingleRingNode* ForEachAndClear(SingleRingNode* anchor, Function function);
} // namespace SingleRing

namespace DoubleRing
{
/// Links node between position and position's next, unlinking it first from any ring it is in;
/// returns node.
DoubleRingNode* InsertAfter(DoubleRingNode* position, DoubleRingNode* node);
/// Takes node out of its ring; false when it was alone.
bool Unlink(DoubleRingNode* node);
} // namespace DoubleRing
