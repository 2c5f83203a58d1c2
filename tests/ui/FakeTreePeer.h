#pragma once

#include "base/NString.h"
#include "ui/QTreeCtrlPeer.h"
#include "ui/QTreeItem.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

/// A native tree kept in memory: nodes with labels, selection, images and expansion, in the
/// order the control asks for. Handles are the nodes.
class FakeTreePeer : public QTreeCtrlPeer
{
public:
    struct Node
    {
        QTreeItem* item = nullptr;
        Node* parent = nullptr;
        std::vector<Node*> children;
        std::string text;
        bool selected = false;
        bool expanded = false;
        bool bold = false;
        int image = -1;
        int selectedImage = -1;
        int imageChanges = 0;
    };

    ~FakeTreePeer() override { ReleaseItems(); }

    QPoint GetPosition() override { return QPoint(); }
    QPoint GetSize() override { return QPoint(200, 300); }
    void Move(const QPoint&, bool) override {}
    void Resize(const QPoint&) override {}
    void Show(bool) override {}
    void Enable(bool) override {}
    bool IsShown() override { return true; }
    bool IsEnabled() override { return true; }
    void Repaint() override { ++repaints; }
    void GetText(NString& out) override { out = NString(); }
    void SetText(const NBaseString&) override {}

    Handle InsertNativeItem(QTreeItem& item, Handle parent, Place place, Handle after) override
    {
        auto node = std::make_unique<Node>();
        node->item = &item;
        node->parent = static_cast<Node*>(parent);
        node->selected = item.GetSelectedFlag();
        std::vector<Node*>& siblings = SiblingsOf(node->parent);
        auto at = siblings.end();
        if (place == Place::First)
            at = siblings.begin();
        else if (place == Place::After)
        {
            // Searched from the end, where items are usually appended.
            const auto found =
                std::find(siblings.rbegin(), siblings.rend(), static_cast<Node*>(after));
            if (found != siblings.rend())
                at = found.base();
        }
        siblings.insert(at, node.get());
        m_nodes.push_back(std::move(node));
        ++repaints;
        return m_nodes.back().get();
    }
    void DeleteNativeItem(Handle handle) override
    {
        Node* node = static_cast<Node*>(handle);
        std::vector<Node*>& siblings = SiblingsOf(node->parent);
        siblings.erase(std::find(siblings.begin(), siblings.end(), node));
        Forget(node);
    }
    void DeleteAllItems() override
    {
        std::vector<Node*> order;
        order.reserve(m_nodes.size());
        PreOrder(m_top, order);
        for (Node* node : order)
        {
            delete node->item;
            node->item = nullptr;
        }
        m_top.clear();
        m_nodes.clear();
    }
    QTreeItem* GetItemObject(Handle handle) override
    {
        return handle != nullptr ? static_cast<Node*>(handle)->item : nullptr;
    }
    Handle GetChildItem(Handle parent) override
    {
        std::vector<Node*>& children = SiblingsOf(static_cast<Node*>(parent));
        return children.empty() ? nullptr : children.front();
    }
    Handle GetNextSiblingItem(Handle handle) override { return Step(handle, 1); }
    Handle GetPrevSiblingItem(Handle handle) override { return Step(handle, -1); }
    void GetItemText(Handle handle, NString& out) override
    {
        out = static_cast<Node*>(handle)->text.c_str();
    }
    void SetItemText(Handle handle, const NBaseString& text) override
    {
        static_cast<Node*>(handle)->text = text.GetText();
        ++repaints;
    }
    bool IsItemSelected(Handle handle) override { return static_cast<Node*>(handle)->selected; }
    void SetItemSelected(Handle handle, bool select) override
    {
        Node* node = static_cast<Node*>(handle);
        node->selected = select;
        if (node->item->GetSelectedFlag() != select)
        {
            node->item->SetSelectedFlag(select);
            GetClickState().selectionChanged = true;
        }
    }
    void SetAllSelected(bool select) override
    {
        std::vector<Node*> order;
        PreOrder(m_top, order);
        for (Node* node : order)
        {
            if (node->selected != select)
                SetItemSelected(node, select);
        }
    }
    void MoveCaret(Handle handle, bool select) override
    {
        caret = static_cast<Node*>(handle);
        SetItemSelected(handle, select);
    }
    void SetItemBold(Handle handle, bool bold) override { static_cast<Node*>(handle)->bold = bold; }
    void SetItemColor(Handle, const QColor&) override {}
    int GetItemImage(Handle handle) override { return static_cast<Node*>(handle)->image; }
    void SetItemImages(Handle handle, int normal, int selected) override
    {
        Node* node = static_cast<Node*>(handle);
        node->image = normal;
        node->selectedImage = selected;
        ++node->imageChanges;
    }
    void ExpandItem(Handle handle) override { static_cast<Node*>(handle)->expanded = true; }
    bool IsItemExpanded(Handle handle) override { return static_cast<Node*>(handle)->expanded; }
    void EnsureItemVisible(Handle handle) override
    {
        for (Node* node = static_cast<Node*>(handle)->parent; node != nullptr;
             node = node->parent)
            node->expanded = true;
    }
    int AddImage(int) override { return -1; }
    void SetToolTipsEnabled(bool) override {}
    void SetTrackSelect(bool) override {}
    void SetDragEnabled(bool) override {}
    void RegisterDropTarget() override {}
    void Freeze() override { ++freezes; }
    void Thaw() override { ++thaws; }

    static Node* NodeOf(const QTreeItem* item) { return static_cast<Node*>(item->GetHandle()); }
    [[nodiscard]] int GetNodeCount() const { return int(m_nodes.size()); }

    int repaints = 0;
    int freezes = 0;
    int thaws = 0;
    Node* caret = nullptr;

private:
    std::vector<Node*>& SiblingsOf(Node* parent)
    {
        return parent != nullptr ? parent->children : m_top;
    }
    Handle Step(Handle handle, int by)
    {
        Node* node = static_cast<Node*>(handle);
        std::vector<Node*>& siblings = SiblingsOf(node->parent);
        const auto at = std::find(siblings.begin(), siblings.end(), node) - siblings.begin() + by;
        return at >= 0 && at < std::ptrdiff_t(siblings.size()) ? siblings[std::size_t(at)]
                                                                : nullptr;
    }
    static void PreOrder(const std::vector<Node*>& nodes, std::vector<Node*>& out)
    {
        for (Node* node : nodes)
        {
            out.push_back(node);
            PreOrder(node->children, out);
        }
    }
    void Forget(Node* node)
    {
        for (Node* child : node->children)
            Forget(child);
        if (caret == node)
            caret = nullptr;
        std::erase_if(m_nodes, [node](const auto& owned) { return owned.get() == node; });
    }

    std::vector<Node*> m_top;
    std::vector<std::unique_ptr<Node>> m_nodes;
};
