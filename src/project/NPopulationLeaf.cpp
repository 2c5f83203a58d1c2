/*
 * Ties a leaf of the match-set tree to two identities, the data file with its work and the image
 * file behind it. The leaf does not own the open MS-Run but finds it in the registry through the
 * data identity, while listeners tell it when the peaks change. Saving and copying collect tagged
 * parts from the MS-Run and write them together with the image's path, identifier and kind. Where
 * files are renamed or rewritten, the disk comes first and the identities follow only on success,
 * so a failed step leaves them naming the old files.
 */
#include "project/NPopulationLeaf.h"

#include "base/MessageBox.h"
#include "base/NFile.h"
#include "base/NFilePath.h"
#include "base/NString.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GelIdentifiers.h"
#include "msrun/MSRunDataFile.h"
#include "msrun/SpotsManager.h"
#include "msrun/TagParts.h"
#include "project/Dige.h"
#include "project/NProject.h"
#include "project/NameRules.h"
#include "project/ProjectGelHost.h"

#include <algorithm>
#include <cstring>
#include <string>

const NRuntimeInfo NPopulationLeaf::s_runtimeInfo("NPopulationLeaf");

namespace
{
/// The parts Gel::Save writes for a leaf's MS-Run.
constexpr int kSavedParts = 0x3BC;

/// A copy of text in a new array, as TagParts takes it.
char* NewText(const std::string& text)
{
    // The extra byte is for the closing zero, which memcpy does not bring along.
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = 0;
    return copy;
}

/// Data files are written only inside the project: the paths come from files users exchange.
bool CheckDataFileInProject(const NPopulationLeaf& leaf, const NFilePath& path,
                            const NBaseString& title)
{
    // Callers ask this before they write and simply return on false, as the user has been told by
    // then.
    if (leaf.IsInMatchSetFolder(path))
        return true;
    ShowMessage(nullptr, NMessageKind::Error, title,
                NStr("The MS-Run data file lies outside the project."),
                NString(NStr("'"), path.GetString(),
                        NStr("' is not inside the project's \"MatchSet\" folder; it is not "
                             "written.")),
                -1);
    return false;
}
} // namespace

void NPopulationLeaf::SpotsListener::OnNotify()
{
    // The manager may be gone by the time of the call; its listener then has no object and there
    // is nothing to follow.
    if (GetObject() == nullptr)
        return;
    // With no open MS-Run the detected flag keeps its last value, but the view is refreshed all
    // the same.
    if (Gel* gel = m_leaf.GetOpenGel())
        m_leaf.m_detected = gel->GetSpotsManager()->GetCount() > 0;
    m_leaf.GetView().Refresh();
}

NPopulationLeaf::NPopulationLeaf(const GelID& data, const GelID& image, NProject* project)
    : NPopulation(project, kLeaf), m_data(data), m_image(image)
{
    SetName(GetIdentifier().GetText());
    ProjectGelHost::InstallIfNone();
}

NPopulationLeaf::~NPopulationLeaf()
{
    // The fusion sources must drop this leaf while its parent link still holds, or they would keep
    // a pointer to a destroyed leaf.
    if (GetParent() != nullptr)
        RemoveFromFusionSources(GetParent(), this);
    // The listeners refer back to this leaf, so they go before its other members do.
    m_ring.clear();
}

void NPopulationLeaf::CollectLeaves(std::vector<NPopulationLeaf*>& out, bool /*deep*/)
{
    out.push_back(this);
}

void NPopulationLeaf::CollectAllLeaves(std::vector<NPopulationLeaf*>& out, bool skipFusion)
{
    // A fusion leaf is left out only on request; CollectLeaves above gives the leaf in either
    // case.
    if (!skipFusion || !IsFusionLeaf())
        out.push_back(this);
}

void NPopulationLeaf::CollectPanes(NDynamicArray<GelPane*>& out)
{
    if (Gel* gel = GetOpenGel())
        for (GelPane* pane : gel->GetPanes())
            (void)out.Add(pane);
}

void NPopulationLeaf::GetFileName(NString& out) const
{
    NString extension;
    m_data.GetPath().GetBaseNameAndExtension(out, &extension);
}

Gel* NPopulationLeaf::GetOpenGel() const
{
    // Entry 0 means the data identity is not registered, so there is nothing to look up. The
    // pointer returned is not an owning one.
    if (m_data.GetEntry() == 0)
        return nullptr;
    return static_cast<Gel*>(GetFileIDManager().GetObject(m_data));
}

