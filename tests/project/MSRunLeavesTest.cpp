/*
 * Covers MS-Runs as leaves of a match set, using real image files and projects in temporary
 * folders. The tests follow a leaf from adding an image through opening, peaks and saving to data
 * files that a second process loads and writes again. Others copy a leaf to another match set,
 * copy images into a project under a progress scope, and add images from outside, including
 * repeated and conflicting names. Results are checked both on the objects and in the files, and
 * recorded messages show whether the user was asked anything.
 */
#include "MSRunFixtures.h"
#include "ManualClock.h"
#include "MessageRecorder.h"
#include "ProgressRecorder.h"
#include "RunXmllint.h"
#include "base/NFilePathArray.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "project/MatchSetFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Runs the driver as a separate process, so nothing held in this process's memory can help it; the
// result is its exit code.
int RunDriverWithRuns(const std::string& projectFolder, const std::string& file)
{
    return Spawn({SPX_MATCHSET_DRIVER, projectFolder, file, "--runs"});
}

/// The data file's text without the content of its slot 10, which each save stamps anew.
std::string WithoutStamp(const std::string& path)
{
    // Cuts from the opening tag of slot 10 up to its closing tag, which stays in the text. Without
    // such a slot the text is returned whole, so a lost slot still shows up as a difference.
    const std::string text = TempFolder::ReadBytes(path);
    const std::size_t from = text.find("<Tag Type=\"10\">");
    const std::size_t to = text.find("</Tag>", from);
    if (from == std::string::npos || to == std::string::npos)
        return text;
    return text.substr(0, from) + text.substr(to);
}

std::vector<std::string> DataFiles(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".gda")
            out.push_back(entry.path().string());
    // Directory iteration has no specified order; sorting makes the result, and the first element
    // picked from it, repeatable.
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

