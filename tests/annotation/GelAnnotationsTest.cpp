#include "GelWorld.h"
#include "MSImageReference.h"
#include "NoticeRecorder.h"
#include "ShellRun.h"
#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/PrecursorAnnotationMaker.h"
#include "msrun/FileIDManager.h"
#include "msrun/GelAnnotationText.h"
#include "msrun/GelIdentifiers.h"
#include "msrun/GelInfo.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "msrun/MSRunDataFile.h"
#include "msrun/TagParts.h"
#include "msrun/TagStore.h"
#include "prefs/CategoryData.h"
#include "prefs/SharedCategoryData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace msimage_test;

namespace
{

std::string S(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

std::vector<std::string> Store(const std::string& path)
{
    TagParts parts;
    EXPECT_TRUE(ReadTagParts(parts, PathOf(path)));
    std::vector<std::string> out;
    for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
        out.push_back(parts.Get(slot) != nullptr ? parts.Get(slot) : "(none)");
    return out;
}

void SetStoredPart(const std::string& path, int slot, const char* text)
{
    TagParts parts;
    ASSERT_TRUE(ReadTagParts(parts, PathOf(path)));
    auto copy = std::make_unique<char[]>(std::strlen(text) + 1);
    std::strcpy(copy.get(), text);
    parts.Set(slot, copy.release());
    ASSERT_TRUE(WriteTagParts(parts, PathOf(path)));
}

/// Per annotation its rectangle and labels in order.
std::string Labels(Gel& gel)
{
    std::string out;
    const AnnotationContainer& container = gel.GetAnnotationManager()->GetContainer();
    for (int i = 0; i < container.GetCount(); ++i)
    {
        const Annotation& a = *container[i];
        const QRect r = a.GetRect();
        out += "A(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")";
        for (int k = 0; k < a.GetLabelCount(); ++k)
            out += " " + S(a.GetLabel(k)->GetCategory().GetName()) + "=" +
                   S(a.GetLabel(k)->GetValueText());
        out += "\n";
    }
    return out;
}

/// The annotation model installed over the built-in categories; a scratch folder.
class GelAnnotations : public ::testing::Test
{
protected:
    GelAnnotations()
    {
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
    }
    ~GelAnnotations() override
    {
        GelAnnotationText::SetImportedFilesFolder(nullptr);
        DestroyCategoryRegistry();
    }

    /// A saved MS-Run of a real image at path with a comment, an identification result and a
    /// landmark.
    GelID MakeAnnotatedRun(const std::string& path)
    {
        EXPECT_TRUE(WriteImage(path, RandomImage(60, 40, 11, false)));
        Ptr<Gel> gel;
        CreateGelForNewFile(PathOf(path), gel);
        EXPECT_TRUE(gel->EnsureImage());
        gel->SetSelectionBox(QRect(2, 3, 10, 12));
        AnnotationManager& manager = *gel->GetAnnotationManager();
        (void)Annotation::CreateAt(manager, QRect(5, 6, 5, 6), nullptr)
            ->SetLabel(NStr("Comment"), NStr("note"));
        Annotation* both = Annotation::CreateAt(manager, QRect(10, 12, 10, 12), nullptr);
        (void)both->SetLabel(NStr("MS/MS"), NStr("3"));
        (void)both->SetLabel(NStr("Comment"), NStr("on a result"));
        (void)Annotation::CreateAt(manager, QRect(20, 20, 20, 20), nullptr)
            ->SetLabel(NStr("Landmark"), NStr("1"));
        EXPECT_TRUE(gel->AreAnnotationsModified());
        EXPECT_TRUE(gel->Save(Gel::kDefaultParts));
        EXPECT_FALSE(gel->AreAnnotationsModified());
        return gel->GetId();
    }

    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;
};
} // namespace

