/*
 * Tests writing an MS-Run data file to disk and reading it back, comparing the result with what
 * went in, with the XML library's own reading and with outside tools. A shared fixture supplies a
 * temporary folder, two generated identifiers and a set of filled tag slots; each test writes or
 * edits a data file in that folder and then reads it. Further tests damage the file, write it
 * while a record cache is alive, or stage it in a batch whose commit is made to fail. Where a read
 * or write must fail, outputs and files are filled beforehand, so that a partial change would
 * show.
 */
#include "msrun/MSRunDataFile.h"

#include "BoundGelID.h"
#include "MessageRecorder.h"
#include "ShellRun.h"
#include "TempFolder.h"
#include "base/NBigString.h"
#include "base/NFile.h"
#include "base/NFileBatch.h"
#include "base/NFilePath.h"
#include "base/NInputXML.h"
#include "base/NTagName.h"
#include "base/XMLNode.h"
#include "msrun/FileID.h"
#include "msrun/Gel.h"
#include "msrun/GelHistoryArray.h"
#include "msrun/GelID.h"
#include "msrun/GelIdentifiers.h"
#include "msrun/GelInfo.h"
#include "msrun/GlobalID.h"
#include "msrun/MSRunIdentifierRecord.h"
#include "msrun/MSRunRecordCache.h"
#include "msrun/TagParts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace
{
NFilePath PathOf(const std::string& text)
{
    NFilePath path;
    path.Set(NFilePath::Empty(), NStr(text.c_str()));
    return path;
}

// Gives the slot its own heap copy of the text, terminating zero included. Nothing here frees the
// array or keeps a pointer to it: after the call it is left to the TagParts.
void SetSlot(TagParts& parts, int slot, const std::string& text)
{
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    parts.Set(slot, copy);
}

std::string Slot(const TagParts& parts, int slot)
{
    const char* text = parts.Get(slot);
    return text == nullptr ? "<none>" : text;
}

/// Checks the element names of a data file from outside the program.
constexpr char kCheckScript[] = R"(import sys, uuid, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == 'File', root.tag
image = root.find('Image')
assert image.find('Path').text == sys.argv[2], image.find('Path').text
uuid.UUID(image.find('Id').text)
assert image.find('Type').text == '1'
slots = [int(t.get('Type')) for t in root.find('Tags').findall('Tag')]
assert slots == sorted(slots) and slots, slots
print('ok', len(slots))
)";

// Fixture with one complete set of data file contents. There are two separate identifiers: m_id
// belongs to the run and is stored in the identifier record slot, while m_imageId is stored with
// the image reference.
class MSRunDataFileTest : public ::testing::Test
{
protected:
    // Fills five slots: the identifier record and 0, 5, 27 and 28. The round trip test expects
    // exactly this number from the outside script, so a slot added here changes its "ok 5".
    MSRunDataFileTest()
    {
        m_id.Generate();
        m_owner = BoundGelID((m_tree / "run.gda").c_str(), m_id, 1);
        GelInfo info;
        // A value that can be recognised later: the round trip test expects ReadMSRunDataVersion
        // to return 73 from the identifier record.
        info.dataVersion = 73;
        const NString record = IdentifiersText(m_owner, info, GelHistoryArray());
        SetSlot(m_tags, kIdentifiersSlot, record.GetText());
        SetSlot(m_tags, 0, "first");
        SetSlot(m_tags, 5, "0 65535 1 0 1");
        // Markup characters, quotes and a blank at the end: this text survives only if the writer
        // escapes it and the reader does not trim it.
        SetSlot(m_tags, 27, "-1 -2 <&> \"quoted\" ");
        // 28 is the highest slot. A tag of type 29 is already out of range in the tests below.
        SetSlot(m_tags, 28, "last");
        m_imageId.Generate();
    }

    // Declared first because the constructor builds the owner's path from it. Members are
    // destroyed in reverse order, so the folder also outlives the rest.
    TempFolder m_tree;
    MessageRecorder m_boxes;
    GlobalID m_id;
    GelID m_owner;
    GlobalID m_imageId;
    TagParts m_tags;
};
} // namespace

