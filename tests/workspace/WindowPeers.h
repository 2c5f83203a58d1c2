#pragma once

#include "ui/QTableControl.h"

#include "FakeTablePeer.h"
#include "FakeTreePeer.h"
#include "FakeWindowPeer.h"
#include "TestOutput.h"
#include "ui/QTreeCtrl.h"
#include "workspace/NWorkspaceWindow.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>

/// The fake tree that also keeps each item's text colour.
class ColourTreePeer : public FakeTreePeer
{
public:
    void SetItemColor(Handle handle, const QColor& color) override { colours[handle] = color; }

    /// "r,g,b" of the item's text colour; "-" when none was set.
    std::string ColourOf(Handle handle) const
    {
        auto it = colours.find(handle);
        if (it == colours.end())
            return "-";
        return std::to_string(it->second.red) + "," + std::to_string(it->second.green) + "," +
               std::to_string(it->second.blue);
    }

    std::map<Handle, QColor> colours;
};

/// A fake tree that keeps the rectangle it is given.
class PlacedTreePeer : public ColourTreePeer
{
public:
    QPoint GetPosition() override { return QPoint(rect.left, rect.top); }
    QPoint GetSize() override { return rect.GetSize(); }
    void Move(const QPoint& position, bool) override
    {
        const QPoint size = rect.GetSize();
        rect = QRect(position.x, position.y, position.x + size.x - 1, position.y + size.y - 1);
    }
    void Resize(const QPoint& size) override
    {
        rect = QRect(rect.left, rect.top, rect.left + size.x - 1, rect.top + size.y - 1);
    }

    QRect rect{0, 0, 199, 299};
};

/// A fake table that keeps whether it is shown.
class ShownTablePeer : public FakeTablePeer
{
public:
    void Show(bool show) override { shown = show; }
    bool IsShown() override { return shown; }
    bool shown = true;
};

/// Makes ShownTablePeers while it lives; the last one made stays reachable.
class ShownTableFactory : public QTableControlPeer::Factory
{
public:
    ShownTableFactory() : m_previous(QTableControl::InstallPeerFactory(this)) {}
    ShownTableFactory(const ShownTableFactory&) = delete;
    ShownTableFactory& operator=(const ShownTableFactory&) = delete;
    ~ShownTableFactory() override { (void)QTableControl::InstallPeerFactory(m_previous); }
    QTableControlPeer* Create(QBaseWindow*, const QRect& at, bool) override
    {
        last = new ShownTablePeer;
        last->rect = at;
        return last;
    }
    ShownTablePeer* last = nullptr;

private:
    QTableControlPeer::Factory* m_previous;
};

/// Window peers for the workspace window: its resource gets the fake tree as control 1072.
class WorkspaceWindowPeers : public FakePeerFactory
{
public:
    std::unique_ptr<QWindowPeer> Create(QBaseWindow& window, const QWindowResource& resource,
                                        QBaseWindow* parent) override
    {
        std::unique_ptr<QWindowPeer> peer = FakePeerFactory::Create(window, resource, parent);
        if (resource.GetIdentifier() == NWorkspaceWindow::kResourceId)
        {
            tree = new PlacedTreePeer;
            (void)new QTreeCtrl(tree, &window, NWorkspaceWindow::kTreeId);
        }
        return peer;
    }

    PlacedTreePeer* tree = nullptr; // the last workspace window's
    ShownTableFactory tables;
};

/// One line per item in tree order: label, kind, normal and selected image, bold, text colour,
/// depth; a header line first.
inline std::string DumpTree(ColourTreePeer& peer)
{
    std::ostringstream out;
    out << "label\tkind\timage\tselected\tbold\tcolour\tdepth\n";
    struct Walker
    {
        ColourTreePeer& peer;
        std::ostringstream& out;
        void Walk(QTreeCtrlPeer::Handle parent, int depth)
        {
            for (QTreeCtrlPeer::Handle h = peer.GetChildItem(parent); h != nullptr;
                 h = peer.GetNextSiblingItem(h))
            {
                auto* node = static_cast<FakeTreePeer::Node*>(h);
                out << node->text << '\t' << node->item->GetType() << '\t' << node->image << '\t'
                    << node->selectedImage << '\t' << (node->bold ? 1 : 0) << '\t'
                    << peer.ColourOf(h) << '\t' << depth << '\n';
                Walk(h, depth + 1);
            }
        }
    } walker{peer, out};
    walker.Walk(nullptr, 0);
    return out.str();
}

/// The dump written under the tests' output folder as name.
inline void WriteDump(const std::string& dump, const std::string& name)
{
    std::ofstream(OutputFolder() / name) << dump;
}