TEST_F(GelAnnotations, AnImageFileKeepsTheResultsOrEveryCategoryInsideTheImportedFolder)
{
    enum class Folder
    {
        None,
        Imported,
        EarlierImported,
    };
    struct Case
    {
        const char* name;
        Folder folder;
        std::string labels;
    };
    const std::string every = "A(5,6) Comment=note\nA(10,12) MS/MS=3 Comment=on a result\n";
    const Case cases[] = {
        {"Elsewhere", Folder::None, "A(10,12) MS/MS=3\n"},
        {"Imported", Folder::Imported, every},
        {"EarlierImported", Folder::EarlierImported, every},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const NFilePath imported = PathOf(folder.Path());
        const NFilePath other = PathOf("/nonexistent/Imported Files");
        if (c.folder == Folder::None)
            GelAnnotationText::SetImportedFilesFolder(&other);
        else if (c.folder == Folder::Imported)
            GelAnnotationText::SetImportedFilesFolder(&imported, &other);
        else
            GelAnnotationText::SetImportedFilesFolder(&other, &imported);
        const std::string path = folder / ("run" + std::to_string(++n) + ".ims");
        const GelID id = MakeAnnotatedRun(path);
        std::vector<std::string> first = Store(path);
        EXPECT_EQ(first[Gel::kAnnotationsSlot].find("Landmark"), std::string::npos);

        Ptr<Gel> gel;
        ASSERT_TRUE(OpenGel(id, gel)) << notices.Describe();
        EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
        EXPECT_EQ(Labels(*gel), c.labels);
        EXPECT_FALSE(gel->IsModified());
        ASSERT_TRUE(gel->Save(Gel::kAllParts));
        std::vector<std::string> second = Store(path);
        first[kIdentifiersSlot] = second[kIdentifiersSlot] = "";
        EXPECT_EQ(second, first);
    }
}

TEST_F(GelAnnotations, ADamagedTextIsToldAndWrittenBackUntilTheAnnotationsChange)
{
    const std::string path = folder / "run.ims";
    const GelID id = MakeAnnotatedRun(path);
    const char* damaged = "<?xml version=\"1.0\"?><Annotation_Manager><Categories>";
    SetStoredPart(path, Gel::kAnnotationsSlot, damaged);

    Ptr<Gel> gel;
    ASSERT_TRUE(OpenGel(id, gel));
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].title, "Open MS-Run");
    EXPECT_NE(notices.notices[0].detail.find("  - image annotations\n"), std::string::npos)
        << notices.Describe();
    ASSERT_TRUE(gel->Save(Gel::kAllParts));
    EXPECT_EQ(Store(path)[Gel::kAnnotationsSlot], damaged);

    // A change of the annotations writes them instead.
    (void)Annotation::CreateAt(*gel->GetAnnotationManager(), QRect(1, 1, 1, 1), nullptr)
        ->SetLabel(NStr("MS/MS"), NStr("9"));
    ASSERT_TRUE(gel->Save(Gel::kAllParts));
    EXPECT_NE(Store(path)[Gel::kAnnotationsSlot].find("Value=\"9\""), std::string::npos);
}

