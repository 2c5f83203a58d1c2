#pragma once

#include "MessageRecorder.h"
#include "ScriptedWorkspaceDialogs.h"
#include "WindowPeers.h"
#include "WorkspaceFixture.h"
#include "base/NStr.h"
#include "project/NPopulationLeaf.h"
#include "project/NWorkspace.h"
#include "sheets/ImagePoolItems.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QTreeCtrl.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/NWorkspaceWindow.h"
#include "workspace/WorkspaceItems.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

/// The window's fixture workspace (projects "Alpha" and "Beta", the pool file "pool") with a
/// DIGE group "Grp" of the files "g1" and "g2" in the image pool, shown in the workspace window
/// over the fake tree; boxes and dialogs are answered by recorders.
class DropWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixture.Build());
        const std::string folder = std::filesystem::path(fixture.PoolFile()).parent_path();
        for (const char* name : {"g1", "g2"})
        {
            const std::string path = folder + "/" + name + ".ims";
            ASSERT_TRUE(msimage_test::WriteImage(
                path, msimage_test::RandomImage(16, 12, std::uint32_t(name[1]), false)));
            fixture.workspace.GetImportFileManager().AddFile(PathOf(path), 0, NStr("Grp"));
        }
        // The pool's files as imports leave them: MS-Runs with their parts saved.
        for (const std::string& path : {fixture.PoolFile(), folder + "/g1.ims", folder + "/g2.ims"})
        {
            Ptr<Gel> gel;
            CreateGelForNewFile(PathOf(path), gel);
            ASSERT_TRUE(gel->EnsureImage() && gel->Save(Gel::kDefaultParts)) << path;
        }
        window = std::make_unique<NWorkspaceWindow>();
        ASSERT_NE(peers.tree, nullptr);
    }
    void TearDown() override
    {
        window.reset();
        QDelayedCallbackManager::Get().DeleteAll();
    }

    [[nodiscard]] QTreeItem* Find(const std::vector<std::string>& labels) const
    {
        const QTreeItem* parent = nullptr;
        QTreeItem* found = nullptr;
        for (const std::string& label : labels)
        {
            found = window->GetTree()->FindItem(parent, NStr(label.c_str()), 0, 0);
            if (found == nullptr)
                return nullptr;
            parent = found;
        }
        return found;
    }
    [[nodiscard]] QMatchSetItem* Set(const std::vector<std::string>& labels) const
    {
        return dynamic_cast<QMatchSetItem*>(Find(labels));
    }

    /// Drops the items found at the label paths on target with flags.
    bool Drop(QTreeItem* target, const std::vector<std::vector<std::string>>& dragged, int flags,
              QTreeItemArray& made, NString& message)
    {
        QTreeItemArray items;
        for (const auto& labels : dragged)
        {
            QTreeItem* item = Find(labels);
            EXPECT_NE(item, nullptr) << labels.back();
            (void)items.Add(item);
        }
        return target->DropItems(items, made, flags, message);
    }

    /// The names of node's children (MS-Runs by their file's base name).
    static std::vector<std::string> Children(NPopulation* node)
    {
        std::vector<std::string> out;
        for (NPopulation* child : node->GetChildren())
        {
            if (child->IsFusionLeaf())
                continue;
            NString name;
            child->GetFileName(name);
            out.emplace_back(name.GetText(), std::size_t(name.GetLength()));
        }
        return out;
    }

    /// The pool's files by base name, container by container ("Grp:g1").
    std::vector<std::string> PoolFiles()
    {
        std::vector<std::string> out;
        ImportFileManager& list = fixture.workspace.GetImportFileManager();
        for (int c = 0; c < list.GetContainerCount(); ++c)
        {
            FileContainer& container = list.GetContainerAt(c);
            for (int i = 0; i < container.GetCount(); ++i)
            {
                NString base;
                container.GetAt(i).GetBaseNameAndExtension(base);
                out.push_back(std::string(container.GetName().GetText()) + ":" + base.GetText());
            }
        }
        return out;
    }

    static std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static std::string RawImages(const NProject* project)
    {
        NFolder folder;
        project->GetRawImagesFolder(folder);
        return std::string(folder.GetText()) + "/";
    }

    WorkspaceTreeFixture fixture;
    MessageRecorder boxes;
    ScriptedWorkspaceDialogs dialogs;
    WorkspaceWindowPeers peers;
    std::unique_ptr<NWorkspaceWindow> window;
};
