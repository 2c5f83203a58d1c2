/*
 * Converts projects of two older generations into a current project in a folder of its own. Each
 * run collects and registers the old MS-Runs, picks the destination, copies the files, places the
 * copies as leaves of match sets and moves the old peaks into them, then adds pairs and classes.
 * The steps depend on that order, because placing looks up the lists filled by copying, and pairs
 * and classes look up the placed leaves. Flushes are gathered in a NewFilesSync and the project
 * file is saved last. A failed conversion withdraws its workspace listings and removes the folders
 * it created.
 */
#include "legacy/ProjectConvertor.h"

#include "base/FileReplacement.h"
#include "base/MessageBox.h"
#include "base/NFile.h"
#include "base/NFolder.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/NewFilesSync.h"
#include "base/SystemHelpers.h"
#include "base/QuestionKey.h"
#include "legacy/PairsFile.h"
#include "legacy/Project_V1.h"
#include "legacy/Project_V2.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/BaseSpot.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GelImage.h"
#include "msrun/MSImageFile.h"
#include "msrun/MSRunRecordCache.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSet.h"
#include "msrun/TagParts.h"
#include "project/EnabledPeaks.h"
#include "project/ImportFileManager.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/NameRules.h"
#include "project/OldProjectConversion.h"
#include "project/PopulationLoader.h"
#include "sheets/ImagePool.h"
#include "sheets/WorkspaceView.h"
#include "ui/ApplicationQuestion.h"
#include "ui/NDialogSelector.h"
#include "ui/ShowProgress.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// 1 MiB, the buffer of the read and write loop. The kernel copy asks for 16 of these, 16 MiB, per
// call.
constexpr std::size_t kCopyBlock = std::size_t(1) << 20;

// A function-local static is built on first use, so a chooser can be installed even from another
// static initialiser. While it is empty, the dialog is used.
ReferenceChooser& InstalledChooser()
{
    static ReferenceChooser chooser;
    return chooser;
}

int ChooseWithDialog(const NBaseString& title, const std::vector<std::string>& names)
{
    NStringArray texts;
    for (const std::string& name : names)
        (void)texts.Add(NStr(name.c_str()));
    NDialogSelector dialog(title, NStr(""), texts, false, nullptr);
    // The caller lists the names best candidate first, so the preselected row is the suggested
    // reference.
    if (!names.empty())
        dialog.SetRowSelected(0, true);
    // A cancelled dialog gives -1, which BuildReferenceTree takes as no choice.
    int index = -1;
    if (!dialog.SelectOne(index, nullptr))
        return -1;
    return index;
}

std::string Text(const NFilePath& path)
{
    return std::string(path.GetText());
}

NFilePath PathFrom(const std::string& text)
{
    return NFilePath(NFilePath(), NStr(text.c_str()));
}

/// The absolute form of path with "." and ".." folded, links of the existing part resolved.
fs::path Resolved(const fs::path& path)
{
    std::error_code error;
    fs::path out = fs::weakly_canonical(fs::absolute(path, error), error);
    // When links cannot be resolved, the path is still folded by its text alone, so the comparison
    // in IsWithin has something to work on.
    if (error)
        out = fs::absolute(path, error).lexically_normal();
    return out;
}

/// a is b or lies inside it.
bool IsWithin(const fs::path& a, const fs::path& b)
{
    // Whole components are compared, not characters: "/old/proj2" is not within "/old/proj",
    // although its text starts with it. Equal paths count as within.
    auto ia = a.begin();
    for (auto ib = b.begin(); ib != b.end(); ++ib, ++ia)
    {
        if (ib->empty())
            continue;
        if (ia == a.end() || *ia != *ib)
            return false;
    }
    return true;
}

