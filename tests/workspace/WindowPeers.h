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
            tree = new ColourTreePeer;
            (void)new QTreeCtrl(tree, &window, NWorkspaceWindow::kTreeId);
        }
        return peer;
    }

    ColourTreePeer* tree = nullptr; // the last workspace window's
    FakeTableFactory tables;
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
