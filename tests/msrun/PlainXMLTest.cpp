/*
 * Holds the plain XML writer and reader to what the XML library does: a text they accept must give
 * the library's result, and anything else they must decline by returning false, which leaves it to
 * the library. The tests build a parameter list, send it down both routes and compare the texts,
 * or compare the lists read back after Describe has flattened them to one line. Data files are
 * compared byte by byte on disk. Accepting too much is therefore as much a failure as writing
 * something different.
 */
#include "msrun/PlainXML.h"

#include "BoundGelID.h"
#include "NoticeRecorder.h"
#include "TempFolder.h"
#include "base/NBigString.h"
#include "base/NFile.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "command/NParameterList.h"
#include "msrun/FileID.h"
#include "msrun/GelHistoryArray.h"
#include "msrun/GelHistoryParam.h"
#include "msrun/GelIdentifiers.h"
#include "msrun/MSRunDataFile.h"
#include "msrun/SpotsSetParam.h"
#include "msrun/TagParts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr const char* kDeclaration()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
}

// The local static is built on first use, so the tag does not depend on the order in which static
// objects of different files are set up.
const NTagName& Root()
{
    static const NTagName root{NStr("Gel History")};
    return root;
}

// The fixed counters can be found in the text again: 12 as Spot_Id, which the read test edits. The
// identifier is new on each call, so two records never compare equal and texts must come from the
// same list.
GelHistoryInfo Record(const std::string& path, const std::string& creator, std::int32_t kind)
{
    GelHistoryInfo r;
    r.creator = NStr(creator.c_str());
    r.date = NTime::FromUnixTime(1331042829);
    r.dataVersion = 73;
    r.peakIdCounter = 12;
    r.annotationIdCounter = 3;
    r.path.SetStoredText(NStr(path.c_str()));
    r.identifier.Generate();
    r.kind = kind;
    return r;
}

/// The history list of an MS-Run at path with one source record of creator.
std::unique_ptr<NParameterList> HistoryList(const std::string& path, const std::string& creator,
                                            std::int32_t kind)
{
    // The list describes the run itself, with its own identifier and info, followed by one source
    // record whose path is derived from the given one. An odd character in path or creator thus
    // occurs in both places.
    GlobalID own;
    own.Generate();
    const GelID file = BoundGelID(path.c_str(), own, kind);
    GelInfo info;
    info.creator = NStr(creator.c_str());
    info.dataVersion = 73;
    GelHistoryArray history;
    history.AddCopy(Record("/runs/source of " + path, creator, kind));
    std::unique_ptr<NParameterList> list = GetGelHistoryParam().NewList();
    GelHistoryParam::Write(file, info, history, *list);
    return list;
}

/// The text of list as the XML library writes it.
std::string LibraryText(const NParameter& list, const NTagName& root = Root())
{
    NOutputXML writer{root};
    writer.WriteParameters(list);
    NBigString text(1024);
    EXPECT_TRUE(writer.WriteToString(text));
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

/// What GelHistoryParam::Read gives for list, as one line.
std::string Describe(NParameter& list)
{
    // Goes through GelHistoryParam::Read instead of comparing nodes, so two lists count as equal
    // when they give the same records. Dates are compared in their formatted form.
    GlobalID identifier;
    std::int32_t kind = 0;
    GelInfo info;
    GelHistoryArray history;
    if (!GelHistoryParam::Read(list, &identifier, &kind, &info, &history))
        return "unread";
    std::ostringstream out;
    // Takes the base type GelInfo, so it serves both the run itself and the history records, which
    // add a path, identifier and kind.
    const auto record = [&out](const GlobalID& id, std::int32_t k, const GelInfo& i) {
        NString date;
        i.date.Format(date, true, NStr(" "));
        out << id.GetText().GetText() << '|' << k << '|' << i.creator.GetText() << '|'
            << date.GetText() << '|' << i.dataVersion << '|' << i.peakIdCounter << '|'
            << i.annotationIdCounter << ';';
    };
    record(identifier, kind, info);
    for (const GelHistoryInfo* r : history)
    {
        out << r->path.GetText() << ':';
        record(r->identifier, r->kind, *r);
    }
    return out.str();
}

/// What the XML library reads from text; "refused" when it does not read.
std::string LibraryRead(const std::string& text)
{
    NInputXML reader;
    std::unique_ptr<NParameterList> list = GetGelHistoryParam().NewList();
    // ReadParameters runs only if the text opened. The word refused differs from Describe's
    // unread, so a text that the plain reader accepts and the library refuses always shows up as a
    // mismatch.
    if (!reader.OpenText(NStr(text.c_str()), Root(), NStr("test"), false) ||
        !reader.ReadParameters(*list))
        return "refused";
    return Describe(*list);
}

// Changes only the first occurrence. A pattern that is not found fails the test, since the variant
// would otherwise equal the original without notice.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}
} // namespace