bool ExistsNoFollow(const fs::path& path)
{
    // The status of the link itself is asked for, so a dangling link also counts as existing: its
    // name is taken, and creating a folder there would fail.
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

/// Deletes path with its content; a link is removed itself, never followed.
bool RemoveTree(const fs::path& path)
{
    std::error_code error;
    (void)fs::remove_all(path, error);
    // Success means that nothing is left at path, so a path that was missing from the start
    // succeeds as well.
    return !error && !ExistsNoFollow(path);
}

/// Copies source to target through a new temporary file in target's folder, renamed when the
/// copy is complete; target must not exist. The copy is on disk when the current NewFilesSync
/// finishes, or at once when there is none.
bool CopyFileSafely(const std::string& source, const std::string& target)
{
    int error = 0;
    const int in =
        OpenExistingFile(NFilePath(NFilePath::Empty(), NStr(source.c_str())), O_RDONLY, error);
    if (in < 0)
        return false;
    // The temporary file has to lie in target's folder, because the link() below cannot cross file
    // systems. mkostemp replaces the six X characters in place, so temp holds the real name
    // afterwards.
    std::string temp = target + ".part-XXXXXX";
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0)
    {
        ::close(in);
        return false;
    }
    bool ok = true;
    // The kernel copies in blocks; a file system that cannot falls back to read and write.
    bool kernelCopy = true;
    for (;;)
    {
        // With null offsets both file positions advance by the bytes copied, so each call goes on
        // where the last one stopped; 0 means the end of the source.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 16 * kCopyBlock, 0);
        if (n == 0)
            break;
        if (n < 0)
        {
            kernelCopy = false;
            break;
        }
    }
    // The kernel copy may have failed after some blocks. The fallback therefore starts over, with
    // the source rewound and the output emptied, or the blocks already copied would appear twice
    // or leave a gap.
    if (!kernelCopy && (::lseek(in, 0, SEEK_SET) != 0 || ::ftruncate(out, 0) != 0 ||
                        ::lseek(out, 0, SEEK_SET) != 0))
        ok = false;
    std::vector<char> buffer(kernelCopy ? 0 : kCopyBlock);
    while (ok && !kernelCopy)
    {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0)
        {
            ok = false;
            break;
        }
        // write() may take fewer bytes than offered. If 600000 of 1048576 bytes are taken, the
        // next call writes the remaining 448576 from offset 600000.
        for (ssize_t done = 0; done < n;)
        {
            const ssize_t w = ::write(out, buffer.data() + done, std::size_t(n - done));
            if (w <= 0)
            {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    ::close(in);
    // A non-null value means that a caller further up has a NewFilesSync alive, as both Run
    // methods do, and that the flush is left to it.
    NewFilesSync* deferred = NewFilesSync::GetCurrent();
    // A deferred copy starts its writeback now, so that the one flush at the end finds it
    // mostly done; that flush tells whether it failed.
    if (ok && deferred != nullptr)
        (void)::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
    else if (ok)
        ok = ::fsync(out) == 0;
    // mkostemp creates the file readable by its owner only, so the usual mode is set here. The
    // calls stand before "&& ok" so that the descriptor is closed even after an earlier failure.
    ok = (::fchmod(out, 0644) == 0) && ok;
    ok = (::close(out) == 0) && ok;
    // link() refuses an existing target: a name taken meanwhile is never replaced.
    if (ok && ::link(temp.c_str(), target.c_str()) != 0)
        ok = false;
    ::unlink(temp.c_str());
    // The file's new name is an entry of its folder, which needs a flush of its own: either the
    // deferred sync is told of the file, or the folder is flushed now.
    if (ok && deferred != nullptr)
        deferred->Written(PathFrom(target));
    else if (ok)
        SyncFolderOf(PathFrom(target));
    return ok;
}

/// The "Read File" box naming the first 25 of runs.
void ShowUnreadableRuns(const std::vector<NFilePath>& runs)
{
    if (runs.empty())
        return;
    std::string text = "The following files can not be read:\n";
    for (std::size_t i = 0; i < runs.size() && i < 25; ++i)
    {
        NString name;
        runs[i].GetNameOf(name);
        text += std::string(" -") + name.GetText() + "\n";
    }
    ShowMessage(nullptr, NMessageKind::Error, NStr("Read File"), NStr(text.c_str()), NStr(""), -1);
}

/// The old MS-Run at path registered under identifier. The kind is the recorded one unless
/// the file holds the other MS-Run kind: a wrong record would otherwise keep every open of
/// the run from verifying, and the run would be lost.
GelID RegisterOldRun(const GlobalID& identifier, const NFilePath& path, std::int32_t recorded)
{
    std::int32_t kind = recorded < 0 ? 0 : recorded;
    GelID run;
    GlobalID stored;
    std::int32_t storedKind = -1;
    // Only kinds 0 and 1 are exchanged for each other. A run recorded as 1 whose file stores 0 is
    // registered as 0; a recorded -1 is first taken as 0; any other recorded kind is kept without
    // reading the file.
    const auto isRunKind = [](std::int32_t k) { return k == 0 || k == 1; };
    if (isRunKind(kind) && run.ReadStoredIdentifier(path, stored, storedKind) &&
        isRunKind(storedKind))
        kind = storedKind;
    FileIDManager& files = GetFileIDManager();
    // An entry that existed before may come back with its earlier kind. The test below corrects
    // that only between the two run kinds, and only while the manager has no object for the run.
    files.AddOrUpdate(identifier, path, kind, run);
    // The old project's reader registered the path under the recorded kind already.
    if (run.GetEntry() != 0 && run.GetKind() != kind && isRunKind(run.GetKind()) &&
        files.GetObject(run) == nullptr)
        files.SetKind(run.GetEntry(), kind);
    return run;
}

// One key for the whole program run, so that the question about an existing project is the same
// remembered question in each conversion.
const QuestionKey& ExistsQuestionKey()
{
    static const QuestionKey key;
    return key;
}

/// Tells that the project file at path cannot be read.
void ShowUnreadableProject(const NBaseString& title, const NFilePath& path)
{
    NString name;
    path.GetNameOf(name);
    ShowMessage(nullptr, NMessageKind::Error, title,
                NString(NStr("Project File '"), name, NStr("' can't be read.")), NStr(""), -1);
}
} // namespace

// Hands back the chooser that was in place, so a caller can restore it later. Installing an empty
// one brings the dialog back.
ReferenceChooser InstallReferenceChooser(ReferenceChooser chooser)
{
    ReferenceChooser previous = std::move(InstalledChooser());
    InstalledChooser() = std::move(chooser);
    return previous;
}

// Builds the project object and settles its path. The new folder is not created here, but an
// existing one may be deleted when the user chooses Overwrite. Null means that the user cancelled
// or that the old folder could not be removed. keep lists folders that an overwrite must not
// touch.
std::unique_ptr<NProject> CreateConvertedProject(const NBaseString& name,
                                                 const NBaseString& title,
                                                 const NBaseString& comment,
                                                 const NFilePath& destination,
                                                 const std::vector<std::string>& keep)
{
    // Only the folder and file name need a name that the file system takes; the project keeps
    // its own.
    auto project = std::make_unique<NProject>(name, comment);
    NString folderName = FolderNameOf(name);
    const fs::path base(Text(destination));
    fs::path folder = base / std::string(folderName.GetText());
    if (ExistsNoFollow(folder))
    {
        const bool overwrite = AskApplicationQuestionRememberedWithDefault(
            ExistsQuestionKey(), title,
            NString(NStr("Project '"), name, NStr("' alreay exists. Do you want to?")),
            NStr(""), true, NStr("Overwrite"), NStr("Rename"));
        // Both Rename and cancelling answer false, so cancelling has to be asked for separately
        // before the rename branch is taken.
        if (!overwrite && IsApplicationQuestionCancelled())
            return nullptr;
        bool refused = false;
        if (overwrite)
        {
            // The target is tested with links resolved and as written, since the folder may itself
            // be a link. The first test also works in both directions: neither a kept folder
            // inside the target nor a target inside a kept folder may be deleted. With the old
            // project in "/data/P" and the destination "/data", the target is the old folder
            // itself, so Overwrite is refused and the new project goes to "/data/P_0".
            const fs::path target = Resolved(folder);
            const fs::path lexical = fs::absolute(folder).lexically_normal();
            for (const std::string& kept : keep)
            {
                const fs::path k = Resolved(kept);
                if (IsWithin(k, target) || IsWithin(target, k) || IsWithin(k, lexical))
                    refused = true;
            }
        }
        if (overwrite && !refused)
        {
            if (!RemoveTree(folder))
            {
                ShowMessage(nullptr, NMessageKind::Error, title,
                            NString(NStr("Error while trying to remove folder '"),
                                    NStr(folder.c_str()), NStr("'")),
                            NStr(""), -1);
                return nullptr;
            }
        }
        else
        {
            // Tries "_0", "_1" and so on until a name is free: with "P" and "P_0" taken, the
            // folder becomes "P_1". The same suffix is put on the project's own name, which may
            // differ from the folder name.
            for (int i = 0;; ++i)
            {
                const std::string suffix = "_" + std::to_string(i);
                const std::string candidate = std::string(folderName.GetText()) + suffix;
                if (!ExistsNoFollow(base / candidate))
                {
                    folderName = NString(candidate.c_str());
                    project->SetName(NString(name, NStr(suffix.c_str())));
                    break;
                }
            }
            folder = base / std::string(folderName.GetText());
        }
    }
    NFilePath path;
    MakeProjectFilePath(PathFrom(folder.string()), folderName, path);
    project->SetPath(path);
    return project;
}

namespace ProjectConvertor
{

Converter::Converter(const NBaseString& title, NProject& project, ShowProgress* progress)
    : m_title(title), m_project(project), m_progress(progress)
{
}

Converter::~Converter() = default;

// The progress window is optional, so the conversion steps can call this without a test of their
// own.
void Converter::Step()
{
    if (m_progress != nullptr)
        m_progress->Step();
}

// The index returned is valid for m_oldPaths, m_newPaths and m_oldRuns alike, as CopyRuns extends
// the three together. -1 means that the file was not copied, and callers then skip the run.
int Converter::FindOldPath(const NFilePath& path) const
{
    for (int i = int(m_oldPaths.size()); i-- > 0;)
        if (m_oldPaths[std::size_t(i)].IsEqual(path))
            return i;
    return -1;
}

// Copies each distinct old file into the project's raw-images folder and records the copies. A run
// that cannot be copied gets no record, so the later steps do not find it; its path goes to failed
// unless that is null. The folder must exist before this is called.
void Converter::CopyRuns(const std::vector<GelID>& runs, bool openCopies,
                         std::vector<NFilePath>* failed)
{
    NFolder rawImages;
    m_project.GetRawImagesFolder(rawImages);
    const fs::path folder(rawImages.GetText());
    NWorkspace* workspace = GetWorkspace();
    for (const GelID& run : runs)
    {
        const NFilePath& oldPath = run.GetPath();
        if (FindOldPath(oldPath) >= 0)
            continue; // one copy per old file
        NString stem;
        NString extension;
        oldPath.GetBaseNameAndExtension(stem, &extension);
        std::string name(stem.GetText());
        const std::string ext =
            extension.IsEmpty() ? std::string() : "." + std::string(extension.GetText());
        bool copied = false;
        if (NFilePath::IsValidFileName(NString(NStr((name + ext).c_str()))))
        {
            // Two MS-Runs of one name from two folders get copies of their own.
            std::string target = (folder / (name + ext)).string();
            // The number goes before the extension, so the copy keeps its file type: a second
            // "run.raw" becomes "run_1.raw" and a third "run_2.raw".
            for (int i = 1; ExistsNoFollow(target); ++i)
                target = (folder / (name + "_" + std::to_string(i) + ext)).string();
            // Taken before the copy starts, so that it describes the old file as it was before its
            // bytes were read.
            const NFile::Stamp before = NFile::Stamp::Of(oldPath);
            if (CopyFileSafely(Text(oldPath), target))
            {
                copied = true;
                const NFilePath newPath = PathFrom(target);
                // What was read of the old file holds for its byte copy.
                if (MSRunRecordCache* records = MSRunRecordCache::GetCurrent())
                    records->KeepCopy(oldPath, before, newPath);
                // These three lists must grow together: an index from FindOldPath is used in each
                // of them.
                m_oldPaths.push_back(oldPath);
                m_newPaths.push_back(newPath);
                m_oldRuns.push_back(run);
                // Only files that this call adds are noted in m_listed, so UnlistCopies does not
                // take away a listing that was there before.
                if (workspace != nullptr &&
                    workspace->GetImportFileManager().FindContainerOfFile(newPath) == nullptr)
                {
                    workspace->GetImportFileManager().AddFile(newPath, 8, NStr("Files"));
                    m_listed.push_back(newPath);
                }
                Step();
                // A copy that cannot be registered or opened here is not reported as failed;
                // placing it later tries again. The pointers in m_opened keep the opened MS-Runs
                // alive for as long as the converter lives.
                if (openCopies)
                {
                    // Held like every MS-Run the run opens: placing it reuses the open one.
                    GelID copy;
                    Ptr<Gel> gel;
                    if (copy.Register(newPath) && OpenGel(copy, gel))
                        m_opened.push_back(gel);
                }
            }
        }
        if (!copied && failed != nullptr)
            failed->push_back(oldPath);
    }
}

// Takes back the workspace listings of a conversion that was not saved. Placing a run may already
// have removed its file from the list, hence the test for each path. The list is cleared at the
// end, so a second call does nothing.
void Converter::UnlistCopies()
{
    NWorkspace* workspace = GetWorkspace();
    if (workspace == nullptr)
        return;
    ImportFileManager& imports = workspace->GetImportFileManager();
    for (const NFilePath& path : m_listed)
        if (imports.FindContainerOfFile(path) != nullptr)
            (void)imports.RemoveFile(path);
    m_listed.clear();
}

namespace
{
/// The stored parts of the old MS-Run read again in their old layout: peaks and their measures.
bool LoadOldRunData(Gel& gel)
{
    TagParts image;
    TagParts data;
    GelID baseId;
    bool hasBase = false;
    if (!Gel::ReadTagTables(gel.GetId(), nullptr, image, data, baseId, hasBase, false, nullptr))
        return false;
    const std::int32_t version = gel.GetDataVersion();
    // The storage reads peaks only over a base image; an old MS-Run file holds its own.
    if (version <= 0 || gel.GetSpotsManager()->GetCount() == 0)
    {
        // Versions above 72 and versions of 0 or below keep the peaks in the data part, versions 1
        // to 72 in the image part. So version 73 reads data and version 72 reads image. A missing
        // peaks slot is an error only for versions of 0 or below; otherwise the run simply has no
        // peaks.
        const TagParts& record = version > 72 || version <= 0 ? data : image;
        NDynamicArray<BaseSpot*> spots;
        if (const char* text = record.Get(Gel::kPeaksSlot))
        {
            if (!gel.ReadSpots(text, spots))
                return false;
            gel.ReplaceSpotsKeepIds(spots);
        }
        else if (version <= 0)
        {
            return false;
        }
    }
    if (gel.GetImageHolder() == nullptr)
        return false;
    // The measures are chosen by the version alone: above 72 they come from the data part,
    // otherwise from the image part. They are read after the peaks because they belong to peaks
    // already in the manager, and a run without peaks skips them.
    const TagParts& measures = version > 72 ? data : image;
    if (gel.GetSpotsManager()->GetCount() > 0 &&
        !gel.ReadSpotValues(measures.Get(Gel::kPeakValuesSlot), version))
        return false;
    gel.UpdateSpotValues();
    return true;
}
} // namespace

// Replaces the peaks of the leaf's MS-Run by those of oldRun and saves them. The peaks keep their
// identifiers, because the old pairs files name peaks by identifier and the matches added later
// look them up that way. On failure the leaf stays in its match set, and the caller has to delete
// it.
bool Converter::TransferPeaks(NPopulationLeaf& leaf, const GelID& oldRun)
{
    Ptr<Gel> own;
    Ptr<Gel> old;
    if (!NPopulationLeaf::OpenGel(leaf, own))
        return false;
    m_opened.push_back(own);
    if (!OpenGel(oldRun, old))
        return false;
    m_opened.push_back(old);
    if (!LoadOldRunData(*old.Get()))
        return false;
    NDynamicArray<BaseSpot*> spots;
    // The peaks are cloned because the old MS-Run stays open with its own ones, which a later
    // comparison or transfer may still read.
    for (BaseSpot* spot : old.Get()->GetSpotsManager()->GetSpots())
        (void)spots.Add(spot->Clone(nullptr));
    own.Get()->ReplaceSpotsKeepIds(spots);
    // Needs the new peaks in place, as it is given both the target run and the very array just
    // handed to it.
    old.Get()->CopyPeakLinksTo(*own.Get(), spots);
    own.Get()->GetSpotsManager()->SetModified(true);
    // The leaf's data file holds the peaks from now on, whatever the match set's save does,
    // with their enabled states kept as that save keeps them.
    SaveEnabledPeaks(*leaf.GetRoot(), NStr(SpotsSetManager::kCurrentActivePeaks));
    if (!NPopulationLeaf::SaveMSRun(leaf))
        return false;
    // Reached only after a successful save: a failed transfer returns earlier and leaves the
    // import list and the image pool as they were.
    const NFilePath& image = leaf.GetImageID().GetPath();
    if (NWorkspace* workspace = GetWorkspace())
        (void)workspace->GetImportFileManager().RemoveFile(image);
    (void)RemovePoolFile(image);
    return true;
}

NPopulationLeaf* Converter::AddRunLeaf(NPopulation* parent, const GelID& copy)
{
    // Held open, the leaf's MS-Run is not read again by TransferPeaks, and is saved once.
    Ptr<Gel> opened;
    NPopulationLeaf* leaf =
        NPopulation::AddMSRun(parent, copy, Tree<NPopulation>::kLast, false, &opened);
    if (opened.IsValid())
        m_opened.push_back(opened);
    return leaf;
}

// Places the copy at index, a position in the lists filled by CopyRuns, with the peaks of oldRun.
// Null means that nothing was added: a leaf whose peaks could not be transferred is deleted again.
NPopulationLeaf* Converter::PlaceRun(NPopulation* parent, int index, const GelID& oldRun)
{
    GelID copy;
    if (!copy.Register(m_newPaths[std::size_t(index)]))
        return nullptr;
    NPopulationLeaf* leaf = AddRunLeaf(parent, copy);
    if (leaf == nullptr)
        return nullptr;
    if (!TransferPeaks(*leaf, oldRun))
    {
        leaf->Delete();
        return nullptr;
    }
    return leaf;
}

// Puts the copies that no leaf uses into one extra match set, so that no copied run is dropped
// without notice. It has to run after the other match sets are filled. True means that the extra
// match set was created, even if some runs could not be placed in it; those go to m_lostRuns,
// which makes both Run methods fail the conversion.
bool Converter::GatherUnmatched(bool writeFile)
{
    std::vector<NPopulation*> roots;
    m_project.GetContainer().GetAllMatchSets(roots);
    std::vector<NPopulationLeaf*> leaves;
    // Collected once, before anything is placed below. That suffices because each copy has a path
    // of its own, so a leaf added in the loop cannot use a later copy.
    for (int i = 0; i < m_project.GetContainer().GetCount(); ++i)
        m_project.GetContainer().GetAt(i)->CollectAllLeaves(leaves, true);
    NPopulation* created = nullptr;
    for (std::size_t i = 0; i < m_newPaths.size(); ++i)
    {
        const bool used = std::any_of(leaves.begin(), leaves.end(), [&](NPopulationLeaf* leaf) {
            return leaf->GetImageID().GetPath().IsEqual(m_newPaths[i]);
        });
        if (used)
            continue;
        // Created at the first unused copy only, so a project whose copies are all placed gets no
        // empty match set.
        if (created == nullptr)
        {
            NString name;
            MakeUniqueName(m_project.GetMatchSetNames(), NStr("Converted Images"), name);
            created = m_project.GetContainer().CreateMatchSet(name, NPopulation::kNode, true,
                                                              NStr(""), false,
                                                              Tree<NPopulation>::kLast);
            if (created == nullptr)
                return false;
        }
        if (PlaceRun(created, int(i), m_oldRuns[i]) == nullptr)
            m_lostRuns.push_back(m_oldPaths[i]);
    }
    if (created != nullptr && writeFile)
        (void)created->WriteFile();
    return created != nullptr;
}

// First generation.

std::vector<int> From5ToCurrent::OrderByPairs(const std::vector<GelID>& runs)
{
    // Each pair of runs is looked up once and counted for the earlier of the two. With three runs
    // and pairs files for 0-2 and 1-2, the counts are 1, 1 and 0. The stable sort keeps equal
    // counts in their old order, which gives 0, 1, 2. The number of lookups grows with the square
    // of the number of runs, and each one goes to the disk.
    const int n = int(runs.size());
    std::vector<int> counts(std::size_t(n), 0);
    for (int j = 0; j + 1 < n; ++j)
        for (int k = j + 1; k < n; ++k)
            if (PairsFileExists(runs[std::size_t(j)], runs[std::size_t(k)]))
                ++counts[std::size_t(j)];
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        order[std::size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return counts[std::size_t(a)] > counts[std::size_t(b)];
    });
    return order;
}

// Builds a tree of at most two levels under root: the chosen reference, and below it the runs that
// share a pairs file with it. Other runs are left out here and end up in the match set made by
// GatherUnmatched. False, with no children in root, when there are no runs or no choice was made.
bool From5ToCurrent::BuildReferenceTree(const std::vector<GelID>& runs, const NBaseString& title,
                                        Node& root)
{
    root.children.clear();
    if (runs.empty())
        return false;
    const std::vector<int> order = OrderByPairs(runs);
    std::vector<std::string> names;
    for (int index : order)
    {
        NString name;
        runs[std::size_t(index)].GetPath().GetNameOf(name);
        names.emplace_back(name.GetText());
    }
    const NStr dialogTitle("Creating MatchSet - Choose reference");
    const int chosen = InstalledChooser() ? InstalledChooser()(dialogTitle, names)
                                          : ChooseWithDialog(dialogTitle, names);
    (void)title;
    if (chosen < 0 || chosen >= int(order.size()))
        return false;
    // The choice is a position in the sorted list, while a node stores an index into runs: with
    // the order 2, 0, 1 a choice of 0 means run 2.
    const int reference = order[std::size_t(chosen)];
    Node referenceNode;
    referenceNode.run = reference;
    for (int index : order)
        if (index != reference &&
            PairsFileExists(runs[std::size_t(index)], runs[std::size_t(reference)]))
            referenceNode.children.push_back(Node{index, {}});
    root.children.push_back(std::move(referenceNode));
    return true;
}

// Null for a run that was not copied or whose placing failed, as only successful placements are
// recorded. m_placedRuns and m_placedLeaves match index for index.
NPopulationLeaf* From5ToCurrent::FindPlaced(const GelID& run) const
{
    for (std::size_t i = m_placedRuns.size(); i-- > 0;)
        if (m_placedRuns[i].GetPath().IsEqual(run.GetPath()))
            return m_placedLeaves[i];
    return nullptr;
}

// Turns a node into leaves and match sets. A node with children becomes a match set holding its
// own run first and then its children; a node without children becomes a leaf of parent. Null
// therefore does not always mean failure: it is also the result for such a leaf. count grows for
// match sets with children only.
NPopulation* From5ToCurrent::MakeNodeMatchSet(const Node& node, NPopulation* parent,
                                              const std::vector<GelID>& runs, int& count)
{
    const GelID& run = runs[std::size_t(node.run)];
    const int index = FindOldPath(run.GetPath());
    // A reference that was not copied gives no match set at all. Its partners are not visited
    // then, and GatherUnmatched picks up their copies.
    if (index < 0)
        return nullptr;
    // A run that cannot be placed is left out of both lists, so the pairs and classes pass it over
    // while the match set is kept.
    auto place = [&](NPopulation* matchSet) {
        if (NPopulationLeaf* leaf = PlaceRun(matchSet, index, run))
        {
            m_placedRuns.push_back(run);
            m_placedLeaves.push_back(leaf);
        }
    };
    auto create = [&](NPopulation* under) -> NPopulation* {
        NString name;
        MakeUniqueName(m_project.GetMatchSetNames(), NStr("MatchSet"), name);
        if (under != nullptr)
            return under->CreateChild(name, NPopulation::kNode, NStr(""), false,
                                      Tree<NPopulation>::kLast);
        return m_project.GetContainer().CreateMatchSet(name, NPopulation::kNode, true, NStr(""),
                                                       false, Tree<NPopulation>::kLast);
    };
    if (!node.children.empty())
    {
        NPopulation* matchSet = create(parent);
        if (matchSet == nullptr)
            return nullptr;
        place(matchSet);
        ++count;
        for (const Node& child : node.children)
            (void)MakeNodeMatchSet(child, matchSet, runs, count);
        return matchSet;
    }
    if (parent != nullptr)
    {
        place(parent);
        return nullptr;
    }
    // A reference without partners: a match set of its own, not counted.
    NPopulation* matchSet = create(nullptr);
    if (matchSet != nullptr)
        place(matchSet);
    return matchSet;
}

// Goes down to the nodes without children and joins each one with its parent's run. Both runs must
// have been placed, and their MS-Runs must still be open, before this is called.
void From5ToCurrent::ConvertTreePairs(const Node& node, const Node* parent,
                                      const std::vector<GelID>& runs, NPopulation* matchSet,
                                      BasePairTable* table)
{
    if (!node.children.empty())
    {
        for (const Node& child : node.children)
            ConvertTreePairs(child, &node, runs, matchSet, table);
        return;
    }
    if (parent == nullptr || parent->run < 0)
        return;
    const GelID& run = runs[std::size_t(node.run)];
    const GelID& parentRun = runs[std::size_t(parent->run)];
    NPopulationLeaf* leaf = FindPlaced(run);
    NPopulationLeaf* parentLeaf = FindPlaced(parentRun);
    if (leaf == nullptr || parentLeaf == nullptr)
        return;
    std::vector<std::int32_t> own;
    std::vector<std::int32_t> others;
    // own receives the peaks of run and others those of its parent. The table call below passes
    // the parent's MS-Run first, so it has to pass others before own; exchanged lists would join
    // the wrong peaks.
    if (!ReadPairsFile(run, parentRun, own, others))
        return;
    if (table != nullptr)
        table->AddMatchesByIds(matchSet, parentLeaf->GetOpenGel(), leaf->GetOpenGel(), others,
                               own, 0);
    if (!own.empty())
        leaf->SetHasMatches(true);
}

namespace
{
/// The file entries of set and of its sub-sets, depth first.
void CollectSetFiles(const NSet& set, std::vector<const NFileData*>& out)
{
    const NFileSet& files = set.GetFileSet();
    for (int i = 0; i < files.GetCount(); ++i)
        out.push_back(&files.GetAt(i));
    for (const NSet* child : set.GetChildren())
        CollectSetFiles(*child, out);
}
} // namespace

// Makes one class in the match set for each direct sub-set of gels. Files listed directly in gels
// itself get no class. It needs the placed leaves, so it must follow MakeNodeMatchSet.
void From5ToCurrent::CreateClassesFromSets(const NSet& gels, NPopulation* matchSet)
{
    NClass& root = matchSet->GetRootData()->GetClassRoot();
    for (const NSet* set : gels.GetChildren())
    {
        NClass* cls = root.CreateChild(set->GetName(), set->GetComment(), Tree<NClass>::kLast,
                                       false);
        if (cls == nullptr)
            continue;
        // The MS-Runs of nested sets join the class of their top-level set.
        std::vector<const NFileData*> files;
        CollectSetFiles(*set, files);
        // A file may be listed in a set and again in one of its nested sets; this list makes its
        // leaf join the class once.
        std::vector<NPopulationLeaf*> added;
        for (const NFileData* file : files)
        {
            if (deprecated::IsFixedLegacyIdentity(file->GetIdentifier()))
                continue;
            const int index = FindOldPath(file->GetPath());
            if (index < 0)
                continue;
            NPopulationLeaf* leaf = nullptr;
            for (std::size_t i = m_placedRuns.size(); i-- > 0;)
                if (m_placedRuns[i].GetPath().IsEqual(file->GetPath()))
                {
                    leaf = m_placedLeaves[i];
                    break;
                }
            if (leaf == nullptr || std::find(added.begin(), added.end(), leaf) != added.end())
                continue;
            // The placed leaves cover the whole project, so the leaf's topmost node is checked: a
            // class may hold only leaves of its own match set.
            NPopulation* top = leaf;
            while (top->GetParent() != nullptr)
                top = top->GetParent();
            if (top != matchSet)
                continue;
            (void)cls->AddGel(leaf, Tree<NClass>::kLast);
            added.push_back(leaf);
        }
    }
}

// For each reference the order is fixed: place the runs, load the match tables, add the pairs,
// create the classes, then write the file with all of it.
void From5ToCurrent::CreateMatchSetsFromTree(const Node& root, const std::vector<GelID>& runs,
                                             const NSet& gels, int& count)
{
    for (const Node& node : root.children)
    {
        NPopulation* matchSet = MakeNodeMatchSet(node, nullptr, runs, count);
        if (matchSet == nullptr)
            continue;
        PopulationLoader loader;
        // Stays null when the match set does not load or has no tables; ConvertTreePairs accepts
        // that and then adds no matches.
        BasePairTable* table = nullptr;
        if (loader.Load(matchSet, PopulationLoader::kLandmarks | PopulationLoader::kReleaseMatches |
                                      PopulationLoader::kMatches))
            if (MatchSetTables* tables = MatchSetTables::Of(matchSet->GetRootData()->GetMatchSet()))
                table = &tables->GetTable();
        ConvertTreePairs(node, nullptr, runs, matchSet, table);
        CreateClassesFromSets(gels, matchSet);
        (void)matchSet->WriteFile();
    }
}

namespace
{
// Gathers the runs of set and its sub-sets, depth first, and registers each path once. Entries
// with the fixed legacy identity or without a path name no usable file and are skipped.
void CollectRuns(const NSet& set, std::vector<GelID>& out)
{
    const NFileSet& files = set.GetFileSet();
    for (int i = 0; i < files.GetCount(); ++i)
    {
        const NFileData& file = files.GetAt(i);
        if (deprecated::IsFixedLegacyIdentity(file.GetIdentifier()) || file.GetPath().IsEmpty())
            continue;
        const bool listed = std::any_of(out.begin(), out.end(), [&](const GelID& run) {
            return run.GetPath().IsEqual(file.GetPath());
        });
        if (listed)
            continue;
        // No kind is known here, so 0 is passed; RegisterOldRun changes it to 1 when the file
        // itself stores that.
        out.push_back(RegisterOldRun(file.GetIdentifier(), file.GetPath(), 0));
    }
    for (const NSet* child : set.GetChildren())
        CollectRuns(*child, out);
}

/// The folders an Overwrite must leave alone: the old project's and its MS-Runs'.
std::vector<std::string> KeptFolders(const NFilePath& projectFile,
                                     const std::vector<NFilePath>& runs)
{
    std::vector<std::string> out;
    NFilePath folder;
    projectFile.GetFolder(folder);
    out.push_back(Text(folder));
    for (const NFilePath& run : runs)
    {
        run.GetFolder(folder);
        out.push_back(Text(folder));
    }
    return out;
}

/// The outermost folder on the way to the project's folder that does not exist yet: what
/// creating the project's folders makes, and all a failed conversion takes back. Empty when
/// the project's folder exists.
fs::path FolderToCreate(const NProject& project)
{
    NFolder folder;
    project.GetProjectFolder(folder);
    fs::path missing;
    // Walks upwards and remembers the last folder that is missing. If "/a" exists and the project
    // goes to "/a/b/c", the walk passes "/a/b/c" and "/a/b" and returns "/a/b". This must be
    // worked out before the folders are created, as nothing is missing afterwards.
    for (fs::path path(folder.GetText()); !path.empty() && !ExistsNoFollow(path);
         path = path.parent_path())
    {
        missing = path;
        // The root is its own parent, so without this test the loop would not end when even the
        // root cannot be found.
        if (path == path.parent_path())
            break;
    }
    return missing;
}

/// A project holding at least one MS-Run.
bool HoldsRuns(NProject& project)
{
    std::vector<NPopulationLeaf*> leaves;
    for (int i = 0; i < project.GetContainer().GetCount() && leaves.empty(); ++i)
        project.GetContainer().GetAt(i)->CollectAllLeaves(leaves, true);
    return !leaves.empty();
}

/// The progress window of a conversion of stepCount steps.
ShowProgress ConversionProgress(int stepCount)
{
    return ShowProgress(NStr("Convert Project"), NStr("Converting files. Please wait..."),
                        stepCount, false, 0.1, false, false, -1, ShowProgress::kStatusBar);
}

/// Saves the converted project, and shows it in the workspace; newPath is its file then. Every
/// file the conversion wrote is flushed before the project file that leads to them is written.
bool SaveConverted(NProject& project, NewFilesSync& written, NFilePath& newPath)
{
    bool saved = true;
    // Save() stands before "&& saved", so the remaining match sets are still saved after one has
    // failed.
    for (int i = 0; i < project.GetContainer().GetCount(); ++i)
        saved = project.GetContainer().GetAt(i)->Save() && saved;
    // Outside the deferred flushes, the project file is flushed as it is put in place.
    if (!written.Finish() || !saved || !project.Save())
        return false;
    // Set only once the project file is written, so a failed conversion leaves newPath empty.
    newPath = project.GetProjectID().GetPath();
    RefreshWorkspaceView();
    return true;
}
} // namespace

// Converts a first-generation project: one match set around a reference the user picks, and one
// for the remaining runs. False leaves newPath empty and takes back the folders created on the
// way.
bool From5ToCurrent::Run(const NBaseString& title, Project_V1& old, const NFilePath& oldFile,
                         const NFilePath& destination, NFilePath& newPath)
{
    newPath = NFilePath();
    std::vector<GelID> runs;
    CollectRuns(old.GetGels(), runs);
    std::vector<NFilePath> runPaths;
    for (const GelID& run : runs)
        runPaths.push_back(run.GetPath());
    // The runs are collected first because their folders have to be protected: the user may choose
    // to overwrite a folder that holds the very files to be copied.
    std::unique_ptr<NProject> project =
        CreateConvertedProject(old.GetName(), title, old.GetComment(), destination,
                               KeptFolders(oldFile, runPaths));
    if (!project)
        return false;
    const fs::path created = FolderToCreate(*project);
    int count = 0;
    bool saved = false;
    {
        // The project's files are all new: each is flushed once, when the project is saved.
        NewFilesSync written;
        ShowProgress progress = ConversionProgress(int(runs.size()));
        // Declared after written, so it is destroyed first: the converter lets go of its open
        // MS-Runs while the deferred sync still exists.
        From5ToCurrent converter(title, *project, &progress);
        bool lost = false;
        if (project->CreateFolders(project->GetImportFileManager() != nullptr))
        {
            std::vector<NFilePath> failed;
            converter.CopyRuns(runs, false, &failed);
            Node root;
            if (BuildReferenceTree(runs, title, root))
                converter.CreateMatchSetsFromTree(root, runs, old.GetGels(), count);
            // The match set of the remaining runs counts as one more in the message and in the
            // test for success below.
            if (converter.GatherUnmatched(false))
                ++count;
            // Runs that could not be copied are told, as the second generation tells them; a
            // copied run that no match set could take fails the conversion.
            failed.insert(failed.end(), converter.GetLostRuns().begin(),
                          converter.GetLostRuns().end());
            ShowUnreadableRuns(failed);
            lost = !converter.GetLostRuns().empty();
        }
        ShowMessage(nullptr, NMessageKind::Information, title,
                    NString(NStr(std::to_string(count).c_str()),
                            NStr(" matchSets were successfully created.")),
                    NStr(""), -1);
        // Saving comes last in the condition, so nothing is saved when no match set was counted or
        // a copied run was lost.
        saved = count > 0 && !lost && SaveConverted(*project, written, newPath);
        if (!saved)
            converter.UnlistCopies();
    }
    // Stands after the inner block on purpose: the converter, with the MS-Runs it held open, and
    // the deferred sync are gone before their files are deleted.
    if (!saved && !created.empty())
        (void)RemoveTree(created);
    return saved;
}

} // namespace ProjectConvertor