// Checks one written file in three ways: by the program's own reader, by xmllint and a Python
// script that know nothing of the program, and by the functions that read only the identifier
// record.
TEST_F(MSRunDataFileTest, RoundTripIsValidXMLWithKeyFormNames)
{
    const std::string data = m_tree / "run.gda";
    // The test never creates this image. Writing a data file needs only the path, which is stored
    // as text.
    const std::string image = m_tree / "Raw Images/run.ims";
    ASSERT_TRUE(WriteMSRunDataFile(PathOf(data), PathOf(image), m_imageId, 1, m_tags));

    TagParts read;
    NFilePath imagePath;
    GlobalID imageId;
    std::int32_t kind = 0;
    ASSERT_TRUE(ReadMSRunDataFile(PathOf(data), read, imagePath, imageId, kind));
    EXPECT_STREQ(imagePath.GetText(), image.c_str());
    EXPECT_EQ(imageId, m_imageId);
    EXPECT_EQ(kind, 1);
    // Goes over the whole range and not just the filled slots, so a slot that turns up in the
    // reading without having been written fails too.
    for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
        EXPECT_EQ(Slot(read, slot), Slot(m_tags, slot)) << slot;

    std::string output;
    EXPECT_EQ(RunShell("xmllint --noout '" + data + "'", output), 0) << output;
    TempFolder::WriteBytes(m_tree / "check.py", kCheckScript);
    // The single quotes keep each path one shell argument, which the image path needs because of
    // the blank in "Raw Images".
    EXPECT_EQ(RunShell("/usr/bin/python3 '" + m_tree / "check.py" + "' '" + data + "' '" + image +
                           "'",
                       output),
              0)
        << output;
    EXPECT_EQ(output, "ok 5\n");

    // The identifier record inside it is what identifies the data file.
    GlobalID stored;
    // Starts at a value that was not written, so the 1 expected below can only come from the file.
    std::int32_t storedKind = -1;
    GelInfo info;
    ASSERT_TRUE(ReadMSRunIdentifierRecord(PathOf(data), stored, storedKind, info));
    EXPECT_EQ(stored, m_id);
    EXPECT_EQ(storedKind, 1);
    std::int32_t version = 0;
    EXPECT_TRUE(ReadMSRunDataVersion(PathOf(data), version));
    EXPECT_EQ(version, 73);
    // A value other than the 73 just read: after the failed read of a missing file it must still
    // be 5. That failure must also be silent, as the message check at the end covers it.
    version = 5;
    EXPECT_FALSE(ReadMSRunDataVersion(PathOf(m_tree / "missing.gda"), version));
    EXPECT_EQ(version, 5);
    GelID registered;
    ASSERT_TRUE(registered.Register(PathOf(data)));
    EXPECT_EQ(registered.GetIdentifier(), m_id);
    EXPECT_TRUE(m_boxes.Messages().empty());
}

// Uses one path for both the data file and its image. The write must refuse, and the image must
// keep its bytes, since overwriting it would destroy the raw data the file refers to.
TEST_F(MSRunDataFileTest, NeverWritesOverItsImage)
{
    const std::string image = m_tree / "run.ims";
    TempFolder::WriteBytes(image, "image bytes");
    EXPECT_FALSE(WriteMSRunDataFile(PathOf(image), PathOf(image), m_imageId, 1, m_tags));
    EXPECT_EQ(TempFolder::ReadBytes(image), "image bytes");
}

// Tags with a type that is negative, past the end, not a number or absent are passed over without
// failing the read or showing a message. The names "tags" and "TAG" and the type " 3 " also show
// that case and blanks around the number do not matter.
TEST_F(MSRunDataFileTest, SkipsTagsOutsideTheSlots)
{
    const std::string data = m_tree / "hostile.gda";
    TempFolder::WriteBytes(data, "<?xml version=\"1.0\"?>\n<File><Image><Path>/r.ims</Path><Id>" +
                                     std::string(m_imageId.GetText().GetText()) +
                                     "</Id><Type>1</Type></Image><tags>"
                                     "<Tag Type=\"-1\">neg</Tag><Tag Type=\"29\">past</Tag>"
                                     "<Tag Type=\"x\">word</Tag><Tag>none</Tag>"
                                     "<TAG Type=\" 3 \">three</TAG><Tag Type=\"28\">last</Tag>"
                                     "</tags></File>");
    TagParts read;
    // Filled before the read and absent from the file: a successful read adds to the given slots
    // and does not clear them.
    SetSlot(read, 4, "kept");
    NFilePath imagePath;
    GlobalID imageId;
    std::int32_t kind = 0;
    ASSERT_TRUE(ReadMSRunDataFile(PathOf(data), read, imagePath, imageId, kind));
    // Slot 4 from before plus 3 and 28 from the file; the other four tags leave nothing behind.
    EXPECT_EQ(read.Count(), 3);
    EXPECT_EQ(Slot(read, 3), "three");
    EXPECT_EQ(Slot(read, 4), "kept");
    EXPECT_EQ(Slot(read, 28), "last");
    EXPECT_TRUE(m_boxes.Messages().empty());
}

