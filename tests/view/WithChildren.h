#pragma once

#include "base/NDynamicArray.h"
#include "view/NVisualObject.h"

/// Adds a child list to a view class: children are front-most first, in the order they were
/// attached; the list does not own them.
template <class Base> class WithChildren : public Base
{
public:
    using Base::Base;

    void GetChildren(RBaseArray& children) const override
    {
        children.Init(m_children.GetItems(), m_children.GetCount());
    }
    void AddChild(NVisualObject* child) override { (void)m_children.AddUnique(child); }
    void RemoveChild(NVisualObject* child) override { (void)m_children.Remove(child); }

private:
    NDynamicArray<NVisualObject*> m_children{4};
};
