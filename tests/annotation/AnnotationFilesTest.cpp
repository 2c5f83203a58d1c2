// Annotations of every kind saved by one process into an image-pool MS-Run and a match-set
// MS-Run, opened and saved again by a second process, and read straight from the files by
// python3.
#include "AnnotationDump.h"
#include "GelWorld.h"
#include "MSImageReference.h"
#include "NoticeRecorder.h"
#include "ProgramRun.h"
#include "RunXmllint.h"
#include "SavedFileCompare.h"
#include "ShellRun.h"
#include "msrun/FileIDManager.h"
#include "msrun/GelAnnotationText.h"
#include "msrun/GelIdentifiers.h"
#include "msrun/GelInfo.h"
#include "msrun/MSRunDataFile.h"
#include "msrun/TagParts.h"
#include "prefs/SharedCategoryData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace msimage_test;

namespace
{
/// Reads an MS image file's tag store from its little-endian header (u16 0xDCBA at 0, the
/// store's offset as u32 at 12; the store: u16 N, N entries of u16 slot, u16 type, u32 length,
/// u32 offset from the store's start, then the texts) and a data file's "Tags/Tag" elements.
/// Writes each annotation and description text to <out>/<name>.<slot>.xml, checks their
/// structure, and prints per annotation text its categories in file order and each annotation's
/// attributes and labels.
constexpr char kReadFiles[] = R"(import struct, sys, xml.etree.ElementTree as ET
def store_slot(path, wanted):
    data = open(path, 'rb').read()
    (magic,) = struct.unpack_from('<H', data, 0)
    assert magic == 0xDCBA, hex(magic)
    (store,) = struct.unpack_from('<I', data, 12)
    (count,) = struct.unpack_from('<H', data, store)
    found = None
    for i in range(count):
        tag, kind, length, offset = struct.unpack_from('<HHII', data, store + 2 + 12 * i)
        if tag == wanted:
            found = data[store + offset:store + offset + length].rstrip(b'\0')
    return found
def data_slot(path, wanted):
    for tag in ET.parse(path).getroot().iter('Tag'):
        if tag.get('Type') == str(wanted):
            return (tag.text or '').encode('latin-1')
    return None
ORDER = ['Label', 'Type', 'Is_Persistent', 'Color', 'Is_Hidden_by_Default', 'Is_Unique',
         'External_Engine']
out = sys.argv[1]
for name in sys.argv[2:]:
    path = out + '/' + name
    read = data_slot if name.endswith('.gda') else store_slot
    text = read(path, 7)
    open(path + '.7.xml', 'wb').write(text)
    assert b'Landmark' not in text, name
    root = ET.fromstring(text)
    assert root.tag == 'Annotation_Manager', root.tag
    names = []
    for c in root.find('Categories'):
        assert c.tag == 'Category'
        assert [e.tag for e in c] == ORDER, [e.tag for e in c]
        assert [e.tag for e in c.find('Color')] == ['Red', 'Green', 'Blue']
        names.append(c.find('Label').text)
    print(name, 'categories', '|'.join(names))
    for a in root.find('Annotations'):
        labels = ' '.join(l.get('Category') + '=' + l.get('Value') for l in a.findall('Label'))
        print(name, ' '.join(k + '=' + v for k, v in a.attrib.items()), '|', labels)
    if not name.endswith('.gda'):
        props = store_slot(path, 12)
        open(path + '.12.xml', 'wb').write(props)
        root = ET.fromstring(props)
        assert root.tag == 'Gel' and [e.tag for e in root] == ['Gel_Properties'], root.tag
        for c in root.find('Gel_Properties'):
            assert c.tag == 'Category'
            assert [e.tag for e in c] == ['Label', 'Type', 'Is_Persistent', 'Value']
            print(name, 'description', c.find('Label').text, '=', c.find('Value').text)
)";