// A refused read must leave the slots, the image path and the kind as they were, and must not
// touch the disk. The same files must also be turned down by the registry.
TEST_F(MSRunDataFileTest, DamagedFilesAreRefusedAndChangeNothing)
{
    const std::string good = m_tree / "good.gda";
    ASSERT_TRUE(WriteMSRunDataFile(PathOf(good), PathOf("/r/run.ims"), m_imageId, 1, m_tags));
    const std::string text = TempFolder::ReadBytes(good);

    std::vector<std::pair<std::string, std::string>> cases;
    // Cuts the good text before each "<" after the first character. Even the last cut lacks the
    // closing root tag, so none of these texts is a complete document.
    for (std::size_t at = text.find('<', 1); at != std::string::npos; at = text.find('<', at + 1))
        cases.emplace_back("cut at " + std::to_string(at), text.substr(0, at));
    const std::string head = "<?xml version=\"1.0\"?>\n";
    // Left open on purpose, without a type or a closing tag, so that each case below can finish
    // the element in its own way.
    const std::string image = "<Image><Path>/r.ims</Path><Id>" +
                              std::string(m_imageId.GetText().GetText()) + "</Id>";
    cases.emplace_back("foreign root", head + "<Project><Version>17</Version></Project>");
    cases.emplace_back("no image", head + "<File><Tags/></File>");
    cases.emplace_back("no kind", head + "<File>" + image + "</Image><Tags/></File>");
    cases.emplace_back("kind not a number", head + "<File>" + image + "<Type>x</Type></Image><Tags/></File>");
    cases.emplace_back("no tags", head + "<File>" + image + "<Type>1</Type></Image></File>");
    cases.emplace_back("no path", head + "<File><Image><Id>" +
                                      std::string(m_imageId.GetText().GetText()) +
                                      "</Id><Type>1</Type></Image><Tags/></File>");

    for (std::size_t i = 0; i < cases.size(); ++i)
        TempFolder::WriteBytes(m_tree / ("damaged" + std::to_string(i) + ".gda"), cases[i].second);
    // Taken after all the damaged files are written, so any later difference comes from the reads
    // or the registration attempts.
    const std::string before = TreeFingerprint(m_tree.Path());
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].first);
        const NFilePath path = PathOf(m_tree / ("damaged" + std::to_string(i) + ".gda"));
        // A new recorder for each case, so the count of one message below is not mixed with those
        // of earlier cases.
        MessageRecorder boxes;
        TagParts read;
        SetSlot(read, 1, "untouched");
        NFilePath imagePath = PathOf("/before.ims");
        GlobalID imageId;
        std::int32_t kind = 7;
        EXPECT_FALSE(ReadMSRunDataFile(path, read, imagePath, imageId, kind));
        // Still only the slot set above. A reader that stored tags as it met them would leave more
        // here for a file cut in the middle of its tags.
        EXPECT_EQ(read.Count(), 1);
        EXPECT_STREQ(imagePath.GetText(), "/before.ims");
        EXPECT_EQ(kind, 7);
        // The XML layer tells why, except for a reference or kind that is there but does not
        // read.
        if (cases[i].first != "no path" && cases[i].first != "kind not a number")
        {
            EXPECT_EQ(boxes.Messages().size(), 1u);
        }
        // Quietly not an MS-Run file for the registry.
        GelID identity;
        // Both counts are taken after the read, which may already have shown its message.
        // Registering must add neither an entry nor a further message.
        const std::int32_t count = GetFileIDManager().GetCount();
        const std::size_t shown = boxes.Messages().size();
        EXPECT_FALSE(identity.Register(path));
        EXPECT_EQ(GetFileIDManager().GetCount(), count);
        EXPECT_EQ(boxes.Messages().size(), shown);
    }
    EXPECT_EQ(TreeFingerprint(m_tree.Path()), before);
}