TEST_F(GelAnnotations, AMatchSetRunTakesTheImageResultsAndItsOwnCategories)
{
    const std::string imagePath = folder / "run.ims";
    const std::string dataPath = folder / "run.gda";
    const GelID imageId = MakeAnnotatedRun(imagePath);
    GelID dataId;
    TagParts written;
    {
        Ptr<Gel> gel;
        ASSERT_TRUE(OpenGel(imageId, gel));
        (void)Annotation::CreateAt(*gel->GetAnnotationManager(), QRect(30, 31, 30, 31), nullptr)
            ->SetLabel(NStr("Comment"), NStr("in the set"));
        GlobalID identifier;
        identifier.Generate();
        GetFileIDManager().AddEntry(identifier, PathOf(dataPath), 1, dataId);
        ASSERT_TRUE(gel->WriteMSRunDataParts(written, false, false));
        GelInfo info(gel->GetInfo());
        info.dataVersion = Gel::kDataVersion;
        written.Set(kIdentifiersSlot, [&] {
            const NString text = IdentifiersText(dataId, info, gel->GetHistory());
            auto copy = std::make_unique<char[]>(std::size_t(text.GetLength()) + 1);
            std::memcpy(copy.get(), text.GetText(), std::size_t(text.GetLength()) + 1);
            return copy.release();
        }());
        ASSERT_TRUE(WriteMSRunDataFile(PathOf(dataPath), gel->GetId().GetPath(),
                                       gel->GetId().GetIdentifier(), 1, written));
        gel->ClearModified(Gel::kAllParts);
    }
    const std::string data = written.Get(Gel::kAnnotationsSlot);
    EXPECT_EQ(data.find("MS/MS"), std::string::npos);
    EXPECT_NE(data.find("in the set"), std::string::npos);

    Ptr<Gel> gel;
    ASSERT_TRUE(OpenGel(dataId, gel)) << notices.Describe();
    EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
    ASSERT_NE(gel->GetBase(), nullptr);
    // The image's results first, then the set's own annotations.
    EXPECT_EQ(Labels(*gel), "A(10,12) MS/MS=3\nA(30,31) Comment=in the set\n");

    // A new identification result of the set's MS-Run goes to its image file when it saves.
    (void)Annotation::CreateAt(*gel->GetAnnotationManager(), QRect(40, 30, 40, 30), nullptr)
        ->SetLabel(NStr("MS/MS"), NStr("8"));
    ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
    // The base's category is emptied and refilled from the last value.
    EXPECT_EQ(Labels(*gel->GetBase()), "A(40,30) MS/MS=8\nA(10,12) MS/MS=3\n");
    const std::string image = Store(imagePath)[Gel::kAnnotationsSlot];
    EXPECT_NE(image.find("Value=\"8\""), std::string::npos);
    EXPECT_EQ(image.find("in the set"), std::string::npos);
}

TEST_F(GelAnnotations, PrecursorsInsideTheImageBecomeMSMSAnnotationsOfTheSavedRun)
{
    const std::string path = folder / "import.ims";
    GelID id;
    {
        EXPECT_TRUE(WriteImage(path, RandomImage(60, 40, 5, false)));
        Ptr<Gel> gel;
        CreateGelForNewFile(PathOf(path), gel);
        ASSERT_TRUE(gel->EnsureImage());
        gel->SetSelectionBox(QRect(2, 3, 10, 12));
        // An old result goes: the category is cleared first.
        (void)Annotation::CreateAt(*gel->GetAnnotationManager(), QRect(1, 1, 1, 1), nullptr)
            ->SetLabel(NStr("MS/MS"), NStr("77"));
        ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
        id = gel->GetId();
    }
    std::vector<PrecursorPosition> positions(4);
    const int places[][3] = {{0, 4, 5}, {1, 60, 5}, {2, 59, 39}, {3, -32000, 2}};
    for (std::size_t i = 0; i < positions.size(); ++i)
    {
        positions[i].index = places[i][0];
        positions[i].x = places[i][1];
        positions[i].y = places[i][2];
    }
    PrecursorAnnotationMaker maker;
    maker.CreatePrecursorAnnotations(PathOf(path), positions);

    const std::string stored = Store(path)[Gel::kAnnotationsSlot];
    EXPECT_NE(stored.find("<Annotation X=\"4\" Y=\"5\" Left=\"4\" Top=\"5\" Right=\"4\" "
                          "Bottom=\"5\">\n      <Label Category=\"MS/MS\" Value=\"0\"/>"),
              std::string::npos)
        << stored;
    EXPECT_EQ(stored.find("Value=\"77\""), std::string::npos);
    Ptr<Gel> gel;
    ASSERT_TRUE(OpenGel(id, gel));
    gel.Release();
    ASSERT_TRUE(OpenGel(id, gel));
    EXPECT_EQ(Labels(*gel), "A(4,5) MS/MS=0\nA(59,39) MS/MS=2\n");
}