TEST(MSRunLeaves, RunsOfRealImagesRoundTripInASecondProcess)
{
    TestCommandHost commands;
    MessageRecorder messages;
    ProjectInFolder p;
    NPopulation* root = p.AddRoot("A");
    root->GetRootData()->detectionType = NPopulation::kHierarchical;
    NPopulation* sub = root->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                         Tree<NPopulation>::kLast);
    NPopulation* dige = root->CreateChild(NStr("D"), NPopulation::kDige, NStr(""), false,
                                          Tree<NPopulation>::kLast);
    NPopulationLeaf* a = NPopulation::AddMSRun(sub, AddImage(p, "a", 1), Tree<NPopulation>::kLast, true);
    NPopulationLeaf* b = NPopulation::AddMSRun(sub, AddImage(p, "b", 2), Tree<NPopulation>::kLast, true);
    NPopulationLeaf* c = NPopulation::AddMSRun(dige, AddImage(p, "c", 3), Tree<NPopulation>::kLast, true);
    NPopulationLeaf* d = NPopulation::AddMSRun(dige, AddImage(p, "d", 4), Tree<NPopulation>::kLast, true);
    // Collects the messages shown so far, so that a failed addition reports its reason and not
    // just a null pointer.
    std::string told;
    for (const auto& m : messages.Messages())
        told += m.title + ": " + m.text + " / " + m.detail + "\n";
    ASSERT_TRUE(a && b && c && d) << told;
    // The data file's place mirrors the tree: match set A, child S, then the image's name with the
    // extension gda.
    EXPECT_EQ(Str(a->GetDataID().GetPath().GetString()), p.MatchSetFolder() + "/A/S/a.gda");
    GelID fusionImage;
    GelID fusionData;
    GlobalID id;
    id.Generate();
    NFilePath fusionPath;
    sub->GetFusionImagePath(fusionPath);
    // Image and data of the fusion get separate identifiers but share one path apart from the
    // extension. No data file is created for the fusion here, which is why four files are expected
    // further down and not five.
    fusionImage.Bind(id, fusionPath, 1);
    id.Generate();
    fusionPath.SetExtension(NStr("gda"));
    fusionData.Bind(id, fusionPath, 1);
    NPopulation::SetFusionSimple(sub, new NPopulationLeaf(fusionData, fusionImage, p.project.get()),
                                 {a, b});
    NClass* group = root->GetRootData()->GetClassRoot().CreateChild(NStr("G"), NStr(""),
                                                                    Tree<NClass>::kLast, true);
    // The class takes leaves from both children, so the file also has to carry references across
    // the tree.
    NClass* cls = group->CreateChild(NStr("C"), NStr(""), Tree<NClass>::kLast, false);
    (void)cls->AddGel(a, Tree<NClass>::kLast);
    (void)cls->AddGel(c, Tree<NClass>::kLast);
    (void)cls->AddGel(d, Tree<NClass>::kLast);
    ASSERT_TRUE(root->WriteFile());
    // Holds a reference to each opened run until all four are filled and saved.
    std::vector<Ptr<Gel>> runs(4);
    int i = 0;
    for (NPopulationLeaf* leaf : {a, b, c, d})
    {
        // The index advances here, so i is already 1 for the first leaf when the intensities are
        // computed: its isotopes get 101, 102 and 103, those of the fourth leaf 104, 105 and 106.
        // No two runs thus have the same set of peaks.
        ASSERT_TRUE(NPopulationLeaf::OpenGel(*leaf, runs[std::size_t(i++)]));
        EXPECT_EQ(leaf->GetOpenGel()->GetLeaf(), leaf);
        // Peaks of their own in each match set's MS-Run: a charge of three isotopes and one more.
        NDynamicArray<BaseSpot*> spots;
        for (int k = 0; k < 3; ++k)
            spots.Add(MakeIsotope(5 + 4 * k, 8, 1, 100.0f + float(k + i)));
        auto* charge = new Charge();
        charge->SetCharge(2);
        // The charge goes into the array only after this loop, so indices 0 to 2 are still the
        // isotopes. They are handed over both as children of the charge and as entries of the
        // array.
        for (int k = 0; k < 3; ++k)
            charge->AddChild(spots[k]);
        spots.Add(charge);
        spots.Add(MakeIsotope(20, 12, 2, 55.0f));
        ASSERT_TRUE(leaf->GetOpenGel()->AddSpots(nullptr, spots, true, true));
        ASSERT_TRUE(NPopulationLeaf::SaveMSRun(*leaf));
    }
    // Releases this process's references to the runs before the second process works on their
    // files.
    runs.clear();

    const std::string file = p.MatchSetFolder() + "/A/A.mda";
    const std::string snapshot = p.temp / "snapshot";
    // The driver saves over the files in place, so the state to compare with must be copied
    // beforehand.
    std::filesystem::copy(p.MatchSetFolder(), snapshot, std::filesystem::copy_options::recursive);
    ASSERT_EQ(RunDriverWithRuns(p.Folder(), file), 0);
    // The match set file carries no changing stamp and must be identical byte for byte.
    EXPECT_EQ(TempFolder::ReadBytes(file), TempFolder::ReadBytes(snapshot + "/A/A.mda"));
    const std::vector<std::string> files = DataFiles(p.MatchSetFolder());
    ASSERT_EQ(files.size(), 4u);
    for (const std::string& path : files)
    {
        // Swaps the match set folder at the front of the path for the snapshot folder, leading to
        // the same file before the driver ran.
        const std::string before = snapshot + path.substr(p.MatchSetFolder().size());
        EXPECT_NE(TempFolder::ReadBytes(path), "") << path;
        EXPECT_EQ(WithoutStamp(path), WithoutStamp(before)) << path;
        EXPECT_EQ(RunXmllint(path), 0) << path;
    }
    // A second XML reader checks the layout independently of the program's own. Slots 10, 5 and 11
    // must be present along with either 1 and 26, or 18.
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "r = E.parse(sys.argv[1]).getroot()\n"
        "assert r.tag == 'File'\n"
        "assert r.find('Image/Path') is not None and r.find('Image/Type').text == '1'\n"
        "slots = [t.get('Type') for t in r.findall('Tags/Tag')]\n"
        "assert all(s in slots for s in ['10', '5', '11', '1', '26']) or "
        "all(s in slots for s in ['10', '5', '11', '18']), slots\n";
    EXPECT_EQ(RunPythonCheck(p.temp, script, files[0]), 0);
}

