#pragma once

/// The item that shows a model object in the workspace window's tree.
class ViewItem
{
public:
    virtual ~ViewItem() = default;
    /// Shows the object's current state again.
    virtual void Refresh() = 0;
};

/// The link from a model object to its item in the workspace tree: none until the workspace
/// window sets one.
class ViewManager
{
public:
    [[nodiscard]] ViewItem* GetItem() const { return m_item; }
    void SetItem(ViewItem* item) { m_item = item; }
    /// Refreshes the item when there is one.
    void Refresh() const
    {
        if (m_item != nullptr)
            m_item->Refresh();
    }

private:
    ViewItem* m_item = nullptr; // not owned
};