// Another MS-Run file's annotations replace the run's own, landmarks left out, and leave it
// unmodified; a file that does not read changes nothing.
TEST_F(GelAnnotations, AnotherFilesAnnotationsReplaceTheRunsOwn)
{
    const NFilePath imported = PathOf(folder.Path());
    GelAnnotationText::SetImportedFilesFolder(&imported);
    const std::string sourcePath = folder / "source.ims";
    (void)MakeAnnotatedRun(sourcePath);
    const GelID id = MakeAnnotatedRun(folder / "target.ims");
    Ptr<Gel> gel;
    ASSERT_TRUE(OpenGel(id, gel));
    AnnotationManager& manager = *gel->GetAnnotationManager();
    (void)Annotation::CreateAt(manager, QRect(1, 2, 1, 2), nullptr)
        ->SetLabel(NStr("Comment"), NStr("own"));

    EXPECT_FALSE(gel->ReadAnnotationsFromFile(PathOf(folder / "absent.ims")));
    EXPECT_NE(Labels(*gel).find("Comment=own"), std::string::npos);

    ASSERT_TRUE(gel->ReadAnnotationsFromFile(PathOf(sourcePath)));
    EXPECT_EQ(Labels(*gel), "A(5,6) Comment=note\nA(10,12) MS/MS=3 Comment=on a result\n");
    EXPECT_FALSE(gel->AreAnnotationsModified());
}

// Emptying "MS/MS" takes its labels and the annotations left without any; the other
// categories stay.
TEST_F(GelAnnotations, RemovingTheMSMSAnnotationsKeepsTheOtherCategories)
{
    const NFilePath imported = PathOf(folder.Path());
    GelAnnotationText::SetImportedFilesFolder(&imported);
    const GelID id = MakeAnnotatedRun(folder / "run.ims");
    Ptr<Gel> gel;
    ASSERT_TRUE(OpenGel(id, gel));
    AnnotationManager& manager = *gel->GetAnnotationManager();
    (void)Annotation::CreateAt(manager, QRect(7, 8, 7, 8), nullptr)
        ->SetLabel(NStr("MS/MS"), NStr("4"));
    gel->RemoveMSMSAnnotations();
    EXPECT_EQ(Labels(*gel), "A(5,6) Comment=note\nA(10,12) Comment=on a result\n");
    gel->RemoveMSMSAnnotations(); // nothing left to remove
    EXPECT_EQ(Labels(*gel), "A(5,6) Comment=note\nA(10,12) Comment=on a result\n");
}