void NPopulationLeaf::LinkSpotsManager(SpotsManager& spots)
{
    // Dropping an earlier listener of the same manager keeps it from notifying twice and brings it
    // to the front: linking A to a ring of B, A gives A, B. Listeners whose manager is gone are
    // cleared out on the way.
    std::erase_if(m_ring, [&spots](const auto& listener) {
        return listener->GetObject() == nullptr || listener->GetObject() == &spots;
    });
    auto listener = std::make_unique<SpotsListener>(*this);
    listener->Attach(&spots);
    m_ring.insert(m_ring.begin(), std::move(listener));
}

std::vector<SpotsManager*> NPopulationLeaf::GetSpotsManagers() const
{
    std::vector<SpotsManager*> out;
    for (const auto& listener : m_ring)
        if (listener->GetObject() != nullptr)
            out.push_back(static_cast<SpotsManager*>(listener->GetObject()));
    return out;
}

bool NPopulationLeaf::WriteDataFile(const NFilePath& path, const GelID& image,
                                    const TagParts& tags, NFileBatch* batch)
{
    // Path, identifier and kind come from the registry element, so image must be registered before
    // this call.
    const FileIDManager::Elem& entry = GetFileIDManager().GetElem(image.GetEntry());
    if (batch != nullptr)
        return StageMSRunDataFile(*batch, path, entry.path, entry.identifier, entry.kind, tags);
    return WriteMSRunDataFile(path, entry.path, entry.identifier, entry.kind, tags);
}

bool NPopulationLeaf::UpdateImagePath(NPopulationLeaf& leaf, const NFilePath& newImagePath)
{
    const NFilePath dataPath = leaf.m_data.GetPath();
    TagParts tags;
    NFilePath storedImage;
    GlobalID identifier;
    std::int32_t kind = -1;
    // The file is read in full because it is written anew below: parts that are not changed here
    // have to be carried over.
    if (!ReadMSRunDataFile(dataPath, tags, storedImage, identifier, kind))
        return false;
    // A file that already names the new path counts as done. This comes before the folder check,
    // so such a file outside the project gives no message.
    if (storedImage.IsEqual(newImagePath))
        return true;
    if (!CheckDataFileInProject(leaf, dataPath, NStr("Update MS-Run")))
        return false;
    if (const char* record = tags.Get(10))
    {
        std::string text(record);
        const std::string from(storedImage.GetText());
        const std::string to(newImagePath.GetText());
        // The search resumes behind the inserted text, so a new path that contains the old one is
        // not replaced again. Turning "a.raw" into "b/a.raw" at 0 goes on from 7. An empty old
        // path would match everywhere and ends the loop at once.
        for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        (void)tags.Set(10, NewText(text));
    }
    if (!WriteMSRunDataFile(dataPath, newImagePath, identifier, kind, tags))
        return false;
    // The identity follows only after the file has been written.
    leaf.m_image.SetPath(newImagePath);
    return true;
}

void NPopulationLeaf::RebindDataFile(NPopulationLeaf& leaf, const NFilePath& path,
                                     const GlobalID& identifier)
{
    leaf.m_data.Bind(identifier, path, leaf.m_image.GetKind());
    leaf.m_data.SetPath(path);
}

void NPopulationLeaf::RebindImageFile(NPopulationLeaf& leaf, const NFilePath& path)
{
    // The identifier is taken out first, since Bind then changes the identity it came from.
    const GlobalID identifier = leaf.m_image.GetIdentifier();
    leaf.m_image.Bind(identifier, path, leaf.m_image.GetKind());
    leaf.m_image.SetPath(path);
}