// Copies by the stored length and not up to a terminator, so text shorter or longer than the first
// NUL is compared as it is held.
std::string S(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

/// The data file of a match set for gel (the MS-Run of its image file), as the match set
/// writes it; its identity.
GelID WriteDataFile(Gel& gel, const std::string& dataPath)
{
    // The id passes through AddEntry before anything else uses it: the identifiers text is built
    // from it, and the caller gets it back.
    GlobalID identifier;
    identifier.Generate();
    GelID id;
    GetFileIDManager().AddEntry(identifier, PathOf(dataPath), 1, id);
    TagParts data;
    EXPECT_TRUE(gel.WriteMSRunDataParts(data, false, false));
    // A copy, so that setting dataVersion for the data file's identifiers leaves the info held by
    // the gel as it was.
    GelInfo info(gel.GetInfo());
    info.dataVersion = Gel::kDataVersion;
    const NString text = IdentifiersText(id, info, gel.GetHistory());
    // The extra byte carries the terminator, so a text of n characters takes n + 1 bytes. The
    // unique_ptr holds the array only until release() below, where data takes over the raw
    // pointer.
    auto copy = std::make_unique<char[]>(std::size_t(text.GetLength()) + 1);
    std::memcpy(copy.get(), text.GetText(), std::size_t(text.GetLength()) + 1);
    data.Set(kIdentifiersSlot, copy.release());
    // The data file names its image file by the path and identifier of the gel's own id, not by
    // the id made above, which identifies the data file itself.
    EXPECT_TRUE(WriteMSRunDataFile(PathOf(dataPath), gel.GetId().GetPath(),
                                   gel.GetId().GetIdentifier(), 1, data));
    return id;
}

/// The annotation model over the built-in categories; the imported-files folder "imported" of
/// a scratch folder.
class AnnotationFiles : public ::testing::Test
{
protected:
    // m_imported is built from folder, so folder has to stay declared before it: members are
    // initialized in declaration order, whatever the order in this list.
    AnnotationFiles() : m_imported(PathOf(folder / "imported"))
    {
        std::filesystem::create_directory(folder / "imported");
        std::filesystem::create_directory(folder / "set");
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        // Only the address of m_imported is handed over, so the setting must not outlive the
        // fixture; the destructor resets it.
        GelAnnotationText::SetImportedFilesFolder(&m_imported);
    }
    ~AnnotationFiles() override
    {
        // Members are destroyed after this body has run, so the pointer is cleared while
        // m_imported still exists.
        GelAnnotationText::SetImportedFilesFolder(nullptr);
        DestroyCategoryRegistry();
    }

    /// Every annotation kind, labels of every category type and of a user category, a category
    /// renamed when read, a landmark and three description values. The identification result
    /// comes first and alone: a match-set run takes it from its image file before its own.
    static void Annotate(Gel& gel, BaseSpot* peak)
    {
        // The ASSERT macros leave only this function when they fail. The calling test carries on,
        // so a failure here can be followed by others in the dumps and files.
        AnnotationManager& manager = *gel.GetAnnotationManager();
        // Each call makes a new annotation. Equal opposite edges make a point: QRect(3, 4, 3, 4)
        // is read back as X=3 Y=4 with Left and Right 3, Top and Bottom 4.
        const auto at = [&](const QRect& rect) { return Annotation::CreateAt(manager, rect, nullptr); };
        ASSERT_NE(at(QRect(3, 4, 3, 4))->SetLabel(NStr("MS/MS"), NStr("7")), nullptr);
        // The markup characters and quotes must be escaped in the XML and come back unchanged
        // through the python reader.
        ASSERT_NE(at(QRect(10, 11, 10, 11))->SetLabel(NStr("Comment"), NStr("point <&> \"q\"")),
                  nullptr);
        ASSERT_NE(at(QRect(5, 6, 20, 18))->SetLabel(NStr("Bookmark"), NStr("box")), nullptr);
        // A row has no horizontal position. The dump shows the missing edges as -32000, while the
        // file leaves out X, Left and Right and keeps only Y=12 Top=12 Bottom=12. The column below
        // is the same with the axes swapped.
        ASSERT_NE(at(QRect(Annotation::kNoPosition, 12, Annotation::kNoPosition, 12))
                      ->SetLabel(NStr("Comment"), NStr("row")),
                  nullptr);
        ASSERT_NE(at(QRect(25, Annotation::kNoPosition, 25, Annotation::kNoPosition))
                      ->SetLabel(NStr("Comment"), NStr("column")),
                  nullptr);
        if (peak != nullptr)
        {
            // Created at (1, 1) on purpose away from the peak: linking moves it. With the peak at
            // (35, 25), the data file is expected to hold X=35 Y=25 and Spot_Id=2, with no trace
            // of (1, 1).
            Annotation* linked = at(QRect(1, 1, 1, 1));
            linked->LinkToPeak(peak);
            ASSERT_NE(linked->SetLabel(NStr("Comment"), NStr("on the peak")), nullptr);
        }
        // AddLabelValue puts two values of one category on a single annotation. Their order
        // counts: dump and files must both show first before second.
        Annotation* twice = at(QRect(30, 20, 30, 20));
        ASSERT_NE(twice->AddLabelValue(NStr("Comment"), NStr("first")), nullptr);
        ASSERT_NE(twice->AddLabelValue(NStr("Comment"), NStr("second")), nullptr);
        // The elements must all deduce to the same tuple type, or the braced list does not
        // compile; a new row needs the same kinds of values.
        for (auto [name, type, text, unique] :
             {std::tuple{"Kind Set", CategoryDataBase::kSet, "x", false},
              std::tuple{"Kind Auto", CategoryDataBase::kAutoNumbering, "x", false},
              std::tuple{"Kind Text", CategoryDataBase::kText, "only", true},
              std::tuple{"Kind Number", CategoryDataBase::kNumber, "2.5", false}})
        {
            // The definition is shared and edited in place through the reference. The test calls
            // Annotate twice in one process, so the second call looks up the same names and sets
            // the same values again.
            CategoryData& d = SharedCategoryData::FindOrCreate(NStr(name));
            d.SetNameAndType(NStr(name), type);
            d.unique = unique;
            ASSERT_NE(at(QRect(40, 30, 40, 30))->SetLabel(NStr(name), NStr(text)), nullptr)
                << name;
        }
        // The type is not set here; the expected dump line for this category shows type 2 and
        // persistent 0 next to the four values given below.
        CategoryData& user = SharedCategoryData::FindOrCreate(NStr("Mine"));
        user.color = QColor(1, 2, 3);
        user.hiddenByDefault = true;
        user.unique = true;
        user.externalEngine = NStr("/usr/bin/viewer %s");
        ASSERT_NE(at(QRect(42, 31, 42, 31))->SetLabel(NStr("Mine"), NStr("u")), nullptr);
        // Describe skips this category and the python reader asserts that the name is absent from
        // the annotation text, so this label must reach neither.
        ASSERT_NE(at(QRect(44, 33, 44, 33))->SetLabel(NStr("Landmark"), NStr("1")), nullptr);
        // A file's "Quorin Identification" of another type than the registered one.
        const std::string renamed =
            "<?xml version=\"1.0\"?><Annotation_Manager><Categories><Category><Label>Quorin "
            "Identification</Label><Type>3</Type><Is_Persistent>0</Is_Persistent><Color><Red>9"
            "</Red><Green>8</Green><Blue>7</Blue></Color><Is_Hidden_by_Default>0"
            "</Is_Hidden_by_Default><Is_Unique>0</Is_Unique><External_Engine></External_Engine>"
            "</Category></Categories><Annotations><Annotation X=\"50\" Y=\"35\"><Label "
            "Category=\"Quorin Identification\" Value=\"4\"/></Annotation></Annotations>"
            "</Annotation_Manager>";
        // Load adds to the annotations made above, which are all still expected afterwards.
        // Because the type differs, the category is taken in as "Quorin Identification[1]" but
        // keeps "Quorin Identification" as its stored name. The annotation gives just X and Y, and
        // is written back with all four edges: 50, 35, 50, 35.
        ASSERT_TRUE(manager.Load(renamed, Gel::kDataVersion));
        ASSERT_NE(manager.FindCategory(NStr("Quorin Identification[1]")), nullptr);
        for (auto [name, value] : {std::pair{"Comment", "two runs"},
                                   std::pair{"Instrument", "QTOF <3>"}, std::pair{"Sample", "liver"}})
            ASSERT_TRUE(gel.SetProperty(NStr(name), NStr(value)));
    }

    /// The stored names of the categories written with selection, from the manager's last.
    static std::string WrittenCategories(const AnnotationManager& manager, int selection)
    {
        // selection is a bit mask against the save kind: 3 takes kinds with either of the two
        // lowest bits, 2 just those with the second. Walking backwards gives the order in which
        // the categories are expected in the file. Stored names are used because the file's
        // category entries carry them, while the labels of annotations carry the current name,
        // such as "Quorin Identification[1]".
        std::string out;
        for (int i = manager.GetCategoryCount() - 1; i >= 0; --i)
        {
            const AnnotationCategory& category = *manager.GetCategory(i);
            if ((category.GetSaveKind() & selection) != 0)
                out += (out.empty() ? "" : "|") + S(category.GetDefinition().GetStoredName());
        }
        return out;
    }

    TestCommandHost commands;
    NoticeRecorder notices;
    TempFolder folder;

private:
    NFilePath m_imported;
};
} // namespace

