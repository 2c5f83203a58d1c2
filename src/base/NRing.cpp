/*
 * Relinks the nodes of circular lists, where a lone node points at itself and no link is null.
 * Inserting unlinks the node first, so it can move straight from one ring to another. A single
 * ring has no back links, so unlinking there walks round the ring to find the predecessor.
 */
#include "base/NRing.h"

SingleRingNode* SingleRing::InsertFront(SingleRingNode* anchor, SingleRingNode* node)
{
    // Must come before anchor->next is read, since node may be that very successor.
    Unlink(node);
    node->next = anchor->next;
    anchor->next = node;
    return anchor;
}

bool SingleRing::Unlink(SingleRingNode* node)
{
    if (node->next == node)
        return false;
    FindPrevious(node)->next = node->next;
    node->next = node;
    return true;
}

SingleRingNode* SingleRing::FindPrevious(SingleRingNode* node)
{
    SingleRingNode* previous = node;
    while (previous->next != node)
        previous = previous->next;
    return previous;
}

SingleRingNode* SingleRing::ForEachAndClear(SingleRingNode* anchor, Function function)
{
    SingleRingNode* result = anchor;
    // Starting after the anchor puts it last; a lone anchor is visited once.
    SingleRingNode* node = anchor->next;
    for (;;)
    {
        // Read everything needed before the call: function may destroy the node.
        SingleRingNode* following = node->next;
        const bool isAnchor = node == anchor;
        node->next = node;
        if (function != nullptr)
            result = function(node);
        if (isAnchor)
            return result;
        node = following;
    }
}

DoubleRingNode* DoubleRing::InsertAfter(DoubleRingNode* position, DoubleRingNode* node)
{
    Unlink(node);
    node->next = position->next;
    node->previous = position;
    // The old successor is reached through position->next, so this comes before that link is
    // overwritten.
    position->next->previous = node;
    position->next = node;
    return node;
}

bool DoubleRing::Unlink(DoubleRingNode* node)
{
    if (node->next == node)
        return false;
    node->previous->next = node->next;
    node->next->previous = node->previous;
    node->next = node;
    node->previous = node;
    return true;
}