bool ConvertProjectV1(const NBaseString& title, const NFilePath& path,
                      const NFilePath& destination, NFilePath& newPath,
                      const FilePathConvert* mapper)
{
    // The conversion reads no image rows: no MS-Run it opens needs an index worker.
    const MSImageFile::RowIndexPause noIndexing;
    // Each MS-Run's identifier record is read once, however often the run is registered,
    // verified and opened.
    const MSRunRecordCache records;
    // Owns the old project for the length of the call. The conversion keeps references into that
    // project, so the workspace has to outlive Run.
    Workspace_V1 workspace;
    Project_V1& project = workspace.AddProject(std::make_unique<Project_V1>(&workspace));
    // Set before reading, so that the mapper is in place when the project's paths are read.
    project.SetPathMapper(mapper);
    if (!project.Read(path))
    {
        ShowUnreadableProject(title, path);
        return false;
    }
    return ProjectConvertor::From5ToCurrent::Run(title, project, path, destination, newPath);
}

namespace
{
class LegacyProjectConverter : public OldProjectConverter
{
public:
    bool Convert(std::int32_t version, const NBaseString& title, const NFilePath& path,
                 const NFilePath& destination, NFilePath& newPath,
                 const FilePathConvert* converter) override
    {
        // Versions up to 12 are first generation and 13 to 16 second generation; 17 and above are
        // refused without a message.
        if (version <= 12)
            return ConvertProjectV1(title, path, destination, newPath, converter);
        if (version <= 16)
            return ConvertProjectV2(title, path, destination, newPath, converter);
        return false;
    }
};
} // namespace