TEST(MSRunLeaves, CopyWithoutPeaksKeepsTheParametersOnly)
{
    TestCommandHost commands;
    MessageRecorder messages;
    ProjectInFolder p;
    NPopulation* root = p.AddRoot("A");
    NPopulation* other = p.AddRoot("B");
    NPopulationLeaf* source = NPopulation::AddMSRun(root, AddImage(p, "a", 1), Tree<NPopulation>::kLast, true);
    ASSERT_NE(source, nullptr);
    Ptr<Gel> run;
    ASSERT_TRUE(NPopulationLeaf::OpenGel(*source, run));
    NDynamicArray<BaseSpot*> spots;
    spots.Add(MakeIsotope(5, 8, 1, 100.0f));
    // The peaks are added to the opened source and not saved, so at the moment of copying the run
    // has content the copy must leave out.
    ASSERT_TRUE(run->AddSpots(nullptr, spots, true, true));
    NPopulationLeaf* copy = NPopulation::CopyLeafInto(other, *source, source->GetImageID().GetPath(),
                                                      true, Tree<NPopulation>::kLast);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Str(copy->GetDataID().GetPath().GetString()), p.MatchSetFolder() + "/B/a.gda");
    // The copy has a data identifier of its own but shares the image's entry: two MS-Runs on one
    // image.
    EXPECT_FALSE(copy->GetDataID().GetIdentifier() == source->GetDataID().GetIdentifier());
    EXPECT_EQ(copy->GetImageID().GetEntry(), source->GetImageID().GetEntry());
    TagParts tags;
    NFilePath image;
    GlobalID id;
    std::int32_t kind = 0;
    ASSERT_TRUE(ReadMSRunDataFile(copy->GetDataID().GetPath(), tags, image, id, kind));
    for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
    {
        // Only these six slots may appear in the copy's file; a value in another one would mean
        // that more than the parameters was carried over.
        const bool allowed = slot == 10 || slot == 20 || slot == 21 || slot == 22 || slot == 5 ||
                             slot == 26;
        EXPECT_TRUE(allowed || tags.Get(slot) == nullptr) << slot;
    }
    EXPECT_NE(tags.Get(10), nullptr);
    // The copy opens as an MS-Run of its own, without the source's peaks.
    Ptr<Gel> copied;
    ASSERT_TRUE(NPopulationLeaf::OpenGel(*copy, copied));
    // Were both leaves to open the same object, edits in one match set would show up in the other.
    EXPECT_NE(copied.Get(), run.Get());
    EXPECT_EQ(copied->GetSpotsManager()->GetCount(), 0);
}

namespace
{
/// A saved MS-Run on a new MS image file of the given width at path, outside any project.
GelID SavedMSRunAt(const std::string& path, int width, std::uint32_t seed)
{
    // The tests pass subfolders of the temporary folder that need not exist yet.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // EXPECT is used because the ASSERT macros cannot be used in a function that returns a value.
    // Width and seed let a caller create a different image under the same file name.
    EXPECT_TRUE(msimage_test::WriteImage(path, msimage_test::RandomImage(width, 10, seed, false)));
    Ptr<Gel> gel;
    CreateGelForNewFile(PathOf(path), gel);
    EXPECT_TRUE(gel->EnsureImage());
    EXPECT_TRUE(gel->Save(Gel::kDefaultParts));
    return gel->GetId();
}
} // namespace

// Copying MS-Run files into a project steps a progress scope: its own, titled by the caller and
// saying "Creating images. Please wait...", or the caller's.
TEST(MSRunLeaves, CopyingImagesInStepsAProgress)
{
    TestCommandHost commands;
    MessageRecorder messages;
    ProjectInFolder p;
    (void)p.AddRoot("A");
    NFilePathArray sources;
    for (const char* name : {"a", "b"})
    {
        const std::string path = p.temp / ("elsewhere/" + std::string(name) + ".ims");
        (void)SavedMSRunAt(path, 10, 7);
        (void)sources.Add(PathOf(path));
    }
    const std::string creating = "Creating images. Please wait...";
    // The second round copies the same two files into a project that already has them from the
    // first, and must again report two made.
    for (const bool callers : {false, true})
    {
        SCOPED_TRACE(callers ? "the caller's scope" : "its own scope");
        RunningClock clock; // every delayed start is due
        RangeRecorder shown;
        // Optional, so that no outer scope exists at all in the first round. It is declared after
        // the recorder and therefore ends before it.
        std::optional<ShowProgress> outer;
        if (callers)
            outer.emplace(NStr("Drag and Drop"), NStr("Performing action. Please wait..."), 2,
                          false, 0.1, true, false, -1, ShowProgress::kStatusBar);
        NFilePathArray copied;
        NFilePathArray made;
        ASSERT_TRUE(p.project->CopyImagesIn(NStr("Drop MS-Runs"), sources, copied, made, false,
                                            callers ? &*outer : nullptr));
        EXPECT_EQ(made.GetCount(), 2);
        // The text "Creating images" is shown only by a scope the copy opens itself, so finding it
        // tells which scope was used.
        const bool own = std::find(shown.messages.begin(), shown.messages.end(), creating) !=
                         shown.messages.end();
        EXPECT_EQ(own, !callers);
        // The caller's scope has a range of 2, one step for each source, and must stand at its end
        // afterwards. In the other round the recorder has to show the passed title, the range 0 to
        // 2 and a last step of 2.
        if (callers)
            EXPECT_EQ(outer->GetCurrentStep(), 2);
        else
        {
            EXPECT_NE(std::find(shown.titles.begin(), shown.titles.end(), "Drop MS-Runs"),
                      shown.titles.end());
            EXPECT_NE(std::find(shown.ranges.begin(), shown.ranges.end(), std::make_pair(0, 2)),
                      shown.ranges.end());
            ASSERT_FALSE(shown.steps.empty());
            EXPECT_EQ(shown.steps.back(), 2);
        }
    }
}

