// Cropping the MS-Runs of a match-set sheet into new leaves of their match sets.

#include "sheets/MatchSetSheet.h"

#include "base/MessageBox.h"
#include "base/NFolder.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "display/GelPane.h"
#include "display/SelectionBox.h"
#include "msrun/Gel.h"
#include "msrun/GelPtr.h"
#include "project/LeafCarryOver.h"
#include "project/LoadedMatches.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NameRules.h"
#include "sheets/LoadPaneManager.h"
#include "sheets/WorkspaceView.h"
#include "ui/ShowProgress.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace
{
bool SameBox(const QRect& a, const QRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

NFilePath PathOfText(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NString(text.c_str()));
}

/// A file this crop made; removed again unless kept.
class ReservedFile
{
public:
    ReservedFile() = default;
    ReservedFile(const ReservedFile&) = delete;
    ReservedFile& operator=(const ReservedFile&) = delete;
    ~ReservedFile()
    {
        if (!m_path.empty() && !m_kept)
        {
            std::error_code ignored;
            std::filesystem::remove(m_path, ignored);
        }
    }

    /// Creates path exclusively; false when it exists or cannot be made.
    bool Create(const std::string& path)
    {
        std::FILE* file = std::fopen(path.c_str(), "wbx");
        if (file == nullptr)
            return false;
        (void)std::fclose(file);
        m_path = path;
        return true;
    }
    void Keep() { m_kept = true; }
    [[nodiscard]] const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
    bool m_kept = false;
};

/// Reserves the first "name(n).ext" of the project's "Raw Images" folder, n from 1, that no
/// MS-Run of the project uses and no file on disk holds: the file is created exclusively, so a
/// file made by someone else is never written over. False when no name could be reserved.
bool ReserveCropFile(const NPopulationLeaf& source, ReservedFile& out)
{
    NProject* project = source.GetProject();
    if (project == nullptr)
        return false;
    NFolder rawImages;
    project->GetRawImagesFolder(rawImages);
    NString base;
    NString extension;
    source.GetImageID().GetPath().GetBaseNameAndExtension(base, &extension);
    const std::string folder = rawImages.GetText();
    const std::string tail = extension.IsEmpty() ? "" : "." + std::string(extension.GetText());
    // Bounded so that a folder refusing every file ends the search.
    for (int n = 1; n < 100000; ++n)
    {
        const std::string path =
            (std::filesystem::path(folder) /
             (std::string(base.GetText()) + "(" + std::to_string(n) + ")" + tail))
                .string();
        std::error_code error;
        if (std::filesystem::exists(path, error) || error)
            continue;
        std::vector<NPopulationLeaf*> users;
        NPopulation::FindLeavesOfImage(PathOfText(path), &source, users);
        if (!users.empty())
            continue;
        if (out.Create(path))
            return true;
        if (!std::filesystem::exists(path, error))
            return false;
    }
    return false;
}
} // namespace

void MatchSetSheet::CropMSRuns(const NDynamicArray<GelPane*>& panes)
{
    if (panes.GetCount() == 0)
        return;
    ShowProgress progress(NStr("Crop MS-Runs"), NStr("Cropping MS-Runs. Please wait..."),
                          panes.GetCount(), false, 0.1, true, false, -1,
                          ShowProgress::kStatusBar);
    NDynamicArray<GelPane*> handled;
    for (int i = 0; i < panes.GetCount(); ++i)
    {
        progress.Step();
        GelPane* pane = panes[i];
        if (handled.IndexOf(pane) >= 0)
            continue;
        // A single point is no box: it would make a run of one pixel.
        if (!pane->HasSelectionBox())
            continue;
        const QRect box = pane->GetSelectionBox().GetRect();
        NPopulationLeaf* leaf = pane->GetGel().GetLeaf();
        NPopulation* parent = leaf != nullptr ? leaf->GetParent() : nullptr;
        if (parent != nullptr && parent->IsDige())
        {
            std::vector<NPopulationLeaf*> members;
            parent->CollectAllLeaves(members, true);
            NDynamicArray<Gel*> gels;
            for (NPopulationLeaf* member : members)
                if (Gel* gel = member->GetOpenGel())
                    (void)gels.Add(gel);
            NDynamicArray<GelPane*> group;
            CollectPanesOfGels(gels, group);
            bool same = true;
            for (GelPane* member : group)
            {
                (void)handled.AddUnique(member);
                if (member->HasSelectionBox() && !SameBox(member->GetSelectionBox().GetRect(), box))
                    same = false;
            }
            if (!same)
            {
                ShowMessage(nullptr, NMessageKind::Error, NStr("Crop MS-Runs"),
                            NString(NStr("Various crop boxes are defined on '"), parent->GetName(),
                                    NStr("' images. Crop can not be performed.")),
                            NStr(""), -1);
                continue;
            }
            CropDige(*parent, box);
            continue;
        }
        (void)handled.Add(pane);
        if (leaf != nullptr)
            CropLeaf(*leaf, pane->GetGel(), box);
    }
}