// An in-place crop moves the annotations meeting the region to its origin (a row by its top,
// its absent columns kept absent) and deletes the others; a crop into a new MS-Run copies them
// there as single points, and its file keeps every category inside the imported-files folder,
// the identification results elsewhere. A match-set run of the cropped file, which takes the
// file's results, gets each annotation of the region once.
TEST_F(GelAnnotations, CropsTakeTheAnnotationsOfTheRegion)
{
    const NFilePath imported = PathOf(folder / "imported");
    ASSERT_TRUE(std::filesystem::create_directory(folder / "imported"));
    GelAnnotationText::SetImportedFilesFolder(&imported);
    const QRect region(4, 5, 30, 25);
    const auto annotate = [](Gel& gel)
    {
        AnnotationManager& manager = *gel.GetAnnotationManager();
        (void)Annotation::CreateAt(manager, QRect(8, 9, 40, 30), nullptr)
            ->SetLabel(NStr("Comment"), NStr("overlaps"));
        (void)Annotation::CreateAt(manager, QRect(50, 35, 50, 35), nullptr)
            ->SetLabel(NStr("Comment"), NStr("outside"));
        (void)Annotation::CreateAt(manager, QRect(Annotation::kNoPosition, 8,
                                                  Annotation::kNoPosition, 8),
                                   nullptr)
            ->SetLabel(NStr("Comment"), NStr("row"));
        (void)Annotation::CreateAt(manager, QRect(Annotation::kNoPosition, 30,
                                                  Annotation::kNoPosition, 30),
                                   nullptr)
            ->SetLabel(NStr("Comment"), NStr("row below"));
    };
    const std::string kept = "A(1,1) Comment=note\nA(6,7) MS/MS=3 Comment=on a result\n"
                             "A(4,4) Comment=overlaps\nA(-32000,3) Comment=row\n";
    {
        const GelID id = MakeAnnotatedRun(folder / "imported/inplace.ims");
        Ptr<Gel> gel;
        ASSERT_TRUE(OpenGel(id, gel));
        annotate(*gel);
        Ptr<Gel> out;
        ASSERT_TRUE(gel->CropTo(region, gel->GetId().GetPath(), out)) << notices.Describe();
        EXPECT_EQ(Labels(*gel), kept);
        const QRect overlapping = gel->GetAnnotationManager()->GetContainer()[2]->GetRect();
        EXPECT_EQ(overlapping, QRect(4, 4, 36, 25));
    }
    // A copy takes the labels from the last to the first.
    const std::string copied = "A(1,1) Comment=note\nA(6,7) Comment=on a result MS/MS=3\n"
                               "A(4,4) Comment=overlaps\nA(-32000,3) Comment=row\n";
    struct Case
    {
        const char* path;
        std::string stored;
    };
    const Case cases[] = {
        {"imported/copy.ims", copied},
        {"copy.ims", "A(6,7) MS/MS=3\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const GelID id =
            MakeAnnotatedRun(folder / ("imported/source" + std::to_string(&c - cases) + ".ims"));
        Ptr<Gel> gel;
        ASSERT_TRUE(OpenGel(id, gel));
        annotate(*gel);
        Ptr<Gel> out;
        ASSERT_TRUE(gel->CropTo(region, PathOf(folder / c.path), out)) << notices.Describe();
        EXPECT_EQ(Labels(*out), copied);
        EXPECT_EQ(out->GetAnnotationManager()->GetContainer()[2]->GetRect(), QRect(4, 4, 4, 4));
        EXPECT_EQ(out->GetAnnotationManager()->GetContainer()[3]->GetRect(),
                  QRect(Annotation::kNoPosition, 3, Annotation::kNoPosition, 3));
        const GelID copyId = out->GetId();
        out.Release();
        ASSERT_TRUE(OpenGel(copyId, out));
        EXPECT_EQ(Labels(*out), c.stored);

        // The match-set run of the copy: its peaks and annotations come from the source.
        std::string dataPath = folder / c.path;
        dataPath.replace(dataPath.size() - 3, 3, "gda");
        GelID dataId;
        GlobalID identifier;
        identifier.Generate();
        GetFileIDManager().AddEntry(identifier, PathOf(dataPath), 1, dataId);
        TagParts data;
        GelInfo info(out->GetInfo());
        info.dataVersion = Gel::kDataVersion;
        const NString text = IdentifiersText(dataId, info, out->GetHistory());
        auto identifiers = std::make_unique<char[]>(std::size_t(text.GetLength()) + 1);
        std::memcpy(identifiers.get(), text.GetText(), std::size_t(text.GetLength()) + 1);
        data.Set(kIdentifiersSlot, identifiers.release());
        ASSERT_TRUE(WriteMSRunDataFile(PathOf(dataPath), out->GetId().GetPath(),
                                       out->GetId().GetIdentifier(), 1, data));
        Ptr<Gel> leaf;
        ASSERT_TRUE(OpenGel(dataId, leaf)) << notices.Describe();
        ASSERT_NE(leaf->GetBase(), nullptr);
        gel->CopyRegionTo(region, *leaf);
        EXPECT_EQ(Labels(*leaf), copied);
        EXPECT_TRUE(leaf->AreAnnotationsModified());
    }
}

// Linked annotations stay on their peaks: moved with them by an in-place crop, put on the copied
// peak by a crop into a new MS-Run; one whose peak lies outside goes.
TEST_F(GelAnnotations, CropsKeepTheLinksOfThePeaksInside)
{
    const QRect region(4, 5, 30, 25);
    const auto link = [](Gel& gel)
    {
        NDynamicArray<BaseSpot*> peaks;
        for (const QPoint& at : {QPoint(16, 16), QPoint(50, 30)})
        {
            auto* peak = new Isotope();
            peak->SetPositionAndBox(at, QRect(at.x - 2, at.y - 1, at.x + 2, at.y + 1));
            (void)peaks.Add(peak);
        }
        gel.GetSpotsManager()->AddSpots(peaks, false);
        AnnotationManager& manager = *gel.GetAnnotationManager();
        manager.GetContainer().DeleteAll();
        for (int i = 0; i < 2; ++i)
            (void)Annotation::CreateAt(manager, QRect(0, 0, 0, 0), peaks[i])
                ->SetLabel(NStr("MS/MS"), NStr(i == 0 ? "inside" : "outside"));
    };
    for (const bool inPlace : {true, false})
    {
        SCOPED_TRACE(inPlace);
        const std::string path = folder / (inPlace ? "inplace.ims" : "source.ims");
        const GelID id = MakeAnnotatedRun(path);
        Ptr<Gel> gel;
        ASSERT_TRUE(OpenGel(id, gel));
        link(*gel);
        Ptr<Gel> out;
        ASSERT_TRUE(gel->CropTo(region, inPlace ? gel->GetId().GetPath() : PathOf(folder / "c.ims"),
                                out))
            << notices.Describe();
        EXPECT_EQ(Labels(*out), "A(12,11) MS/MS=inside\n");
        const Annotation& linked = *out->GetAnnotationManager()->GetContainer()[0];
        ASSERT_NE(linked.GetLinkedPeak(), nullptr);
        EXPECT_EQ(linked.GetLinkedPeak()->GetX(), 12);
        EXPECT_EQ(linked.GetLinkedPeak()->GetY(), 11);
    }
}

namespace
{
/// Writes the older annotation texts of the tests into <folder>/<name>.txt. Integers are
/// decimal; BS is 0x08, BEL 0x07. The category section: BS BS "CAT" BS ':', the count, then per
/// category BS, its name, BEL, its number, then BEL. The label section: BS BS "LAB" BS ':', per
/// category its label count, then per label BS, its text, BEL, its number. The annotation
/// section: BS BS "ANN" BS ':', the count, then per record BS, the header (nothing up to
/// version 35, B up to 70, A and B above), x, y, an old identifier, the pair count, the pairs
/// (category number, label number), optionally right and bottom, then BEL; a BEL after the
/// last record. A leading XML document may hold the categories alone.
constexpr char kWriteOlderTexts[] = R"(import sys
BS, BEL = b'\x08', b'\x07'
def text(records):
    out = BS + BS + b'CAT' + BS + b':2'
    for name, number in [(b'Comment', 1), (b'Set:Group', 2)]:
        out += BS + name + BEL + str(number).encode() + b' '
    out += BEL + BS + BS + b'LAB' + BS + b':'
    for labels in [[(b'hello', 10)], [(b'g', 20)]]:
        out += b' ' + str(len(labels)).encode()
        for label, number in labels:
            out += BS + label + BEL + str(number).encode()
    out += BS + BS + b'ANN' + BS + b':' + str(len(records)).encode() + b' '
    for record in records:
        out += BS + record + BEL
    return out + BEL
document = (b'<?xml version="1.0"?><Annotation_Manager><Categories><Category><Label>Comment'
            b'</Label><Type>3</Type><Is_Persistent>0</Is_Persistent><Color><Red>1</Red><Green>2'
            b'</Green><Blue>3</Blue></Color><Is_Hidden_by_Default>0</Is_Hidden_by_Default>'
            b'<Is_Unique>0</Is_Unique><External_Engine></External_Engine></Category></Categories>'
            b'</Annotation_Manager>')
texts = {
    'v35': text([b'10 20 99 2 1 10 2 20', b'3 4 0 1 1 10 30 40']),
    'v70': text([b'5 10 20 99 2 1 10 2 20']),
    'v71': text([b'7 5 10 20 99 2 1 10 2 20']),
    'v71doc': document + text([b'7 5 10 20 99 1 1 10'])}
for name, value in texts.items():
    open(sys.argv[1] + '/' + name + '.txt', 'wb').write(value)
)";
} // namespace

