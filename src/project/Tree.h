#pragma once

#include <algorithm>
#include <climits>
#include <vector>

/// The tree of the model: a parent (none for a root), owned children in order and a modified
/// flag. T derives from Tree<T>. Positions: -1 means first, kLast appends.
template <class T> class Tree
{
public:
    static constexpr int kLast = INT_MAX;

    /// Tests a child for FindNode.
    using Predicate = bool (*)(const T& node, const void* data);

    Tree() = default;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    /// Destroys the children, the last first.
    virtual ~Tree() { DestroyChildren(); }

    /// Searches child from the last; false when absent. Destroyed when asked, else its parent is
    /// cleared when asked; the entry goes and this node is marked modified.
    virtual bool RemoveChild(T* child, bool deleteChild, bool clearParent)
    {
        const int at = IndexOfChild(child);
        if (at < 0)
            return false;
        m_children.erase(m_children.begin() + at);
        if (deleteChild && child != nullptr)
            delete child;
        else if (clearParent && child != nullptr)
            child->m_parent = nullptr;
        m_modified = true;
        return true;
    }
    /// Asks the parent to remove and destroy this node.
    virtual void Delete()
    {
        if (m_parent != nullptr)
            (void)m_parent->RemoveChild(Self(), true, true);
    }
    virtual void OnChildAdded(T* /*child*/) {}
    /// Within the same parent, index -1 puts the node first and kLast last; another parent
    /// takes it with AddChild at index. The node is marked modified.
    virtual bool MoveTo(T* newParent, int& index)
    {
        if (newParent == m_parent && m_parent != nullptr)
        {
            auto& siblings = m_parent->m_children;
            siblings.erase(siblings.begin() + m_parent->IndexOfChild(Self()));
            siblings.insert(siblings.begin() + ClampInsert(index, int(siblings.size())), Self());
        }
        else
        {
            T* oldParent = m_parent;
            (void)newParent->AddChild(Self(), index);
            if (oldParent != nullptr)
                (void)oldParent->RemoveChild(Self(), false, false);
        }
        m_modified = true;
        return true;
    }
    virtual bool MoveAfter(T* newParent, T* sibling)
    {
        if (newParent == m_parent)
        {
            RepositionAfter(sibling);
            return true;
        }
        T* oldParent = m_parent;
        if (!newParent->InsertAfter(Self(), sibling))
            return false;
        if (oldParent != nullptr)
            (void)oldParent->RemoveChild(Self(), false, false);
        return true;
    }
    virtual bool MoveNextTo(T* sibling) { return MoveAfter(sibling->m_parent, sibling); }
    /// The own flag, or any child's, asked from the last.
    [[nodiscard]] virtual bool IsModified() const
    {
        if (m_modified)
            return true;
        for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
            if ((*it)->IsModified())
                return true;
        return false;
    }

    /// The child's parent becomes this node and it is marked modified; kLast appends, any other
    /// index inserts at that position clamped to 0..count. Always true.
    bool AddChild(T* child, int index)
    {
        const int count = int(m_children.size());
        const int at = index == kLast ? count : std::clamp(index, 0, count);
        m_children.insert(m_children.begin() + at, child);
        child->m_parent = Self();
        child->m_modified = true;
        OnChildAdded(child);
        return true;
    }
    /// Inserts child right after sibling; false, nothing changed, when sibling is no child.
    bool InsertAfter(T* child, T* sibling)
    {
        const int at = IndexOfChild(sibling);
        if (at < 0)
            return false;
        m_children.insert(m_children.begin() + at + 1, child);
        child->m_parent = Self();
        child->m_modified = true;
        OnChildAdded(child);
        return true;
    }
    /// Within the parent, puts this node right after sibling (first when sibling is gone).
    void RepositionAfter(T* sibling)
    {
        if (m_parent == nullptr)
            return;
        auto& siblings = m_parent->m_children;
        siblings.erase(siblings.begin() + m_parent->IndexOfChild(Self()));
        const int at = m_parent->IndexOfChild(sibling);
        siblings.insert(siblings.begin() + (at + 1), Self());
        m_modified = true;
    }

    /// The topmost ancestor; the node itself for a root.
    [[nodiscard]] T* GetRoot()
    {
        T* node = Self();
        while (node->m_parent != nullptr)
            node = node->m_parent;
        return node;
    }
    /// The first direct child for which predicate holds; when none and deep, each child's
    /// subtree in order, the same way.
    [[nodiscard]] T* FindNode(Predicate predicate, const void* data, bool deep) const
    {
        for (T* child : m_children)
            if (predicate(*child, data))
                return child;
        if (deep)
            for (T* child : m_children)
                if (T* found = child->FindNode(predicate, data, true))
                    return found;
        return nullptr;
    }

    [[nodiscard]] T* GetParent() const { return m_parent; }
    [[nodiscard]] int GetChildCount() const { return int(m_children.size()); }
    [[nodiscard]] T* GetChild(int index) const { return m_children[std::size_t(index)]; }
    [[nodiscard]] const std::vector<T*>& GetChildren() const { return m_children; }
    /// The position of child, searched from the last; -1 when absent.
    [[nodiscard]] int IndexOfChild(const T* child) const
    {
        for (int i = int(m_children.size()) - 1; i >= 0; --i)
            if (m_children[std::size_t(i)] == child)
                return i;
        return -1;
    }
    [[nodiscard]] bool GetOwnModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    /// Clears the flag of this node and of every node below it.
    void ClearModifiedDeep()
    {
        m_modified = false;
        for (T* child : m_children)
            child->ClearModifiedDeep();
    }

protected:
    /// Destroys every child, the last first.
    void DestroyChildren()
    {
        while (!m_children.empty())
        {
            T* child = m_children.back();
            m_children.pop_back();
            delete child;
        }
    }
    /// Moves the child at position from to the front.
    void MoveChildToFront(int from)
    {
        T* child = m_children[std::size_t(from)];
        m_children.erase(m_children.begin() + from);
        m_children.insert(m_children.begin(), child);
    }

    T* m_parent = nullptr; // not owned
    std::vector<T*> m_children; // owned
    bool m_modified = false;

private:
    T* Self() { return static_cast<T*>(this); }
    static int ClampInsert(int index, int count)
    {
        if (index == -1)
            return 0;
        if (index == kLast)
            return count;
        return std::clamp(index, 0, count);
    }
};
