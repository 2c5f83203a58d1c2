/*
 * Turns tree items into property records. CollectNodeProperties makes a fresh record for an item
 * and hands it to FillNodeProperties, which tests the item's dynamic type branch by branch and
 * copies names, comments, file details and tree locations from the model object behind it. Items
 * without properties leave no record, so the output can be shorter than the input and its indexes
 * need not match.
 */
#include "workspace/WorkspaceItems.h"

#include "base/NStr.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NodeProperties.h"
#include "sheets/ImagePoolItems.h"
#include "workspace/NamePredicates.h"

#include <vector>

namespace
{
/// The labels from the top of the tree down to item.
void TreeLocation(const QTreeItem* item, NFilePath& out)
{
    std::vector<const QTreeItem*> chain;
    // The walk goes upward, so the labels are gathered from the item to the top and appended in
    // reverse: C under B under A gives A, B, C. A null item gives an empty path.
    for (; item != nullptr; item = item->GetParentItem())
        chain.push_back(item);
    out = NFilePath();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        NString label;
        (*it)->GetText(label);
        out.Append(label);
    }
}

/// The MS-Run file with the size of its data file added.
void SetRunFile(const NPopulationLeaf& leaf, NFileDetails& file)
{
    file.SetFile(leaf.GetImageID().GetPath());
    NFileDetails data;
    data.SetFile(leaf.GetDataID().GetPath());
    // The sizes are added only when neither is negative; sizes of 100 and -1 leave the run file's
    // 100.
    if (file.GetSize() >= 0 && data.GetSize() >= 0)
        file.SetSize(file.GetSize() + data.GetSize());
}

void SetRootFile(NPopulation& node, NFileDetails& file)
{
    NFilePath path;
    node.GetRoot()->GetFilePath(path);
    file.SetFile(path);
}
} // namespace

bool FillNodeProperties(QTreeItem& item, NodeProperties& record)
{
    // Set before the tests, so the record is partly filled even when false is returned; the caller
    // must then discard it.
    record.type = item.GetKindName();
    if (auto* file = dynamic_cast<QPoolFileItem*>(&item))
    {
        SetNameFromPath(record.nameAndComment, file->GetPath());
        record.file.SetFile(file->GetPath());
        record.type = NString(NStr("Image"));
        return true;
    }
    if (dynamic_cast<QMatchManagerItem*>(&item) != nullptr)
        return false;
    if (auto* matchSet = dynamic_cast<QMatchSetItem*>(&item))
    {
        NPopulation& node = *matchSet->GetNode();
        record.nameAndComment.SetName(node.GetName());
        record.nameAndComment.SetComment(node.GetComment());
        record.userInfo.Assign(node.GetUserInfo());
        SetRootFile(node, record.file);
        TreeLocation(&item, record.matchSetName);
        return true;
    }
    if (auto* run = dynamic_cast<QGelMatchSetItem*>(&item))
    {
        SetNameFromPath(record.nameAndComment, run->GetLeaf()->GetImageID().GetPath());
        SetRunFile(*run->GetLeaf(), record.file);
        // Starts at the parent, because the run's own label is already the record's name.
        TreeLocation(item.GetParentItem(), record.matchSetName);
        return true;
    }
    if (auto* classItem = dynamic_cast<QClassItem*>(&item))
    {
        NClass& cls = *classItem->GetClass();
        record.nameAndComment.SetName(cls.GetName());
        record.nameAndComment.SetComment(cls.GetComment());
        TreeLocation(item.GetParentItem(), record.className);
        if (NPopulation* root = cls.GetMatchSet())
            SetRootFile(*root, record.file);
        record.userInfo.Assign(cls.GetUserInfo());
        return true;
    }
    if (auto* classRun = dynamic_cast<QGelClassItem*>(&item))
    {
        NPopulationLeaf& leaf = *classRun->GetEntry()->GetLeaf();
        SetNameFromPath(record.nameAndComment, leaf.GetImageID().GetPath());
        record.file.SetFile(leaf.GetImageID().GetPath());
        // The location comes from the run's own item, not from this one below a class; without
        // such an item it stays as it was.
        if (QTreeItem* runItem = TreeItemOf(leaf.GetView()))
            TreeLocation(runItem->GetParentItem(), record.matchSetName);
        TreeLocation(classRun->GetClassItem(), record.className);
        return true;
    }
    if (auto* project = dynamic_cast<QProjectItem*>(&item))
    {
        NProject& model = *project->GetProject();
        record.nameAndComment.SetName(model.GetName());
        record.nameAndComment.SetComment(model.GetComment());
        record.userInfo.Assign(model.GetUserInfo());
        record.file.SetFile(model.GetFileIdentity().GetPath());
        return true;
    }
    return false;
}

void CollectNodeProperties(const QTreeItemArray& items,
                           std::vector<std::unique_ptr<NodeProperties>>& out)
{
    for (QTreeItem* item : items)
    {
        auto record = std::make_unique<NodeProperties>();
        if (item != nullptr && FillNodeProperties(*item, *record))
            out.push_back(std::move(record));
    }
}