// Each text goes into slot 7 and is written while a cache exists. The test then asks the cache for
// the file and compares what it kept with a plain read made after the cache is gone.
TEST_F(MSRunDataFileTest, AFileWrittenUnderARecordCacheIsKeptAsAReadGivesIt)
{
    // Texts the XML layer reads back changed (line ends) or not at all as written (controls,
    // other characters): a kept file must equal what a read of it gives, or not be kept.
    const struct
    {
        const char* name;
        // The control character text is joined from two literals because in "\x01b" the b would be
        // taken as another hexadecimal digit.
        std::string text;
        bool kept;
    } cases[] = {
        {"plain", "1\t50\t225\t1\n2\t51\t229.5\t1\n", true},
        {"carriage returns", "a\r\nb\r\n\rc\r", true},
        {"markup and blanks", "  <&> \"q\" 'a' ]]> \t", true},
        {"empty", "", true},
        {"control", std::string("a\x01" "b"), false},
        {"not ASCII", "caf\xC3\xA9", false},
    };
    const NFilePath image = PathOf(m_tree / "Raw Images/run.ims");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const NFilePath data = PathOf(m_tree / (std::string(c.name) + ".gda"));
        SetSlot(m_tags, 7, c.text);
        std::shared_ptr<const MSRunRecordCache::DataFile> kept;
        bool isDataFile = false;
        bool found = false;
        NString loaded;
        {
            // The write is not handed the cache; it is enough that one is alive. The block ends
            // its life before the read below, so that read has to come from the file.
            const MSRunRecordCache cache;
            ASSERT_TRUE(WriteMSRunDataFile(data, image, m_imageId, 1, m_tags));
            // The lookup takes the file's stamp as well as its path, so the stamp must be taken
            // after the write.
            found = cache.FindDataFile(data, NFile::Stamp::Of(data), kept, isDataFile);
            // What a load reads, through the cache.
            ASSERT_TRUE(ReadPartText(data, 7, false, loaded) || c.text.empty());
        }
        TagParts read;
        NFilePath imagePath;
        GlobalID imageId;
        std::int32_t kind = 0;
        ASSERT_TRUE(ReadMSRunDataFile(data, read, imagePath, imageId, kind));
        // Holds for texts that were not kept as well: loading under the cache must give the same
        // as reading without it.
        EXPECT_EQ(std::string(loaded.GetText()), std::string(read.Get(7)));
        ASSERT_EQ(found, c.kept);
        // When nothing was kept, as for the control character, there is no entry to compare.
        if (!found)
            continue;
        ASSERT_TRUE(isDataFile);
        EXPECT_STREQ(kept->imagePath.GetText(), imagePath.GetText());
        EXPECT_EQ(kept->imageIdentifier, imageId);
        EXPECT_EQ(kept->imageKind, kind);
        for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
            EXPECT_EQ(kept->slots[std::size_t(slot)].value_or("<none>"), Slot(read, slot)) << slot;
    }
    EXPECT_TRUE(m_boxes.Messages().empty());
}

namespace
{
/// What the XML layer reads from a data file: the answer, the image reference and the slots.
std::string LibraryReading(const NFilePath& path)
{
    // Walks the file through the XML layer step by step without calling ReadMSRunDataFile, so the
    // result can serve as an independent reference for it.
    NInputXML reader;
    reader.IgnoreCase(true);
    NFilePath imagePath;
    GlobalID identifier;
    int kind = 0;
    if (!reader.Open(path, NTagName(NStr("File")), false, false) ||
        !reader.EnterNode(NTagName(NStr("Image")), false) ||
        !FileID::ReadIdentifier(reader.GetNode(), imagePath, identifier) ||
        !reader.ReadInt(NTagName(NStr("Type")), kind, false))
        return "unread";
    // Image was entered above and Tags is its sibling, so the reader has to go back to the root
    // before it can find Tags.
    reader.LeaveNode();
    if (!reader.EnterNode(NTagName(NStr("Tags")), false))
        return "unread";
    std::string out = std::string(imagePath.GetText()) + "|" + identifier.GetText().GetText() +
                      "|" + std::to_string(kind);
    // Ordered by slot number and overwritten on a repeat: tags 28 then 0 come out as 0 then 28,
    // and of two tags 28 the later text stands. This matches the ascending loop of ProgramReading.
    std::map<int, std::string> slots;
    XMLNode child;
    if (reader.GetNode().GetFirstChild(child))
        for (; !child.IsEmpty(); child.GetNextSibling(child))
        {
            // A child counts only if its name, type, range and text all pass, tested in that
            // order. Otherwise it is skipped and the reading goes on.
            int slot = -1;
            NBigString text;
            if (HasNameIgnoringCase(child, NTagName(NStr("Tag"))) &&
                child.GetAttributeInt(NTagName(NStr("Type")), slot) && slot >= 0 &&
                slot < TagParts::kSlotCount && child.GetLongText(text))
                slots[slot] = text.GetText();
        }
    for (const auto& [slot, text] : slots)
        out += "|" + std::to_string(slot) + "=" + text;
    return out;
}

/// What ReadMSRunDataFile gives, in the form of LibraryReading.
std::string ProgramReading(const NFilePath& path)
{
    TagParts tags;
    NFilePath imagePath;
    GlobalID identifier;
    std::int32_t kind = 0;
    if (!ReadMSRunDataFile(path, tags, imagePath, identifier, kind, false))
        return "unread";
    std::string out = std::string(imagePath.GetText()) + "|" + identifier.GetText().GetText() +
                      "|" + std::to_string(kind);
    // An unset slot is left out, but an empty text still gives "0=", so the two readings differ if
    // only one of them drops an empty slot.
    for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
        if (const char* text = tags.Get(slot))
            out += "|" + std::to_string(slot) + "=" + text;
    return out;
}

// Replaces only the first occurrence. If the text to replace is not there, the test fails, since
// an unedited file would otherwise pass as the edited case.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}
} // namespace