void InstallOldProjectConversion()
{
    // Install is given a pointer, so the converter must live on after this function returns; a
    // local object would leave it dangling.
    static LegacyProjectConverter converter;
    (void)OldProjectConverter::Install(&converter);
}

// Second generation.

namespace ProjectConvertor
{

namespace
{
/// The numbers of the "Gels_" sub-match-sets, for the program run.
int& GelsCounter()
{
    static int counter = 0;
    return counter;
}

/// The old MS-Run as the converter copies and opens it: its identifier at its current path.
GelID CurrentRun(const deprecated::NGelData& data)
{
    // The recorded kind is only a proposal, as RegisterOldRun prefers the one stored in the file.
    return RegisterOldRun(data.GetIdentifier(), data.GetCurrentPath(), data.GetGelID().GetKind());
}

/// The entry's own file when it has one, else its raw MS-Run.
GelID OwnRun(deprecated::NPop::PopGel& entry)
{
    // An entry may name a file of its own that has since gone, so its presence on disk is tested
    // before it is preferred.
    if (entry.GetGelID().GetEntry() != 0 && entry.GetGelID().GetPath().Exists())
        return entry.GetGelID();
    return CurrentRun(entry.GetData());
}

void CollectFolderRuns(const deprecated::NGelFolder& folder,
                       std::vector<const deprecated::NGelData*>& out)
{
    for (int i = 0; i < folder.GetGelCount(); ++i)
        out.push_back(&folder.GetGel(i));
    for (const deprecated::NGelFolder* child : folder.GetChildren())
        CollectFolderRuns(*child, out);
}

void CollectMasters(const deprecated::NPop& pop, std::vector<const deprecated::NGelData*>& out)
{
    if (pop.GetMaster() != nullptr)
        out.push_back(&pop.GetMaster()->GetData());
    for (int i = 0; i < pop.GetChildCount(); ++i)
        CollectMasters(pop.GetChild(i), out);
}

NPopulation* RootOf(NPopulation* node)
{
    while (node != nullptr && node->GetParent() != nullptr)
        node = node->GetParent();
    return node;
}

/// node, and each node above it up to top, becomes the first child of its parent.
void MoveToFirst(NPopulation* top, NPopulation* node)
{
    // For a leaf in child C of top, the leaf first becomes the first child of C, then C that of
    // top. Following first children down from top then leads to the leaf, and that is how it comes
    // to be the reference leaf AddPairs asks for.
    while (node != nullptr && node != top && node->GetParent() != nullptr)
    {
        NPopulation* parent = node->GetParent();
        // The qualified call runs the base version without virtual dispatch; the next line runs
        // the override of the node's own type.
        parent->NPopulation::SetReference(node);
        parent->SetReference(node); // a DIGE node also records it
        node = parent;
    }
}

/// The identifier of the image file the MS-Run shows.
const GlobalID& ImageIdentifier(Gel& gel)
{
    Gel& base = gel.GetBase() != nullptr ? *gel.GetBase() : gel;
    return base.GetId().GetIdentifier();
}
} // namespace

int From9ToCurrent::FindRun(const GelID& run) const
{
    return FindOldPath(run.GetPath());
}

// Entries are compared by address, so the old project must stay unchanged while the converter
// runs. Masters are kept in the same list as ordinary entries, so one lookup serves both.
NPopulationLeaf* From9ToCurrent::FindConverted(const void* entry) const
{
    for (std::size_t i = m_entries.size(); i-- > 0;)
        if (m_entries[i] == entry)
            return m_leaves[i];
    return nullptr;
}

// Only sub-match-sets are recorded here; the top-level ones are passed on directly by
// ConvertMatchSets.
NPopulation* From9ToCurrent::FindConvertedMatchSet(const deprecated::NPop* old) const
{
    for (std::size_t i = m_oldMatchSets.size(); i-- > 0;)
        if (m_oldMatchSets[i] == old)
            return m_newMatchSets[i];
    return nullptr;
}

// Adds a leaf to target for each entry whose file was copied. An entry without a copy is passed
// over, and one whose peaks cannot be transferred loses its leaf again; neither makes the result
// false. In the second case the copy is unused, so GatherUnmatched tries it once more with the raw
// run. False comes only from a copy that cannot be registered or added.
bool From9ToCurrent::PlaceEntries(deprecated::NPop& old, NPopulation* target)
{
    const NGelContainerRef<deprecated::NPop::PopGel>& entries = old.GetGels();
    for (int i = 0; i < entries.GetCount(); ++i)
    {
        deprecated::NPop::PopGel& entry = entries.GetAt(i);
        const int index = FindOldPath(entry.GetData().GetCurrentPath());
        if (index < 0)
            continue;
        GelID copy;
        if (!copy.Register(m_newPaths[std::size_t(index)]))
            return false;
        if (NWorkspace* workspace = GetWorkspace())
            (void)workspace->GetImportFileManager().RemoveFile(m_newPaths[std::size_t(index)]);
        NPopulationLeaf* leaf = AddRunLeaf(target, copy);
        if (leaf == nullptr)
            return false;
        if (TransferPeaks(*leaf, OwnRun(entry)))
        {
            // Recorded only after the transfer, so pairs and classes do not find an entry whose
            // leaf was deleted.
            m_entries.push_back(&entry);
            m_leaves.push_back(leaf);
        }
        else
        {
            leaf->Delete();
        }
        Step();
    }
    return true;
}

// Makes the old match set's master the reference of target. If it shows the same data as the old
// reference entry, that entry's leaf is moved to the front; otherwise the master gets a leaf of
// its own. Must follow PlaceEntries, whose leaves it looks up.
void From9ToCurrent::ConvertMaster(deprecated::NPop& old, NPopulation* target, bool direct)
{
    deprecated::NPop::PopGel* master = old.GetMaster();
    if (master == nullptr)
        return;
    deprecated::NPop::PopGel* reference = old.GetGels().GetReference();
    // Stays true when there is no reference entry or when one of the two runs cannot be opened; no
    // leaf is then added for the master.
    bool same = true;
    if (reference != nullptr)
    {
        Ptr<Gel> a;
        Ptr<Gel> b;
        if (OpenGel(CurrentRun(master->GetData()), a) && OpenGel(OwnRun(*reference), b))
        {
            // Different MS-Runs count as the same when they show one image and have equally many
            // peaks: 120 and 120 are the same, 120 and 121 are not. The old peaks must be loaded
            // before they are counted, and && keeps that order.
            if (a.Get() == b.Get())
                same = true;
            else
                same = ImageIdentifier(*a.Get()) == ImageIdentifier(*b.Get()) &&
                       LoadOldRunData(*a.Get()) && LoadOldRunData(*b.Get()) &&
                       a.Get()->GetSpotsManager()->GetCount() ==
                           b.Get()->GetSpotsManager()->GetCount();
        }
    }
    if (same)
    {
        if (reference != nullptr)
            if (NPopulationLeaf* leaf = FindConverted(reference))
                MoveToFirst(target, leaf);
        return;
    }
    const int index = FindOldPath(master->GetData().GetCurrentPath());
    if (index < 0)
        return;
    GelID copy;
    if (!copy.Register(m_newPaths[std::size_t(index)]))
        return;
    if (NWorkspace* workspace = GetWorkspace())
        (void)workspace->GetImportFileManager().RemoveFile(m_newPaths[std::size_t(index)]);
    NPopulation* child = nullptr;
    NPopulation* parent = target;
    // In a direct match set the master joins the entries. Otherwise target holds only
    // sub-match-sets, so the master gets one of its own, named after its file.
    if (!direct)
    {
        NString fileName;
        master->GetData().GetCurrentPath().GetNameOf(fileName);
        NString name;
        MakeUniqueName(m_project.GetMatchSetNames(), fileName, name);
        child = target->CreateChild(name, NPopulation::kNode, NStr(""), false,
                                    Tree<NPopulation>::kLast);
        if (child == nullptr)
            return;
        parent = child;
    }
    NPopulationLeaf* leaf = AddRunLeaf(parent, copy);
    if (leaf != nullptr && TransferPeaks(*leaf, OwnRun(*master)))
    {
        m_entries.push_back(master);
        m_leaves.push_back(leaf);
        MoveToFirst(target, leaf);
        return;
    }
    // Undoes the attempt from the inside out, so that no empty match set is left behind under
    // target.
    if (leaf != nullptr)
        leaf->Delete();
    if (child != nullptr)
        child->Delete();
}

// Converts an old match set into target, with its sub-sets. Entries without sub-sets go straight
// into target; entries beside sub-sets go into a child named "Gels_0", "Gels_1" and so on. The
// result is false when some part failed, but the remaining parts are still converted.
bool From9ToCurrent::ConvertMatchSet(deprecated::NPop& old, NPopulation* target)
{
    bool result = true;
    const bool hasEntries = old.GetGels().GetCount() > 0;
    const bool direct = hasEntries && old.GetChildCount() == 0;
    if (hasEntries)
    {
        if (direct)
        {
            result = PlaceEntries(old, target);
        }
        else
        {
            const std::string name = "Gels_" + std::to_string(GelsCounter()++);
            NPopulation* gels = target->CreateChild(NStr(name.c_str()), NPopulation::kNode,
                                                    NStr(""), false, Tree<NPopulation>::kLast);
            result = gels != nullptr && PlaceEntries(old, gels);
        }
    }
    // Comes after the entries, because the leaf of the old reference has to exist before it can be
    // moved to the front.
    ConvertMaster(old, target, direct);
    for (int i = 0; i < old.GetChildCount(); ++i)
    {
        deprecated::NPop& sub = old.GetChild(i);
        NPopulation* child = target->CreateChild(
            FolderNameOf(sub.GetName()), sub.IsDige() ? NPopulation::kDige : NPopulation::kNode,
            sub.GetComment(), false, Tree<NPopulation>::kLast);
        if (child == nullptr)
        {
            result = false;
            continue;
        }
        // Recorded before its content is converted, so AddPairs finds the sub-set even if part of
        // it fails.
        m_oldMatchSets.push_back(&sub);
        m_newMatchSets.push_back(child);
        // The call stands before "&& result", so an earlier failure does not skip the remaining
        // sub-sets.
        result = ConvertMatchSet(sub, child) && result;
    }
    return result;
}

// Adds the old pairs in three passes: the entries against this match set's master, then each
// sub-set by recursion, then the sub-sets' masters against this master. Without a master or a
// reference leaf it returns at once, and the sub-sets are not visited either.
void From9ToCurrent::AddPairs(deprecated::NPop& old, NPopulation* target, BasePairTable* table)
{
    deprecated::NPop::PopGel* master = old.GetMaster();
    NPopulationLeaf* referenceLeaf = target->GetReferenceLeaf();
    if (master == nullptr || referenceLeaf == nullptr)
        return;
    Gel* m = referenceLeaf->GetOpenGel();
    // The same run that TransferPeaks was given for the master, so the peak identifiers in its
    // pairs files are those the leaf now holds.
    const GelID masterRun = OwnRun(*master);
    std::vector<std::int32_t> masterIds;
    std::vector<std::int32_t> ids;
    const NGelContainerRef<deprecated::NPop::PopGel>& entries = old.GetGels();
    for (int i = 0; i < entries.GetCount(); ++i)
    {
        deprecated::NPop::PopGel& entry = entries.GetAt(i);
        NPopulationLeaf* leaf = FindConverted(&entry);
        if (leaf == nullptr)
            continue;
        Gel* l = leaf->GetOpenGel();
        const GelID run = OwnRun(entry);
        // ids are the peaks of the entry and masterIds those of the master; both are emptied and
        // filled anew by each read. A leaf showing the master's own MS-Run is left out, since a
        // run is not matched with itself.
        if (PairsFileExists(masterRun, run) && ReadPairsFile(run, masterRun, ids, masterIds) &&
            l != m && m != nullptr && l != nullptr)
        {
            if (table != nullptr)
                table->AddMatchesByIds(target, m, l, masterIds, ids, 1);
            if (!ids.empty())
            {
                target->SetHasMatches(true);
                leaf->SetHasMatches(true);
            }
        }
        Step();
    }
    for (int i = 0; i < old.GetChildCount(); ++i)
    {
        deprecated::NPop& sub = old.GetChild(i);
        if (NPopulation* converted = FindConvertedMatchSet(&sub))
        {
            AddPairs(sub, converted, table);
            continue;
        }
        ShowMessage(nullptr, NMessageKind::Error, NStr("Convert Pairs"),
                    NString(NStr("Error while converting pairs of project '"),
                            m_project.GetName(), NStr("'")),
                    NString(NStr("'"), old.GetName(), NStr(" 'pairs can not be converted.")), -1);
    }
    // The links between the levels: a sub-set's master is matched with the master above it.
    // Sub-sets that were not converted or have no master are passed over.
    for (int i = 0; i < old.GetChildCount(); ++i)
    {
        deprecated::NPop& sub = old.GetChild(i);
        if (FindConvertedMatchSet(&sub) == nullptr || sub.GetMaster() == nullptr)
            continue;
        NPopulationLeaf* leaf = FindConverted(sub.GetMaster());
        if (leaf == nullptr)
            continue;
        Gel* o = leaf->GetOpenGel();
        const GelID run = OwnRun(*sub.GetMaster());
        if (PairsFileExists(masterRun, run) && ReadPairsFile(run, masterRun, ids, masterIds) &&
            o != m && m != nullptr && o != nullptr)
        {
            if (table != nullptr)
                table->AddMatchesByIds(target, m, o, masterIds, ids, 1);
            if (!ids.empty())
                target->SetHasMatches(true);
            Step();
        }
    }
}

// Copies an old class and its sub-classes, keeping only leaves that belong to root. parentClass
// must point to a current NClass. count grows by the leaves added here and below: two of its own
// and three in sub-classes add 5.
void From9ToCurrent::ConvertClass(const deprecated::NClass& old, NPopulation* root,
                                  void* parentClass, int& count)
{
    auto* parent = static_cast<NClass*>(parentClass);
    NClass* cls = parent->CreateChild(old.GetName(), old.GetComment(), Tree<NClass>::kLast, false);
    if (cls == nullptr)
        return;
    int own = 0;
    for (int i = 0; i < old.GetChildCount(); ++i)
        ConvertClass(old.GetChild(i), root, cls, own);
    for (int i = 0; i < old.GetGelCount(); ++i)
    {
        deprecated::NPop::PopGel& entry = old.GetGel(i).GetGel();
        NPopulationLeaf* leaf = FindConverted(&entry);
        if (leaf == nullptr || RootOf(leaf) != root)
            continue;
        (void)cls->AddGel(leaf, Tree<NClass>::kLast);
        ++own;
    }
    // The old classes span the whole project, while the new ones belong to one match set. A class
    // with no leaf of this match set, in itself or below, is therefore deleted again.
    if (own == 0)
    {
        cls->Delete();
        return;
    }
    count += own;
}

// Converts the top-level match sets one by one, each with its pairs and classes, then gathers the
// unused copies. False when one of them failed; with no old match sets the result is true,
// although the box is still shown.
bool From9ToCurrent::ConvertMatchSets(deprecated::NPop& root, deprecated::NClass& classes)
{
    bool result = true;
    int converted = 0;
    const int total = root.GetChildCount();
    for (int i = 0; i < total; ++i)
    {
        deprecated::NPop& old = root.GetChild(i);
        // Match-set names become folder names: one component each.
        NPopulation* created = m_project.GetContainer().CreateMatchSet(
            FolderNameOf(old.GetName()), NPopulation::kNode, true, old.GetComment(), false,
            Tree<NPopulation>::kLast);
        const bool done = created != nullptr && ConvertMatchSet(old, created);
        // After the first failure later match sets are still created and filled, but get no pairs,
        // classes or file and are not counted. If the second of three fails, the box says "1/3
        // matchSets were converted."
        const bool before = result;
        result = result && done;
        if (!(before && done))
            continue;
        ++converted;
        // Written once, after its pairs and classes; a match set never written loads with
        // empty pair tables.
        PopulationLoader loader;
        BasePairTable* table = nullptr;
        if (loader.Load(created, PopulationLoader::kLandmarks | PopulationLoader::kReleaseMatches |
                                     PopulationLoader::kMatches))
            if (MatchSetTables* tables = MatchSetTables::Of(created->GetRootData()->GetMatchSet()))
                table = &tables->GetTable();
        AddPairs(old, created, table);
        int count = 0;
        for (int c = 0; c < classes.GetChildCount(); ++c)
            ConvertClass(classes.GetChild(c), created, &created->GetRootData()->GetClassRoot(),
                         count);
        (void)created->WriteFile();
    }
    NString remembered;
    // Has to wait until all match sets are filled, or runs still to be placed would look unused.
    if (GatherUnmatched(true))
        remembered = NStr(" A matchSets with non matched images was added to project");
    if (converted != total || converted == 0)
    {
        std::string text = std::to_string(converted);
        if (total > 0)
            text += "/" + std::to_string(total);
        text += " matchSets were converted.";
        ShowMessage(nullptr, NMessageKind::Error, NStr("Convert matchSet"),
                    NString(NStr(text.c_str()), remembered), NStr(""), -1);
    }
    return result;
}

// Converts a second-generation project. The runs come from the raw folders, the DIGE groups and
// the masters of the match sets, and one file may be listed several times; CopyRuns makes a single
// copy of it. False leaves newPath empty and takes back the folders created on the way.
bool From9ToCurrent::Run(const NBaseString& title, Project_V2& old, const NFilePath& oldFile,
                         const NFilePath& destination, NFilePath& newPath)
{
    newPath = NFilePath();
    std::vector<const deprecated::NGelData*> data;
    CollectFolderRuns(old.GetRawGels().GetRoot(), data);
    const deprecated::NDigeManager& dige = old.GetRawGels().GetDigeManager();
    for (int d = 0; d < dige.GetDigeCount(); ++d)
        for (int g = 0; g < dige.GetDige(d).GetGelCount(); ++g)
            data.push_back(&dige.GetDige(d).GetGel(g));
    CollectMasters(old.GetMatchSetRoot(), data);
    std::vector<GelID> runs;
    std::vector<NFilePath> runPaths;
    for (const deprecated::NGelData* run : data)
    {
        if (run->GetCurrentPath().IsEmpty())
            continue;
        runs.push_back(CurrentRun(*run));
        runPaths.push_back(run->GetCurrentPath());
    }
    std::unique_ptr<NProject> project =
        CreateConvertedProject(old.GetName(), title, old.GetComment(), destination,
                               KeptFolders(oldFile, runPaths));
    if (!project)
        return false;
    const fs::path created = FolderToCreate(*project);
    bool saved = false;
    {
        NewFilesSync written;
        ShowProgress progress = ConversionProgress(4 * int(runs.size()));
        From9ToCurrent converter(title, *project, &progress);
        if (project->CreateFolders(project->GetImportFileManager() != nullptr))
        {
            std::vector<NFilePath> failed;
            // The copies are opened at once here, so the MS-Runs stay open from the copying until
            // the converter ends.
            converter.CopyRuns(runs, true, &failed);
            ShowUnreadableRuns(failed);
            const bool converted =
                converter.ConvertMatchSets(old.GetMatchSetRoot(), old.GetClassRoot());
            // A copied run that no match set could take fails the conversion; a failed one has
            // told its counts already.
            if (converted)
                ShowUnreadableRuns(converter.GetLostRuns());
            // Nothing is converted when no match set was made, or when none of the MS-Runs
            // the old project lists came over: the boxes above have told why.
            const bool something =
                project->GetContainer().GetCount() > 0 && (runs.empty() || HoldsRuns(*project));
            // The cheap tests come first and saving last, so nothing is saved when a match set
            // failed, nothing came over or a copied run was lost.
            saved = converted && something && converter.GetLostRuns().empty() &&
                    SaveConverted(*project, written, newPath);
        }
        // Outside the test for the folders, so it also runs when they could not be created; the
        // list is empty then and nothing happens.
        if (!saved)
            converter.UnlistCopies();
    }
    // The inner block has ended here, so the files are no longer held by the converter when they
    // are deleted.
    if (!saved && !created.empty())
        (void)RemoveTree(created);
    return saved;
}

} // namespace ProjectConvertor

bool ConvertProjectV2(const NBaseString& title, const NFilePath& path,
                      const NFilePath& destination, NFilePath& newPath,
                      const FilePathConvert* mapper)
{
    // A named object, like records below: both last until the function returns and so cover
    // reading and converting alike, where an unnamed temporary would end with its own statement.
    const MSImageFile::RowIndexPause noIndexing;
    // Each MS-Run's identifier record is read once, however often the run is registered,
    // verified and opened.
    const MSRunRecordCache records;
    // Must outlive Run, which keeps addresses of entries and match sets of the old project.
    Workspace_V2 workspace;
    Project_V2& project = workspace.AddProject(std::make_unique<Project_V2>(&workspace));
    project.SetPathMapper(mapper);
    if (!project.ReadFile(path))
    {
        ShowUnreadableProject(title, path);
        return false;
    }
    return ProjectConvertor::From9ToCurrent::Run(title, project, path, destination, newPath);
}