bool NPopulationLeaf::RenameMSRun(NPopulationLeaf& leaf, const NBaseString& newName)
{
    const NStr title("Rename MS-Run");
    if (!IsValidFileName(newName))
    {
        NString text;
        GetInvalidNameText(newName, text);
        ShowMessage(nullptr, NMessageKind::Error, title, text, NStr(""), -1);
        return false;
    }
    const NFilePath oldImage = leaf.m_image.GetPath();
    NFilePath imageFolder;
    oldImage.GetFolder(imageFolder);
    NFolder rawImages;
    NProject* project = leaf.GetProject();
    if (project != nullptr)
        project->GetRawImagesFolder(rawImages);
    std::vector<NPopulationLeaf*> users;
    FindLeavesOfImage(oldImage, &leaf, users);
    // The leaf takes part even when the search does not list it, so its own data file is renamed
    // too.
    if (std::find(users.begin(), users.end(), &leaf) == users.end())
        users.push_back(&leaf);
    // Only files of the project are renamed: the paths come from files users exchange.
    bool inside = project != nullptr && imageFolder.IsEqual(rawImages);
    // A single data file outside the project refuses the whole rename, before anything on disk has
    // changed. A leaf without a project is refused as well.
    for (const NPopulationLeaf* user : users)
        inside = inside && user->IsInMatchSetFolder(user->m_data.GetPath());
    if (!inside)
    {
        ShowMessage(nullptr, NMessageKind::Error, title,
                    NStr("The MS-Run's files lie outside the project."),
                    NStr("Only the files inside the project's folders can be renamed."), -1);
        return false;
    }
    NString oldImageName;
    oldImage.GetBaseNameAndExtension(oldImageName);
    NFile image(oldImage);
    if (!image.Rename(newName, true))
        return false;
    // Holds the leaves whose data file already has its new name, with the new path. Their
    // identities keep the old path until all renames have succeeded, and the undo below depends on
    // that.
    std::vector<std::pair<NPopulationLeaf*, NFilePath>> renamed;
    bool done = true;
    for (NPopulationLeaf* user : users)
    {
        NFile data(user->m_data.GetPath());
        if (!data.Rename(newName, true))
        {
            done = false;
            break;
        }
        renamed.emplace_back(user, data.GetPath());
    }
    if (done)
    {
        leaf.m_image.SetPath(image.GetPath());
        for (auto& [user, path] : renamed)
        {
            RebindDataFile(*user, path, user->m_data.GetIdentifier());
            user->SetModified(true);
            user->GetView().Refresh();
        }
        return true;
    }
    (void)image.Rename(oldImageName, true);
    for (auto& [user, path] : renamed)
    {
        NString oldName;
        // The identity still has the old path, which supplies the name to go back to. If the third
        // of three files fails, the image and the first two are renamed back.
        user->m_data.GetPath().GetBaseNameAndExtension(oldName);
        (void)NFile(path).Rename(oldName, true);
    }
    return false;
}

bool NPopulationLeaf::OpenGel(NPopulationLeaf& leaf, Ptr<Gel>& out)
{
    // The leading :: picks the free function; without it the name would find this member.
    if (!::OpenGel(leaf.m_data, out))
        return false;
    // An MS-Run already tied to this leaf is not linked again, so repeated opening leaves the ring
    // alone.
    if (out->GetLeaf() != &leaf)
    {
        out->SetLeaf(&leaf);
        out->LinkToLeaf();
    }
    return true;
}

bool NPopulationLeaf::FillTags(TagParts& tags, Gel& gel, bool inDige, bool withoutPeaks)
{
    // The two flags change places in this call. Both are bool, so the compiler would not notice a
    // mix-up.
    return gel.WriteMSRunDataParts(tags, withoutPeaks, inDige);
}

bool NPopulationLeaf::SaveMSRun(NPopulationLeaf& leaf)
{
    Gel* gel = leaf.GetOpenGel();
    if (gel == nullptr)
        return false;
    const NFilePath path = leaf.m_data.GetPath();
    if (!CheckDataFileInProject(leaf, path, NStr("Save Peaks")))
        return false;
    TagParts tags;
    // The MS-Run's own parts are saved only once the data file is written; if that later save
    // fails, the new data file stays.
    if (!FillTags(tags, *gel, Dige::GetParentDige(&leaf) != nullptr, false) ||
        !WriteDataFile(path, leaf.m_image, tags))
        return false;
    return gel->Save(kSavedParts);
}

bool NPopulationLeaf::CopyMSRunData(NPopulationLeaf& source, const NFilePath& dataPath,
                                    const NFilePath& imagePath, bool withoutPeaks,
                                    GlobalID& identifier, NFileBatch* batch)
{
    Ptr<Gel> gel;
    if (!OpenGel(source, gel))
        return false;
    TagParts tags;
    // The identifiers are rewritten in the collected parts, not in source. The new identifier may
    // be filled in even when the write then fails, so it counts only with true.
    if (!FillTags(tags, *gel, Dige::GetParentDige(&source) != nullptr, withoutPeaks) ||
        !RewriteIdentifiers(tags, gel->GetId(), dataPath, &identifier))
        return false;
    if (imagePath.IsEqual(source.m_image.GetPath()))
        return WriteDataFile(dataPath, source.m_image, tags, batch);
    // Another image needs a registry entry first, because WriteDataFile reads path, identifier and
    // kind from there.
    GelID image;
    return image.Register(imagePath) && WriteDataFile(dataPath, image, tags, batch);
}