TEST(PlainXML, RecordsAreWrittenAsTheLibraryWritesThemOrLeftToIt)
{
    // Every byte in a path and a user name: plain ones give the library's text, others fail.
    for (int c = 1; c < 256; ++c)
    {
        // The loop starts at 1 because a zero byte would end the string passed through c_str().
        const std::string odd(1, char(c));
        const std::unique_ptr<NParameterList> list =
            HistoryList("/runs/a" + odd + "b.ims", "us" + odd + "er", c % 3 - 1);
        // c % 3 - 1 runs through the kinds: 1 gives 0, 2 gives 1, 3 gives -1.
        std::string plain;
        const bool written = WritePlainParameters(Root(), *list, plain);
        // Plain means 0x20 to 0x7E, tab and newline. Carriage return, the other control
        // characters, 0x7F and all bytes from 0x80 are declined. Characters such as the ampersand
        // lie inside the range, so their escapes must match the library's.
        const bool expectPlain = (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n';
        EXPECT_EQ(written, expectPlain) << c;
        if (written)
        {
            EXPECT_EQ(plain, LibraryText(*list)) << c;
        }
    }
}

TEST(PlainXML, EmptyListsAndTextsAreWrittenAsTheLibraryWritesThem)
{
    std::unique_ptr<NParameterList> list = GetGelHistoryParam().NewList();
    std::string plain;
    ASSERT_TRUE(WritePlainParameters(Root(), *list, plain));
    EXPECT_EQ(plain, LibraryText(*list)); // <Gels/>
    // Empty path and user name, and a kind of -1: empty elements must take the same form as the
    // library gives them.
    list = HistoryList("", "", -1);
    ASSERT_TRUE(WritePlainParameters(Root(), *list, plain));
    EXPECT_EQ(plain, LibraryText(*list));
}

TEST(PlainXML, RecordsReadAsTheLibraryReadsThemOrAreLeftToIt)
{
    NoticeRecorder notices;
    // In element text the ampersand and angle brackets are escaped while both quotes stay as they
    // are; the search below pins this down before the variants rely on it.
    const std::unique_ptr<NParameterList> list = HistoryList("/runs/a&<b>\"'.ims", "anna\tb", 1);
    const std::string text = LibraryText(*list);
    const std::string path = "<File_Path>/runs/a&amp;&lt;b&gt;\"'.ims</File_Path>";
    ASSERT_NE(text.find(path), std::string::npos) << text;
    // Texts that the library reads, some of them differently from what they say at first sight.
    const std::vector<std::string> variants = {
        text,
        Replaced(text, "<Spot_Id>", "<Spot_Id> "),
        Replaced(text, "<Spot_Id>12", "<Spot_Id>012"),
        Replaced(text, "<Spot_Id>12", "<Spot_Id>&#x31;2"),
        Replaced(text, "<Version>73</Version>", "<Version>73</Version><!-- c -->"),
        Replaced(text, "<Version>73</Version>", "<Extra>1</Extra><Version>73</Version>"),
        Replaced(text, "<Version>73</Version>\n", "<Version>73</Version>\r\n"),
        Replaced(text, "<UserName>anna\tb</UserName>", "<UserName/>"),
        Replaced(text, "<UserName>anna\tb</UserName>", "<UserName>anna\tb\r</UserName>"),
        Replaced(text, "<GelType>1</GelType>", ""),
        Replaced(text, "<Gels>", "<Gels >"),
        Replaced(text, "<Gels>", "<Gels a=\"1\">"),
        Replaced(text, "<Annotation_Id>3</Annotation_Id>\n      <Version>",
                 "<Version>74</Version>\n      <Annotation_Id>3</Annotation_Id>\n      <Version>"),
        Replaced(text, " encoding=\"UTF-8\"", ""),
        Replaced(text, "<Id>", "<ID>"),
        Replaced(text, "      <Spot_Id>", "\n      <Spot_Id>"),
        Replaced(text, "anna", "<![CDATA[anna]]>"),
        Replaced(text, "anna", "anna&amp;amp;"),
    };
    int plainCount = 0;
    for (const std::string& variant : variants)
    {
        // A new list for each variant, so that nothing left by an earlier read can mix in.
        std::unique_ptr<NParameterList> read = GetGelHistoryParam().NewList();
        // Declining is allowed for a single variant; the count after the loop makes sure that the
        // reader does not decline them all.
        if (!ReadPlainParameters(variant, Root(), *read))
            continue;
        ++plainCount;
        EXPECT_EQ(Describe(*read), LibraryRead(variant)) << variant;
    }
    // Only the text itself and the escaped ampersand are as the writer makes them.
    EXPECT_EQ(plainCount, 2);
    // Compares with the list the text was made from, so this check does not depend on the
    // library's reader.
    std::unique_ptr<NParameterList> read = GetGelHistoryParam().NewList();
    ASSERT_TRUE(ReadPlainParameters(text, Root(), *read));
    EXPECT_EQ(Describe(*read), Describe(*list));
}

TEST(PlainXML, DataFilesAreWrittenAsTheLibraryWritesThem)
{
    TempFolder folder;
    GlobalID image;
    image.Generate();
    std::string every;
    for (int c = 1; c < 128; ++c)
        every += char(c);
    // Plain slots, a slot with every ASCII character (left to the library), an empty one.
    const std::vector<std::vector<std::pair<int, std::string>>> cases = {
        {{1, "1\t50\t225\t1\n2\t51\t229.5\t1\n"}, {10, "<?xml?>&<a>\"q\" 'p'"}, {28, ""}},
        {{0, every}, {5, "x"}},
        {},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        TagParts tags;
        for (const auto& [slot, text] : cases[i])
        {
            // The array includes the terminating zero, hence size() + 1 bytes. It is handed to
            // tags and not deleted here.
            char* copy = new char[text.size() + 1];
            std::memcpy(copy, text.c_str(), text.size() + 1);
            tags.Set(slot, copy);
        }
        // The ampersand and the space in the path make the escaping of the image entry part of the
        // comparison.
        NFilePath imagePath;
        imagePath.SetStoredText(NStr((folder / "Raw Images/r&n.ims").c_str()));
        NFilePath written;
        written.SetStoredText(NStr((folder / ("run" + std::to_string(i) + ".gda")).c_str()));
        ASSERT_TRUE(WriteMSRunDataFile(written, imagePath, image, 1, tags)) << i;

        // The document as the library writes it.
        NOutputXML writer(NTagName(NStr("File")));
        writer.BeginNode(NTagName(NStr("Image")));
        FileID::WriteIdentifier(writer, imagePath, image);
        writer.WriteInt(NTagName(NStr("Type")), 1);
        writer.EndNode();
        writer.BeginNode(NTagName(NStr("Tags")));
        for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
            if (const char* text = tags.Get(slot))
                (void)writer.GetNode()
                    .AddElementWithText(NTagName(NStr("Tag")), NStr(text))
                    .SetAttributeInt(NTagName(NStr("Type")), slot);
        writer.EndNode();
        NFilePath expected;
        expected.SetStoredText(NStr((folder / ("expected" + std::to_string(i))).c_str()));
        ASSERT_TRUE(writer.Save(expected));
        // Bytes are compared, so the declaration, indentation and line ends count too.
        EXPECT_EQ(TempFolder::ReadBytes(written.GetText()),
                  TempFolder::ReadBytes(expected.GetText()))
            << i;
    }
}

TEST(PlainXML, PeakSetsAreWrittenAndReadAsTheLibraryDoes)
{
    NoticeRecorder notices;
    const NTagName root{NStr("Spots Set")};
    const std::unique_ptr<NParameterList> sets = GetSpotsSetParam().NewList();
    std::string plain;
    ASSERT_TRUE(WritePlainParameters(root, *sets, plain));
    EXPECT_EQ(plain, LibraryText(*sets, root)); // no set
    const char* names[] = {"Current Active Peaks", "a&b<c>\"d\"", ""};
    for (const char* name : names)
    {
        NParameter& set = *sets->GetAt(0)->AddNew();
        set.Get(NStr("Name"))->SetString(NStr(name));
        // The set without a name also leaves SpotsNb alone, so an untouched value goes through
        // both writers as well.
        if (*name != '\0')
            set.Get(NStr("SpotsNb"))->SetInt(3);
        set.Get(NStr("SpotsId"))->SetString(NStr("50,49,48"));
    }
    ASSERT_TRUE(WritePlainParameters(root, *sets, plain));
    const std::string library = LibraryText(*sets, root);
    EXPECT_EQ(plain, library);

    std::unique_ptr<NParameterList> read = GetSpotsSetParam().NewList();
    ASSERT_TRUE(ReadPlainParameters(plain, root, *read));
    EXPECT_EQ(read->GetAt(0)->GetCount(), 3);
    // Describe understands only history lists, so the sets are compared by writing them out again
    // with the library.
    EXPECT_EQ(LibraryText(*read, root), library);

    // Elements between the sets: the library reads only the first run of sets; left to it.
    const std::string split =
        Replaced(library, "</Template>\n  <Template>", "</Template>\n  <Other/>\n  <Template>");
    // The list already holds three sets from the read above; start again with an empty one.
    read = GetSpotsSetParam().NewList();
    EXPECT_FALSE(ReadPlainParameters(split, root, *read));
    // With no set, the root is a single empty element directly after the declaration, with no line
    // break: its position equals the declaration's length, 38.
    EXPECT_EQ(LibraryText(*GetSpotsSetParam().NewList(), root).find("<Spots_Set/>"),
              std::string(kDeclaration()).size());
}

TEST(PlainXML, DeepNestingIsLeftToTheLibrary)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // 200000 open elements and no closing one. A reader that called itself for each level could
    // run out of stack here, so the depth has to be limited and the text declined with false.
    for (int i = 0; i < 200000; ++i)
        text += "<a>";
    std::unique_ptr<NParameterList> read = GetGelHistoryParam().NewList();
    EXPECT_FALSE(ReadPlainParameters(text, Root(), *read));
}