// This process annotates and saves both runs, a driver program opens and saves each one again, and
// the test then compares the driver's dumps, the file bytes and what python reads. The steps build
// on each other, so most setup failures end the test at once.
TEST_F(AnnotationFiles, ASecondProcessReadsAndWritesEveryKindInBothTables)
{
    const std::string xPath = folder / "imported/x.ims";
    const std::string yPath = folder / "set/y.ims";
    const std::string yData = folder / "set/y.gda";
    // These live outside the block below because they are compared after both gels have gone out
    // of scope.
    std::string xDump;
    std::string yDump;
    std::string xCategories;
    std::string yCategories;
    {
        ASSERT_TRUE(WriteImage(xPath, RandomImage(60, 40, 3, false)));
        Ptr<Gel> x;
        CreateGelForNewFile(PathOf(xPath), x);
        ASSERT_TRUE(x->EnsureImage());
        x->SetSelectionBox(QRect(2, 3, 10, 12));
        Annotate(*x, nullptr);
        // Taken before Save, so it describes the annotations in memory and not something read back
        // from the file.
        xDump = annotation_dump::Describe(*x);
        xCategories = WrittenCategories(*x->GetAnnotationManager(), 3);
        ASSERT_TRUE(x->Save(Gel::kDefaultParts));

        ASSERT_TRUE(WriteImage(yPath, RandomImage(60, 40, 4, false)));
        Ptr<Gel> y;
        CreateGelForNewFile(PathOf(yPath), y);
        ASSERT_TRUE(y->EnsureImage());
        y->SetSelectionBox(QRect(2, 3, 10, 12));
        NDynamicArray<BaseSpot*> peaks;
        for (const QPoint& p : {QPoint(15, 15), QPoint(35, 25)})
            (void)peaks.Add(MakeIsotope(p.x, p.y, 1));
        y->AddSpots(nullptr, peaks, true, true);
        Annotate(*y, peaks[1]);
        yDump = annotation_dump::Describe(*y);
        // Selection 2 and not 3, because this list is compared with the data file. MS/MS is not in
        // it; that category is expected in the image file y.ims alone.
        yCategories = WrittenCategories(*y->GetAnnotationManager(), 2);
        ASSERT_TRUE(y->Save(Gel::kDefaultParts));
        (void)WriteDataFile(*y, yData);
    }
    EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
    // Each entry is a substring, so the order between entries is not tested. Those ending in a
    // newline also pin the end of their line, and "peak -1" is the value for an annotation without
    // a linked peak.
    for (const char* part :
         {"annotation -32000,12,-32000,12 peak -1 [Comment=row]\n",
          "annotation 25,-32000,25,-32000 peak -1 [Comment=column]\n",
          "[Comment=first] [Comment=second]\n", "[Quorin Identification[1]=4]",
          "category Quorin Identification[1] stored Quorin Identification type 3",
          "category Mine stored Mine type 2 persistent 0 color 1/2/3 hidden 1 unique 1 engine "
          "/usr/bin/viewer %s\n",
          "description Instrument = QTOF <3>\n"})
        EXPECT_NE(xDump.find(part), std::string::npos) << part << " in\n" << xDump;
    EXPECT_EQ(xDump.find("Landmark"), std::string::npos);
    EXPECT_NE(yDump.find(" peak 2 [Comment=on the peak]"), std::string::npos) << yDump;

    // The bytes must be read now, since the driver saves over these same files.
    const std::string xFirst = ReadBytes(xPath);
    const std::string yFirst = ReadBytes(yPath);
    const std::string dataFirst = ReadBytes(yData);
    const struct
    {
        // The match-set run is opened through its data file, not its image file. Its dump must
        // still equal yDump, MS/MS label included, so the driver has to gather annotations from
        // both files.
        std::string file;
        const std::string& dump;
    } runs[] = {{xPath, xDump}, {yData, yDump}};
    int run = 0;
    for (const auto& r : runs)
    {
        SCOPED_TRACE(r.file);
        // The counter is raised here, so the later uses in this pass see the new value: the first
        // pass writes second1.txt and starts run 1, the second writes second2.txt and starts run
        // 2.
        const std::string described = folder / ("second" + std::to_string(++run) + ".txt");
        ProgramRun driver(SPX_ANNOTATION_RUN_DRIVER, folder.Path());
        const pid_t pid = driver.Start({r.file, described}, run);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(ProgramRun::WaitForExit(pid, std::chrono::seconds(60)), 0)
            << ReadBytes(driver.ErrorPath(run));
        EXPECT_EQ(ReadBytes(described), r.dump);
    }
    // Saved again, every file is the same but for the stamp of its identifiers.
    const auto masked = [&](const std::string& /*path*/, const std::string& first, bool data)
    {
        // The masking functions work on a path, so the remembered bytes go back to disk first.
        // Every call overwrites the same scratch file.
        const std::string copy = folder / "first.copy";
        WriteBytes(copy, first);
        return data ? MaskDataSlot(copy, kIdentifiersSlot) : MaskStoreSlot(copy, kIdentifiersSlot);
    };
    EXPECT_EQ(Cmp(folder, "x", MaskStoreSlot(xPath, kIdentifiersSlot), masked(xPath, xFirst, false)),
              "");
    EXPECT_EQ(Cmp(folder, "y", MaskStoreSlot(yPath, kIdentifiersSlot), masked(yPath, yFirst, false)),
              "");
    EXPECT_EQ(Cmp(folder, "data", MaskDataSlot(yData, kIdentifiersSlot),
                  masked(yData, dataFirst, true)),
              "");

    // Read from the files by another reader.
    WriteBytes(folder / "read.py", kReadFiles);
    std::string output;
    // The / binds tighter than +, so each path is joined before the command is put together. A
    // failed assert in the script gives a non-zero exit status, which fails this check and prints
    // the output.
    ASSERT_EQ(RunShell("/usr/bin/python3 '" + folder / "read.py" + "' '" + folder.Path() +
                           "' imported/x.ims set/y.ims set/y.gda",
                       output),
              0)
        << output;
    for (const char* text : {"imported/x.ims.7.xml", "imported/x.ims.12.xml", "set/y.ims.7.xml",
                             "set/y.ims.12.xml", "set/y.gda.7.xml"})
        EXPECT_EQ(RunXmllint(folder / text), 0) << text;
    std::istringstream lines(output);
    std::string line;
    std::vector<std::string> x, y, data;
    while (std::getline(lines, line))
    {
        // rfind at position 0 tests for a prefix. Whatever matches neither image file falls to
        // data, unexpected output included.
        auto& into = line.rfind("imported/x.ims ", 0) == 0 ? x
                     : line.rfind("set/y.ims ", 0) == 0    ? y
                                                           : data;
        // Drops the file name: "set/y.ims description Sample = liver" becomes "description Sample
        // = liver". A line without a space is kept whole, as npos + 1 wraps to 0.
        into.push_back(line.substr(line.find(' ') + 1));
    }
    // Guards the x[0] and data[0] accesses below; y is compared as a whole and needs no such
    // check.
    ASSERT_FALSE(x.empty()) << output;
    ASSERT_FALSE(data.empty()) << output;
    EXPECT_EQ(x[0], "categories " + xCategories);
    // Compared whole, so that any further annotation or category in the match set's image file
    // fails: it keeps the identification result and the descriptions, and the rest belongs in the
    // data file.
    EXPECT_EQ(y, (std::vector<std::string>{
                     "categories MS/MS",
                     "X=3 Y=4 Left=3 Top=4 Right=3 Bottom=4 | MS/MS=7",
                     "description Comment = two runs",
                     "description Instrument = QTOF <3>",
                     "description Sample = liver",
                 }));
    EXPECT_EQ(data[0], "categories " + yCategories);
    EXPECT_EQ(yCategories.find("MS/MS"), std::string::npos);
    // Matches complete lines, so an extra, missing or reordered attribute counts as absent.
    const auto has = [](const std::vector<std::string>& in, const std::string& wanted)
    { return std::find(in.begin(), in.end(), wanted) != in.end(); };
    for (const std::vector<std::string>* table : {&x, &data})
    {
        EXPECT_TRUE(has(*table, "X=10 Y=11 Left=10 Top=11 Right=10 Bottom=11 | Comment=point <&> \"q\""));
        EXPECT_TRUE(has(*table, "X=5 Y=6 Left=5 Top=6 Right=20 Bottom=18 | Bookmark=box"));
        EXPECT_TRUE(has(*table, "Y=12 Top=12 Bottom=12 | Comment=row"));
        EXPECT_TRUE(has(*table, "X=25 Left=25 Right=25 | Comment=column"));
        EXPECT_TRUE(has(*table, "X=30 Y=20 Left=30 Top=20 Right=30 Bottom=20 | Comment=first "
                                "Comment=second"));
        EXPECT_TRUE(has(*table, "X=50 Y=35 Left=50 Top=35 Right=50 Bottom=35 | "
                                "Quorin Identification[1]=4"));
    }
    EXPECT_TRUE(has(x, "X=3 Y=4 Left=3 Top=4 Right=3 Bottom=4 | MS/MS=7"));
    EXPECT_TRUE(has(x, "description Sample = liver"));
    // Counts over all three tables: x was annotated without a peak and y.ims must not repeat the
    // linked annotation, which leaves the one in the data file.
    int linked = 0;
    for (const std::vector<std::string>* table : {&x, &y, &data})
        for (const std::string& entry : *table)
            linked += entry.find("Spot_Id=") != std::string::npos;
    EXPECT_EQ(linked, 1);
    EXPECT_TRUE(has(data, "X=35 Y=25 Left=35 Top=25 Right=35 Bottom=25 Spot_Id=2 | "
                          "Comment=on the peak"))
        << output;
}