// Edits a good file in many small ways and demands that both readings agree. The cases do not say
// what the result should be: two answers of "unread" also count as agreement.
TEST_F(MSRunDataFileTest, EveryFileReadsAsTheXMLLayerReadsIt)
{
    SetSlot(m_tags, 9, "two\nlines & <tags> \"q\"\tend");
    const std::string good = m_tree / "good.gda";
    // The "&" in the image name makes the path need escaping, as the slot text above does.
    ASSERT_TRUE(WriteMSRunDataFile(PathOf(good), PathOf(m_tree / "Raw Images/run & co.ims"),
                                   m_imageId, 1, m_tags));
    const std::string text = TempFolder::ReadBytes(good);
    const std::string id = m_imageId.GetText().GetText();
    std::string digitEdited = id;
    // Picks a different first character whatever the generated identifier starts with: a "1"
    // becomes "2", anything else becomes "1".
    digitEdited[0] = digitEdited[0] == '1' ? '2' : '1';
    const std::pair<const char*, std::string> cases[] = {
        {"as written", text},
        {"line feeds only",
         [&]
         {
             std::string lf;
             for (const char c : text)
                 if (c != '\r')
                     lf += c;
             return lf;
         }()},
        {"identifier digit edited", Replaced(text, id, digitEdited)},
        {"identifier in capitals",
         Replaced(text, id,
                  [&]
                  {
                      std::string upper = id;
                      // The cast is needed because toupper is undefined for negative values, which
                      // a plain char may hold.
                      for (char& c : upper)
                          c = char(std::toupper(static_cast<unsigned char>(c)));
                      return upper;
                  }())},
        {"identifier not one", Replaced(text, id, "none")},
        {"kind with a leading zero", Replaced(text, "<Type>1</Type>", "<Type>01</Type>")},
        {"kind negative", Replaced(text, "<Type>1</Type>", "<Type>-1</Type>")},
        {"slot in capitals", Replaced(text, "<Tag Type=\"5\">0 65535 1 0 1</Tag>",
                                      "<TAG Type=\"5\">0 65535 1 0 1</TAG>")},
        {"slot in a comment", Replaced(text, "<Tag Type=\"28\">",
                                       "<!-- <Tag Type=\"4\">hidden</Tag> --><Tag Type=\"28\">")},
        {"slots out of order",
         Replaced(Replaced(text, "<Tag Type=\"28\">last</Tag>", ""), "<Tag Type=\"0\">",
                  "<Tag Type=\"28\">last</Tag><Tag Type=\"0\">")},
        {"slot twice", Replaced(text, "<Tag Type=\"28\">last</Tag>",
                                "<Tag Type=\"28\">last</Tag><Tag Type=\"28\">again</Tag>")},
        {"slot empty", Replaced(text, ">first<", "><")},
        {"slot with a character reference", Replaced(text, ">first<", ">fir&#x73;t<")},
        {"slot with an attribute more",
         Replaced(text, "<Tag Type=\"0\">", "<Tag Type=\"0\" a=\"b\">")},
        {"slot past the last", Replaced(text, "<Tag Type=\"28\">", "<Tag Type=\"29\">")},
        {"blank before the root", "\n" + text},
        {"byte order mark", "\xEF\xBB\xBF" + text},
        {"end of file mark after it", text + "\x1A"},
        {"tags before the image",
         [&]
         {
             // Moves the Tags block in front of the Image block by joining the head, Tags, the
             // text between, Image and the rest. The 8 and 7 are the lengths of the two closing
             // tags. The arithmetic relies on the writer putting Image before Tags.
             const std::size_t image = text.find("<Image>");
             const std::size_t imageEnd = text.find("</Image>") + 8;
             const std::size_t tags = text.find("<Tags>");
             const std::size_t tagsEnd = text.find("</Tags>") + 7;
             return text.substr(0, image) + text.substr(tags, tagsEnd - tags) +
                    text.substr(imageEnd, tags - imageEnd) + text.substr(image, imageEnd - image) +
                    text.substr(tagsEnd);
         }()},
        {"cut short", text.substr(0, text.size() - 12)},
    };
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE(name);
        const std::string path = m_tree / (std::string(name) + ".gda");
        TempFolder::WriteBytes(path, bytes);
        const std::string library = LibraryReading(PathOf(path));
        EXPECT_EQ(ProgramReading(PathOf(path)), library);
        if (std::string(name) == "as written" || std::string(name) == "line feeds only")
        {
            // Pins the real content for the two cases sure to be readable. Without it the test
            // would pass even if both readings answered "unread" for every file.
            EXPECT_NE(library.find("9=two\nlines & <tags> \"q\"\tend"), std::string::npos)
                << library;
        }
    }
}