TEST(MSRunLeaves, AnImageOutsideTheProjectIsCopiedIn)
{
    TestCommandHost commands;
    MessageRecorder messages;
    ProjectInFolder p;
    NPopulation* root = p.AddRoot("A");
    const std::string path = p.temp / "elsewhere/x.ims";
    const GelID image = SavedMSRunAt(path, 10, 5);
    // Kept to show that the outside file is copied and not changed.
    const std::string original = TempFolder::ReadBytes(path);
    NPopulationLeaf* leaf = NPopulation::AddMSRun(root, image, Tree<NPopulation>::kLast, true);
    std::string told;
    for (const auto& m : messages.Messages())
        told += m.title + ": " + m.text + " / " + m.detail + "\n";
    ASSERT_NE(leaf, nullptr) << told;
    EXPECT_EQ(Str(leaf->GetImageID().GetPath().GetString()), p.RawImages() + "/x.ims");
    EXPECT_TRUE(std::filesystem::exists(p.MatchSetFolder() + "/A/x.gda"));
    EXPECT_EQ(TempFolder::ReadBytes(path), original);

    // The same image again: the copy in use continues its history, so nothing is asked; the
    // new copy gets a name of its own.
    const std::string question = "Do you want to insert renamed copies of the image files?";
    // Searches all messages recorded so far. Once the question has been asked the answer stays
    // true, so the check that it was not asked has to come before the conflict is provoked.
    const auto asked = [&] {
        for (const auto& m : messages.Messages())
            if (m.text == question)
                return true;
        return false;
    };
    NPopulationLeaf* again = NPopulation::AddMSRun(root, image, Tree<NPopulation>::kLast, true);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Str(again->GetImageID().GetPath().GetString()), p.RawImages() + "/Copy (1) of x.ims");
    EXPECT_FALSE(asked());
    NFilePathArray reusable;
    NFilePathArray sources;
    (void)sources.Add(PathOf(path));
    // Two copies of the image are in the project by now, x.ims and "Copy (1) of x.ims", yet one
    // source yields one reusable file, the one under the original name.
    ASSERT_TRUE(p.project->FindExistingImages(NStr("Add"), sources, true, reusable));
    ASSERT_EQ(reusable.GetCount(), 1);
    EXPECT_EQ(Str(reusable[0]->GetString()), p.RawImages() + "/x.ims");

    // Another MS-Run of the same name is a conflict: asked first, and Cancel adds nothing.
    const GelID other = SavedMSRunAt(p.temp / "other/x.ims", 12, 9);
    messages.Answer(NTaskDialogPresenter::kFirstButton + 1);
    EXPECT_EQ(NPopulation::AddMSRun(root, other, Tree<NPopulation>::kLast, true), nullptr);
    EXPECT_TRUE(asked());
    // Cancelling must not leave a copied image behind; "Copy (2)" is the name the next free copy
    // would get.
    EXPECT_FALSE(std::filesystem::exists(p.RawImages() + "/Copy (2) of x.ims"));
    // The same addition with the first button succeeds, and takes number 2 because "Copy (1)" is
    // in use.
    messages.Answer(NTaskDialogPresenter::kFirstButton);
    NPopulationLeaf* renamed = NPopulation::AddMSRun(root, other, Tree<NPopulation>::kLast, true);
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(Str(renamed->GetImageID().GetPath().GetString()),
              p.RawImages() + "/Copy (2) of x.ims");
}