bool MatchSetSheet::CropLeaf(NPopulationLeaf& source, Gel& gel, const QRect& box)
{
    NPopulation* parent = source.GetParent();
    ReservedFile file;
    if (parent == nullptr || !ReserveCropFile(source, file))
        return false;
    Ptr<Gel> written;
    if (!gel.CropTo(box, PathOfText(file.GetPath()), written) || !written.IsValid())
        return false;
    // Let go first: the leaf takes the image parts from the file, not the written run's peaks.
    const GelID image = written->GetId();
    written.Release();
    // The leaf hands back its own MS-Run unsaved: the root's save below writes it once.
    Ptr<Gel> fresh;
    NPopulationLeaf* made =
        NPopulation::AddMSRun(parent, image, Tree<NPopulation>::kLast, false, &fresh);
    if (made == nullptr)
        return false;
    file.Keep();
    made->SetDetected(source.IsDetected());
    if (fresh.IsValid())
    {
        // The run's peaks, and its annotations in place of the image's it took from the file.
        gel.CopyRegionTo(box, *fresh);
        CarryOverLeafData(source, *made, box);
        // The copied peaks join their sources' matches before the root is saved.
        if (LoadedMatches* matches = m_matchSet != nullptr ? m_matchSet->GetLoaded() : nullptr)
            matches->CopyLeafMatches(source, *made);
        (void)parent->GetRoot()->Save();
        LoadPaneManager loader;
        loader.AddLeaf(made);
        (void)loader.LoadAll(*this, false, true);
    }
    RefreshWorkspaceView();
    return true;
}

void MatchSetSheet::CropDige(NPopulation& dige, const QRect& box)
{
    NProject* project = dige.GetProject();
    if (project == nullptr)
        return;
    // Full copies first, each in a name reserved for this crop: when one fails, only the files
    // made here are deleted.
    std::vector<NPopulationLeaf*> members;
    dige.CollectAllLeaves(members, true);
    std::vector<std::unique_ptr<ReservedFile>> copies;
    std::vector<NPopulationLeaf*> sources;
    std::vector<Ptr<Gel>> sourceGels;
    for (NPopulationLeaf* member : members)
    {
        Ptr<Gel> gel;
        auto file = std::make_unique<ReservedFile>();
        if (!NPopulationLeaf::OpenGel(*member, gel) || !ReserveCropFile(*member, *file) ||
            !SaveGelCopy(*gel, PathOfText(file->GetPath()), nullptr, false))
            return;
        copies.push_back(std::move(file));
        sources.push_back(member);
        sourceGels.push_back(gel);
    }
    if (copies.empty())
        return;

    // The new set sits beside the source, under a name its siblings do not use: the name is
    // also its folder's.
    NPopulation* parent = dige.GetParent();
    NStringArray used;
    if (parent != nullptr)
    {
        for (const NPopulation* sibling : parent->GetChildren())
            (void)used.Add(sibling->GetName());
    }
    else
    {
        const NPopulationContainer& roots = project->GetContainer();
        for (int i = 0; i < roots.GetCount(); ++i)
            (void)used.Add(roots.GetAt(i)->GetName());
    }
    NString name;
    MakeUniqueName(used, dige.GetName(), name);
    NPopulation* made =
        parent != nullptr
            ? parent->CreateLike(name, dige, Tree<NPopulation>::kLast)
            : project->GetContainer().CreateMatchSet(name, NPopulation::kDige, true,
                                                     dige.GetComment(), dige.IsSeries(),
                                                     Tree<NPopulation>::kLast);
    if (made == nullptr)
        return;

    LoadPaneManager loader;
    std::vector<std::pair<NPopulationLeaf*, NPopulationLeaf*>> pairs;
    std::vector<Ptr<Gel>> opened; // open until the data and matches are carried over
    for (std::size_t i = 0; i < copies.size(); ++i)
    {
        GelID image;
        if (!image.Register(PathOfText(copies[i]->GetPath())))
            continue;
        NPopulationLeaf* leaf =
            NPopulation::AddMSRun(made, image, Tree<NPopulation>::kLast, false);
        if (leaf == nullptr)
            continue;
        copies[i]->Keep();
        Ptr<Gel> fresh;
        if (!NPopulationLeaf::OpenGel(*leaf, fresh))
            continue;
        // Inside a match set the copy of the image takes the source's peaks, which the crop
        // then cuts with it; cropped before it is shown, so that no pane shows the whole copy.
        if (parent != nullptr)
            sourceGels[i]->CopyRegionTo(sourceGels[i]->GetImageRect(), *fresh);
        if (fresh->CropInPlaceChecked(box))
            (void)fresh->Save(Gel::kDefaultParts);
        if (parent != nullptr)
        {
            leaf->SetDetected(sources[i]->IsDetected());
            pairs.emplace_back(sources[i], leaf);
            opened.push_back(fresh);
        }
        loader.AddLeaf(leaf);
    }
    // Inside a match set the copies take their sources' per-leaf data and matches.
    if (parent != nullptr)
    {
        for (const auto& [from, to] : pairs)
            CarryOverLeafData(*from, *to, box);
        if (LoadedMatches* matches = m_matchSet != nullptr ? m_matchSet->GetLoaded() : nullptr)
        {
            for (const auto& [from, to] : pairs)
                matches->CopyLeafMatches(*from, *to);
            matches->ClearAndScheduleUpdate();
        }
        made->SetHasMatches(dige.HasMatches());
    }
    (void)made->GetRoot()->Save();
    opened.clear();
    if (WorkspaceView* view = WorkspaceView::Get())
        (void)view->MakeNodeItem(*made);
    (void)loader.LoadAll(*this, false, true);
    RefreshWorkspaceView();
}