namespace
{
/// Refuses every replacement, as a rename that fails would.
bool RefuseReplacement(const NFilePath&, const NFilePath&)
{
    return false;
}
} // namespace

// Staging must leave the target alone until the commit, and the commit must give the same bytes as
// a direct write. The second half makes the commit fail and expects the old contents and one
// message for each file.
TEST_F(MSRunDataFileTest, AStagedFileIsWhatAWriteMakesAndAFailedOneIsTold)
{
    // Plain texts and texts only the XML library writes (a carriage return, a control).
    const std::pair<const char*, std::string> cases[] = {
        {"plain", "1\t50\t225\t1\n2\t51\t229.5\t1\n"},
        {"markup", "  <&> \"q\" 'a' ]]> \t"},
        {"carriage return", "a\r\nb"},
        {"control", std::string("a\x01"
                                "b")},
    };
    const NFilePath image = PathOf(m_tree / "Raw Images/run.ims");
    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE(name);
        SetSlot(m_tags, 7, text);
        const std::string written = m_tree / (std::string(name) + ".gda");
        const std::string staged = m_tree / (std::string(name) + "-staged.gda");
        ASSERT_TRUE(WriteMSRunDataFile(PathOf(written), image, m_imageId, 1, m_tags));
        // Old contents in the target show when it is replaced: still "old" after staging, the new
        // bytes only after the commit.
        TempFolder::WriteBytes(staged, "old");
        NFileBatch batch;
        ASSERT_TRUE(StageMSRunDataFile(batch, PathOf(staged), image, m_imageId, 1, m_tags));
        EXPECT_EQ(TempFolder::ReadBytes(staged), "old");
        EXPECT_TRUE(batch.Commit());
        EXPECT_EQ(TempFolder::ReadBytes(staged), TempFolder::ReadBytes(written));
    }
    // Checked before the failing half, so it speaks only for the writes and commits that succeed.
    EXPECT_TRUE(m_boxes.Messages().empty());

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE(name);
        SetSlot(m_tags, 7, text);
        const std::string staged = m_tree / (std::string(name) + "-refused.gda");
        TempFolder::WriteBytes(staged, "old");
        MessageRecorder boxes;
        NFileBatch batch;
        ASSERT_TRUE(StageMSRunDataFile(batch, PathOf(staged), image, m_imageId, 1, m_tags));
        // Set only after staging has succeeded, so the failure falls in the commit. The hook is
        // static and would act on later replacements too, so it is cleared straight after; an
        // ASSERT on the commit could return early and leave it set.
        NFile::SetReplaceHook(&RefuseReplacement);
        EXPECT_FALSE(batch.Commit());
        NFile::SetReplaceHook(nullptr);
        EXPECT_EQ(TempFolder::ReadBytes(staged), "old");
        // An ASSERT because the next lines index the first message. The text names the file
        // without its folder, for example "plain-refused.gda.".
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].title, "Save");
        EXPECT_EQ(boxes.Messages()[0].text, "An error has occured when writing the file:\n" +
                                                std::string(name) + "-refused.gda.");
    }
}