// Older annotation texts stored in MS-Runs of their data versions read as the older form says
// ("Set:" categories become "Set" ones up to version 70; a leading categories document renames
// a category of another type); a save writes the XML form with the current version, which
// reads back the same annotations.
TEST_F(GelAnnotations, OlderTextsOfStoredRunsReadAndSaveInTheXmlForm)
{
    const NFilePath imported = PathOf(folder.Path());
    GelAnnotationText::SetImportedFilesFolder(&imported);
    std::string output;
    WriteBytes(folder / "older.py", kWriteOlderTexts);
    ASSERT_EQ(RunShell("/usr/bin/python3 '" + folder / "older.py" + "' '" + folder.Path() + "'",
                       output),
              0)
        << output;
    struct Case
    {
        const char* name;
        int version;
        std::string labels;
        int setType; // of "Set:Group"; -1: no such category
        int readVersion;
    };
    const Case cases[] = {
        {"v35", 35, "A(10,20) Comment=hello Set:Group=g\nA(3,4) Comment=hello\n", 0, 30},
        {"v70", 70, "A(10,20) Comment=hello Set:Group=g\n", 0, 70},
        {"v71", 71, "A(10,20) Comment=hello Set:Group=g\n", CategoryDataBase::kText, 71},
        {"v71doc", 71, "A(10,20) Comment[1]=hello\n", -1, 71},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder / (std::string(c.name) + ".ims");
        GelID id;
        {
            EXPECT_TRUE(WriteImage(path, RandomImage(60, 40, 9, false)));
            Ptr<Gel> gel;
            CreateGelForNewFile(PathOf(path), gel);
            ASSERT_TRUE(gel->EnsureImage());
            gel->SetSelectionBox(QRect(2, 3, 10, 12));
            ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
            id = gel->GetId();
            GelInfo info(gel->GetInfo());
            info.dataVersion = c.version;
            info.annotationIdCounter = 9;
            SetStoredPart(path, kIdentifiersSlot,
                          IdentifiersText(id, info, gel->GetHistory()).GetText());
        }
        SetStoredPart(path, Gel::kAnnotationsSlot,
                      ReadBytes(folder / (std::string(c.name) + ".txt")).c_str());
        {
            Ptr<Gel> gel;
            ASSERT_TRUE(OpenGel(id, gel)) << notices.Describe();
            EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
            EXPECT_EQ(gel->GetDataVersion(), c.readVersion);
            EXPECT_EQ(Labels(*gel), c.labels);
            const CategoryData* set = SharedCategoryData::Find(NStr("Set:Group"));
            EXPECT_EQ(set != nullptr ? set->GetType() : -1, c.setType);
            ASSERT_TRUE(gel->Save(Gel::kAllParts));
        }
        EXPECT_EQ(Store(path)[Gel::kAnnotationsSlot].rfind("<?xml", 0), 0u);
        {
            Ptr<Gel> gel;
            ASSERT_TRUE(OpenGel(id, gel)) << notices.Describe();
            EXPECT_EQ(gel->GetDataVersion(), Gel::kDataVersion);
            EXPECT_EQ(Labels(*gel), c.labels);
        }
        // Each case starts from the built-in definitions.
        DestroyCategoryRegistry();
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
    }
}
