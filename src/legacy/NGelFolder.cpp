/*
 * Loads the old project's tree of MS-Run folders from XML and looks entries up in it. Read handles
 * one folder element and calls itself for the "Folder" elements directly below, moving the one
 * shared reader cursor down and back. A folder takes its own entries before its sub-folders, so
 * entries handed up by type 1 sub-folders come after them, and FindGel meets them in that order. A
 * folder owns its entries; FindGel returns plain pointers that end with ClearContent.
 */
#include "legacy/NGelFolder.h"

#include "base/NInputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "ui/ShowProgress.h"

namespace deprecated
{

const NRuntimeInfo NGelFolder::FolderGel::s_runtimeInfo("deprecated::NGelFolder::FolderGel");

NGelFolder::~NGelFolder() = default;

void NGelFolder::ClearContent()
{
    m_gels.clear();
    DestroyChildren();
}

bool NGelFolder::Read(NInputXML& reader, ShowProgress* progress)
{
    int type = 0;
    (void)reader.ReadInt(NTagName(NStr("Type")), type, false);
    if (type == 2)
        return false;
    NString name;
    (void)reader.GetNode().GetAttribute(NTagName(NStr("Name")), name);
    SetName(name);
    NString comment;
    (void)reader.ReadText(NTagName(NStr("Comment")), comment, true);
    SetComment(comment);

    if (reader.EnterNode(NTagName(NStr("Gels")), true))
    {
        std::vector<XMLNode> gels;
        XMLNode child;
        for (reader.GetNode().GetFirstChild(child); !child.IsEmpty(); child.GetNextSibling(child))
        {
            NString childName;
            if (child.GetName(childName) && childName.IsEqual(NStr("Gel")))
                gels.push_back(child);
        }
        for (const XMLNode& gel : gels)
        {
            NGelData::GelDataInput input;
            const bool read = input.Read(gel);
            // Stepped before the result is checked, so an entry that does not read still counts as
            // progress.
            if (progress != nullptr)
                progress->Step();
            if (!read)
                continue;
            auto entry = std::make_unique<FolderGel>(input);
            // The first entry that reads ends a type 1 folder: with an unreadable entry, then A
            // and B, the parent gets A and B is ignored. Without a parent the entry is dropped. A
            // type 1 folder with no readable entry is read on like an ordinary one.
            if (type == 1)
            {
                // A folder of this type only stood for its first MS-Run.
                if (m_parent != nullptr)
                    m_parent->AddGel(std::move(entry));
                reader.LeaveNode();
                return false;
            }
            m_gels.push_back(std::move(entry));
        }
        reader.LeaveNode();
    }

    if (reader.EnterNode(NTagName(NStr("Folders")), false))
    {
        std::vector<XMLNode> folders;
        XMLNode child;
        for (reader.GetNode().GetFirstChild(child); !child.IsEmpty(); child.GetNextSibling(child))
        {
            NString childName;
            if (child.GetName(childName) && childName.IsEqual(NStr("Folder")))
                folders.push_back(child);
        }
        const XMLNode container = reader.GetNode();
        for (const XMLNode& element : folders)
        {
            // Attached before its Read, because a type 1 folder passes its entry on through
            // m_parent. A false result takes it out again.
            auto* folder = new NGelFolder;
            folder->m_level = m_level;
            (void)AddChild(folder, kLast);
            reader.SetNode(element);
            if (!folder->Read(reader, progress))
                (void)RemoveChild(folder, true, true);
        }
        // The loop may have left the cursor on a "Folder"; LeaveNode has to start from "Folders"
        // to return to this folder's element.
        reader.SetNode(container);
        reader.LeaveNode();
    }
    ClearModifiedDeep();
    return true;
}

NGelData* NGelFolder::FindGel(const GlobalID& identifier, std::int32_t kind) const
{
    for (const auto& gel : m_gels)
        if (gel->GetIdentifier() == identifier && (kind == -1 || gel->GetGelID().GetKind() == kind))
            return gel.get();
    for (NGelFolder* child : GetChildren())
        if (NGelData* found = child->FindGel(identifier, kind))
            return found;
    return nullptr;
}

} // namespace deprecated
