#pragma once

#include "FakeTreePeer.h"
#include "MatchSetTestTree.h"
#include "base/NString.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QTreeCtrl.h"
#include "workspace/WorkspaceItems.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

/// A workspace tree over the fake peer beside a project "P" in a temporary folder. The project
/// is declared first so that it outlives the items.
class ItemTreeTest : public ::testing::Test
{
protected:
    ItemTreeTest() : peer(new FakeTreePeer), tree(new QTreeCtrl(peer, &supervisor, 1072)) {}

    static std::string Label(const QTreeItem* item)
    {
        NString text;
        item->GetText(text);
        return Str(text);
    }
    static int Image(const QTreeItem* item) { return FakeTreePeer::NodeOf(item)->image; }
    static int SelectedImage(const QTreeItem* item)
    {
        return FakeTreePeer::NodeOf(item)->selectedImage;
    }

    /// One line per item below start (the whole tree for null): depth, label, kind, normal and
    /// selected image, tab-separated.
    std::string Dump(const QTreeItem* start = nullptr) const
    {
        std::ostringstream out;
        DumpBelow(start, start != nullptr ? 1 : 0, out);
        return out.str();
    }

    /// The project item of P, made afresh at the end of the tree.
    QProjectItem* ShowProject() { return new QProjectItem(tree, p.project.get(), nullptr); }

    ProjectInFolder p;
    QControlsSupervisor supervisor;
    FakeTreePeer* peer; // owned by tree
    QTreeCtrl* tree;    // owned by supervisor

private:
    void DumpBelow(const QTreeItem* parent, int depth, std::ostringstream& out) const
    {
        for (QTreeItem* item = tree->GetFirstChild(parent); item != nullptr;
             item = tree->GetNextSibling(item))
        {
            out << depth << '\t' << Label(item) << '\t' << item->GetType() << '\t' << Image(item)
                << '\t' << SelectedImage(item) << '\n';
            DumpBelow(item, depth + 1, out);
        }
    }
};
