/*
 * Checks how a gel file's identifier, kind, counters and history are parsed from their stored text
 * and written again. ParseIdentifiers accepts XML beginning with '<', an older form of words
 * separated by white space, or null for no text; when it refuses a text, the outputs keep their
 * values. IdentifiersText writes the XML form and stamps the own record with the current user and
 * time. MakeCopyIdentifiers and RewriteIdentifiers produce the text for a copy, with a new
 * identifier and the source as the last history record. The stamp user name is shared by all tests
 * and is set and cleared by the fixture.
 */
#include "msrun/GelIdentifiers.h"

#include "FixedTimeZone.h"
#include "NoticeRecorder.h"
#include "base/NException.h"
#include "BoundGelID.h"
#include "msrun/GelHistoryArray.h"
#include "msrun/GlobalID.h"
#include "msrun/MSRunRecordCache.h"
#include "msrun/TagParts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr char kOwnId[] = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
constexpr char kSourceId[] = "0f8fad5b-d9cb-469f-a165-70867728950e";

GlobalID Id(const char* text)
{
    return GlobalID(NStr(text));
}

GelID File(const char* path, const char* id, std::int32_t kind)
{
    return BoundGelID(path, Id(id), kind);
}

GelHistoryInfo Record(const char* path, const char* id, std::int32_t version, int peaks)
{
    GelHistoryInfo r;
    // Not the stamp name "carol", so a record that kept its creator can be told from one stamped
    // on writing or reading.
    r.creator = "anna";
    r.date = NTime::FromUnixTime(1331042829);
    r.dataVersion = version;
    r.peakIdCounter = peaks;
    r.annotationIdCounter = 1;
    r.path.SetStoredText(NStr(path));
    r.identifier = Id(id);
    r.kind = 1;
    return r;
}

/// What a parse gave; starts from recognisable values so that untouched outputs show.
struct Parsed
{
    GlobalID identifier = Id("11111111-2222-3333-4444-555555555555");
    std::int32_t kind = -1;
    GelInfo info;
    GelHistoryArray history;

    Parsed()
    {
        // These values show when a parse leaves a field alone. The annotation counter 9, for
        // example, is what remains after a text of form 35, which has no such counter.
        info.creator = "before";
        info.date = NTime::FromUnixTime(1000000000);
        info.dataVersion = 1;
        info.peakIdCounter = 8;
        info.annotationIdCounter = 9;
        history.AddCopy(Record("/runs/old.msi", kSourceId, 30, 2));
    }

    bool Parse(const char* text)
    {
        // The members are both the starting values and the outputs, so a test uses a new object
        // for each text; a second parse would start from the results of the first.
        return ParseIdentifiers(text, identifier, kind, info, &history);
    }

    void ExpectUntouched() const
    {
        // A newly built object supplies the starting values for comparison. The history record is
        // compared with IsEqual, which does not look at its counters.
        const Parsed fresh;
        EXPECT_EQ(identifier, fresh.identifier);
        EXPECT_EQ(kind, -1);
        EXPECT_STREQ(info.creator.GetText(), "before");
        EXPECT_EQ(info.date, fresh.info.date);
        EXPECT_EQ(info.dataVersion, 1);
        EXPECT_EQ(info.peakIdCounter, 8);
        EXPECT_EQ(info.annotationIdCounter, 9);
        // ASSERT leaves just this function when it fails, which is enough to keep the next line
        // from indexing an empty history.
        ASSERT_EQ(history.GetCount(), 1);
        EXPECT_TRUE(history[0]->IsEqual(*fresh.history[0]));
    }
};

/// The text of one own record, as the current form stores it, with the kind as "Type" in
/// "Gel_Id", as "GelType", or neither (an empty kind).
std::string XmlPart(const std::string& version, const std::string& type, const std::string& gelType)
{
    // An empty string leaves the element out altogether and does not store an empty one, since the
    // tests need records that have no kind at all.
    const std::string typeElement = type.empty() ? "" : "        <Type>" + type + "</Type>\n";
    const std::string gelTypeElement =
        gelType.empty() ? "" : "      <GelType>" + gelType + "</GelType>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Gel_History>\n"
           "  <Gels>\n"
           "    <Gel_Information>\n"
           "      <Gel_Id>\n"
           "        <Id>" +
           std::string(kOwnId) +
           "</Id>\n"
           "        <File_Path>/runs/a.msi</File_Path>\n" +
           typeElement +
           "      </Gel_Id>\n"
           "      <Spot_Id>12</Spot_Id>\n"
           "      <Annotation_Id>7</Annotation_Id>\n"
           "      <Version>" +
           version +
           "</Version>\n"
           "      <Date>06/03/2012 14:07:09</Date>\n"
           "      <UserName>carol</UserName>\n" +
           gelTypeElement +
           "    </Gel_Information>\n"
           "  </Gels>\n"
           "</Gel_History>";
}

class GelIdentifiersTest : public ::testing::Test
{
protected:
    // The name set here is the creator that parsing an older text and writing an own record put
    // into the result. It outlives the fixture object, so the destructor clears it for the next
    // test.
    GelIdentifiersTest() { SetStampUserName(NStr("carol")); }
    ~GelIdentifiersTest() override { SetStampUserName(NStr("")); }

    FixedTimeZone m_zone{"UTC"};
    NoticeRecorder m_notices;
};

/// now, truncated to whole seconds as the stored date is.
NTime WholeSecondsNow()
{
    NTime now;
    // The integer division drops the fraction of a second. Without it, a time of 12.7 s taken
    // before writing would lie after the stored 12 s, and the check that the date is not earlier
    // would fail.
    now.SetFileTime(now.GetFileTime() / NTime::kTicksPerSecond * NTime::kTicksPerSecond);
    return now;
}
} // namespace

// A text in the older form with the values it should give. Kind, version and creator are not
// listed, as they are the same for all cases.
struct OlderCase
{
    const char* name;
    const char* text;
    const char* identifier;
    std::int32_t peaks;
    std::int32_t annotations;
};

// GoogleTest finds this function through the namespace of OlderCase and prints the name in place
// of the raw bytes of the struct, so both have to stay in the same namespace.
void PrintTo(const OlderCase& c, std::ostream* out)
{
    *out << c.name;
}

class OlderIdentifiersText : public GelIdentifiersTest,
                             public ::testing::WithParamInterface<OlderCase>
{
};

TEST_P(OlderIdentifiersText, ReadsCountersAndIdentifier)
{
    const OlderCase& c = GetParam();
    Parsed parsed;
    // Taken before the parse, because the older form has no date and gets the time of reading.
    // Whole seconds are not needed here: that time has not passed through stored text.
    const NTime before;
    ASSERT_TRUE(parsed.Parse(c.text)) << m_notices.Describe();
    EXPECT_EQ(parsed.identifier, Id(c.identifier));
    EXPECT_EQ(parsed.kind, 1);
    // The form number at the start of the text is not kept as the version: texts of form 35, 40
    // and 70 all give 35.
    EXPECT_EQ(parsed.info.dataVersion, 35);
    EXPECT_EQ(parsed.info.peakIdCounter, c.peaks);
    EXPECT_EQ(parsed.info.annotationIdCounter, c.annotations);
    EXPECT_STREQ(parsed.info.creator.GetText(), "carol");
    EXPECT_LE(before, parsed.info.date);
    // The older form has no history: the one given stays.
    EXPECT_EQ(parsed.history.GetCount(), 1);
    EXPECT_TRUE(m_notices.notices.empty()) << m_notices.Describe();
}

// The words are the form number, the peak counter, the annotation counter above form 35, an unused
// field above form 69, and the identifier. So "70 3 2 99" and an identifier gives the counters 3
// and 2 and skips 99, while "35 4" and an identifier gives 4 and leaves the annotation counter at
// 9. A last word that is no identifier still reads, as nil.
INSTANTIATE_TEST_SUITE_P(
    Forms, OlderIdentifiersText,
    ::testing::Values(
        OlderCase{"Example", "40 12 7 7c9e6679-7425-40de-944b-e07fc1f90ae7", kOwnId, 12, 7},
        OlderCase{"NegativePeakCounterIsZero", "40 -5 7 7c9e6679-7425-40de-944b-e07fc1f90ae7",
                  kOwnId, 0, 7},
        // Up to form 35 there is no annotation counter: the record keeps its own.
        OlderCase{"NoAnnotationCounterUpTo35", "35 4 7c9e6679-7425-40de-944b-e07fc1f90ae7", kOwnId,
                  4, 9},
        OlderCase{"UnusedFieldAbove69", "70 3 2 99 7c9e6679-7425-40de-944b-e07fc1f90ae7", kOwnId, 3,
                  2},
        OlderCase{"TabsAndLineEnd", "40\t12\t7\t7C9E6679-7425-40DE-944B-E07FC1F90AE7\r\n", kOwnId,
                  12, 7},
        OlderCase{"WordThatIsNoIdentifierGivesNil", "40 12 7 unknown",
                  "00000000-0000-0000-0000-000000000000", 12, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GelIdentifiersTest, DamagedOlderTextsAreRefusedAndChangeNothing)
{
    // A text is refused when a word is missing or the form number is no number. Trailing white
    // space does not count as a word, so "40 12 7 \r\n" still lacks its identifier. The text of
    // form 70 has three words after the number where four are needed.
    const char* const texts[] = {
        "",
        "  ",
        "40",
        "40 12",
        "40 12 7",
        "40 12 7 \r\n",
        "70 1 2 abcdef01-0000-0000-0000-000000000000", // the unused field is missing
        "x 1 2 7c9e6679-7425-40de-944b-e07fc1f90ae7",
        " <Gel_History/>", // not XML: it does not begin with '<'
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        Parsed parsed;
        EXPECT_FALSE(parsed.Parse(text));
        parsed.ExpectUntouched();
    }
}

TEST_F(GelIdentifiersTest, XmlAndOlderFormsReadIntoEqualRecords)
{
    Parsed older;
    // The older text states no kind; it is taken as 1, which is why the XML text is built with
    // "Type" 1. Its version has to be 35, since that is what form 40 reads as.
    ASSERT_TRUE(older.Parse("40 12 7 7c9e6679-7425-40de-944b-e07fc1f90ae7"));
    Parsed xml;
    ASSERT_TRUE(xml.Parse(XmlPart("35", "1", "").c_str())) << m_notices.Describe();

    EXPECT_EQ(xml.identifier, older.identifier);
    EXPECT_EQ(xml.kind, older.kind);
    EXPECT_STREQ(xml.info.creator.GetText(), older.info.creator.GetText());
    EXPECT_EQ(xml.info.dataVersion, older.info.dataVersion);
    EXPECT_EQ(xml.info.peakIdCounter, older.info.peakIdCounter);
    EXPECT_EQ(xml.info.annotationIdCounter, older.info.annotationIdCounter);
    // The older form has no date: it is stamped now. The XML form keeps its own.
    EXPECT_EQ(xml.info.date, NTime::FromUnixTime(1331042829));
    // The XML form replaces the history (here by none).
    EXPECT_EQ(xml.history.GetCount(), 0);
    EXPECT_TRUE(m_notices.notices.empty()) << m_notices.Describe();
}

TEST_F(GelIdentifiersTest, NoPartGivesVersion30AndNoKind)
{
    Parsed parsed;
    // Null means that the file has no such part and counts as success, unlike an empty string,
    // which is refused as damaged.
    ASSERT_TRUE(parsed.Parse(nullptr));
    EXPECT_EQ(parsed.info.dataVersion, 30);
    EXPECT_STREQ(parsed.info.creator.GetText(), "carol");
    // Identifier and kind are not set: the file cannot be opened as an MS-Run.
    EXPECT_EQ(parsed.kind, -1);
    // Compared with a newly built object, since the starting identifier has to be still there.
    EXPECT_EQ(parsed.identifier, Parsed().identifier);
}

TEST_F(GelIdentifiersTest, RecordWithoutKindIsAnMSRunOnlyUpToVersion69)
{
    Parsed upTo69;
    // Up to version 69 a missing kind is taken as 1, so this record reads.
    ASSERT_TRUE(upTo69.Parse(XmlPart("69", "", "").c_str())) << m_notices.Describe();
    EXPECT_EQ(upTo69.kind, 1);
    EXPECT_EQ(upTo69.info.dataVersion, 69);

    Parsed gelTypeOnly;
    // "GelType" alone is enough above version 69 too, and its 0 counts as a kind.
    ASSERT_TRUE(gelTypeOnly.Parse(XmlPart("73", "", "0").c_str()));
    EXPECT_EQ(gelTypeOnly.kind, 0);

    Parsed above69;
    // The XML is well formed and just lacks a kind, so the refusal comes without a notice, as the
    // last check of the test demands.
    EXPECT_FALSE(above69.Parse(XmlPart("73", "", "").c_str()));
    above69.ExpectUntouched();
    EXPECT_TRUE(m_notices.notices.empty()) << m_notices.Describe();
}

TEST_F(GelIdentifiersTest, DamagedXmlIsRefusedWithANoticeAndChangesNothing)
{
    const std::string good = XmlPart("73", "1", "");
    const std::string emptyGels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Gel_History><Gels/></Gel_History>";
    struct Case
    {
        const char* name;
        std::string text;
        // Whether the refusal has to come with a notice. An empty list of records is well formed
        // and is refused silently.
        bool notice;
    };
    // good with every occurrence of from replaced by to.
    auto replaced = [&](const std::string& from, const std::string& to)
    {
        std::string text = good;
        // The search goes on behind the inserted text, so a replacement that contains the searched
        // text cannot make the loop endless. Opening and closing tags both end in "Gel_History>"
        // or "Gels>", so renaming changes the pair and the XML stays well formed.
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    // Each text has a single fault, so that a refusal can be traced to it. NoGelId joins the text
    // before "Gel_Id" to the text from "Spot_Id" on, which takes out the whole element.
    const Case cases[] = {
        {"Truncated", good.substr(0, good.size() / 2), true},
        {"WrongRoot", replaced("Gel_History>", "Gel_Story>"), true},
        {"NoGels", replaced("Gels>", "Runs>"), true},
        {"NoRecord", emptyGels, false},
        {"NegativeSpotId", replaced("<Spot_Id>12<", "<Spot_Id>-1<"), true},
        {"SpotIdNotANumber", replaced("<Spot_Id>12<", "<Spot_Id>many<"), true},
        {"NoDate", replaced("<Date>06/03/2012 14:07:09</Date>", ""), true},
        {"EmptyDate", replaced("06/03/2012 14:07:09", ""), true},
        {"NoGelId",
         good.substr(0, good.find("      <Gel_Id>")) + good.substr(good.find("      <Spot_Id>")),
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The recorder lives as long as the test. Without clearing it, the notices of an earlier
        // case would make NoRecord fail.
        m_notices.notices.clear();
        Parsed parsed;
        EXPECT_FALSE(parsed.Parse(c.text.c_str()));
        parsed.ExpectUntouched();
        EXPECT_EQ(!m_notices.notices.empty(), c.notice) << m_notices.Describe();
    }
}

TEST_F(GelIdentifiersTest, HistoryOfTwoRecordsRoundTrips)
{
    GelHistoryArray history;
    // The counters 20, 21 and 22 differ, so the result shows which of the merged records was kept.
    history.AddCopy(Record("/runs/a.msi", kSourceId, 35, 20));
    history.AddCopy(Record("/runs/a.msi", kSourceId, 73, 21)); // same file: merged on writing
    history.AddCopy(Record("/runs/b.msi", "00000000-0000-0000-0000-00000000000b", 73, 22));
    GelInfo info;
    info.creator = "anna";
    info.date = NTime::FromUnixTime(1331042829);
    info.dataVersion = 73;
    info.peakIdCounter = 12;
    info.annotationIdCounter = 7;

    // In whole seconds, as the stored date is; the time taken afterwards can keep its fraction,
    // because cutting the date only makes it earlier.
    const NTime before = WholeSecondsNow();
    const NString text = IdentifiersText(File("/runs/a crop.msi", kOwnId, 1), info, history);
    const NTime after;
    Parsed parsed;
    ASSERT_TRUE(parsed.Parse(text.GetText())) << m_notices.Describe() << text.GetText();

    EXPECT_EQ(parsed.identifier, Id(kOwnId));
    EXPECT_EQ(parsed.kind, 1);
    EXPECT_EQ(parsed.info.dataVersion, 73);
    EXPECT_EQ(parsed.info.peakIdCounter, 12);
    EXPECT_EQ(parsed.info.annotationIdCounter, 7);
    // The own record is stamped at the moment of writing.
    EXPECT_STREQ(parsed.info.creator.GetText(), "carol");
    EXPECT_LE(before, parsed.info.date);
    EXPECT_LE(parsed.info.date, after);
    ASSERT_EQ(parsed.history.GetCount(), 2);
    // Positions in the list given: record 1 is merged into record 0 on writing, so 0 and 2 are
    // left. The list itself still has its three records, otherwise position 2 would not exist.
    const int expected[] = {0, 2};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const GelHistoryInfo& source = *history[expected[i]];
        EXPECT_TRUE(parsed.history[i]->IsEqual(source));
        EXPECT_EQ(parsed.history[i]->peakIdCounter, source.peakIdCounter);
        EXPECT_EQ(parsed.history[i]->annotationIdCounter, source.annotationIdCounter);
    }
}

TEST_F(GelIdentifiersTest, RecordsReadAgainUnderARecordCacheGiveWhatAFirstReadGives)
{
    GelHistoryArray history;
    history.AddCopy(Record("/runs/a.msi", kSourceId, 35, 20));
    history.AddCopy(Record("/runs/b.msi", "00000000-0000-0000-0000-00000000000b", 73, 22));
    GelInfo info;
    info.dataVersion = 73;
    info.peakIdCounter = 12;
    const NString text = IdentifiersText(File("/runs/a crop.msi", kOwnId, 1), info, history);
    // A second text with another version and kind, read in turn with the first, so that a record
    // kept for one text and given out for the other would show.
    const std::string other = XmlPart("69", "0", "");
    // Both texts are read once before the cache exists; these results are the measure for the
    // later reads.
    Parsed plain;
    Parsed plainOther;
    ASSERT_TRUE(plain.Parse(text.GetText()));
    ASSERT_TRUE(plainOther.Parse(other.c_str()));
    const auto expectSame = [](const Parsed& a, const Parsed& b) {
        EXPECT_EQ(a.identifier, b.identifier);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_STREQ(a.info.creator.GetText(), b.info.creator.GetText());
        // The dates can be compared exactly, because each read takes them from the same stored
        // text and none is stamped on reading.
        EXPECT_EQ(a.info.date, b.info.date);
        EXPECT_EQ(a.info.dataVersion, b.info.dataVersion);
        EXPECT_EQ(a.info.peakIdCounter, b.info.peakIdCounter);
        EXPECT_EQ(a.info.annotationIdCounter, b.info.annotationIdCounter);
        ASSERT_EQ(a.history.GetCount(), b.history.GetCount());
        for (int i = 0; i < a.history.GetCount(); ++i)
            EXPECT_TRUE(a.history[i]->IsEqual(*b.history[i]));
    };

    // Lives to the end of the test, so the parses below all run under it.
    const MSRunRecordCache cache;
    Parsed first;
    ASSERT_TRUE(first.Parse(text.GetText()));
    // The first read's history belongs to it: changing it changes no later read.
    first.history.DeleteAll();
    // The second round reads each text after the other one has been read in between.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        Parsed again;
        ASSERT_TRUE(again.Parse(text.GetText()));
        expectSame(again, plain);
        Parsed againOther;
        ASSERT_TRUE(againOther.Parse(other.c_str()));
        expectSame(againOther, plainOther);
        // Without a history wanted, the given one stays.
        Parsed withoutHistory;
        // The text holds two history records, but a null history means they are not wanted; the
        // starting record with peak counter 2 has to remain.
        ASSERT_TRUE(ParseIdentifiers(text.GetText(), withoutHistory.identifier,
                                     withoutHistory.kind, withoutHistory.info, nullptr));
        EXPECT_EQ(withoutHistory.identifier, plain.identifier);
        EXPECT_EQ(withoutHistory.info.peakIdCounter, 12);
        ASSERT_EQ(withoutHistory.history.GetCount(), 1);
        EXPECT_EQ(withoutHistory.history[0]->peakIdCounter, 2);
    }
    // A record that does not read is told each time.
    const std::string damaged = other.substr(0, other.size() - 5);
    for (int round = 0; round < 2; ++round)
    {
        // Cleared in each round: the second refusal has to give its own notice and not lean on the
        // first.
        m_notices.notices.clear();
        Parsed refused;
        EXPECT_FALSE(refused.Parse(damaged.c_str()));
        refused.ExpectUntouched();
        EXPECT_FALSE(m_notices.notices.empty());
    }
}

TEST_F(GelIdentifiersTest, WriteReadWriteGivesIdenticalText)
{
    GelHistoryArray history;
    history.AddCopy(Record("/runs/a.msi", kSourceId, 35, 20));
    GelInfo info;
    info.dataVersion = 73;
    info.peakIdCounter = 5;
    const GelID file = File("/runs/a crop.msi", kOwnId, 1);
    // The own record is stamped now: retry when the clock passes a second in between.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        // Compared with the clock again after both writes. If the whole second is still the same,
        // both stamps hold the same date and the texts have to match.
        const NTime before = WholeSecondsNow();
        const NString first = IdentifiersText(file, info, history);
        Parsed parsed;
        ASSERT_TRUE(parsed.Parse(first.GetText())) << m_notices.Describe();
        // The path is taken from the original file, because a parse gives back identifier and kind
        // but not the path of the own record.
        const GelID readFile =
            BoundGelID(file.GetPath().GetText(), parsed.identifier, parsed.kind);
        const NString second = IdentifiersText(readFile, parsed.info, parsed.history);
        if (WholeSecondsNow() != before)
            continue;
        EXPECT_STREQ(second.GetText(), first.GetText());
        // One attempt within a single second settles the test; the failure below is reached after
        // five that were not.
        return;
    }
    FAIL() << "the clock never stayed within one second";
}

TEST_F(GelIdentifiersTest, CopyGetsANewIdentifierAndTheSourceAsHistory)
{
    // Kind 1, in contrast to the kind 0 of the known target below, so the result shows which of
    // the two was used.
    const GelID source = File("/runs/a.msi", kSourceId, 1);
    GelInfo sourceInfo;
    sourceInfo.creator = "anna";
    sourceInfo.date = NTime::FromUnixTime(1331042829);
    sourceInfo.dataVersion = 35;
    sourceInfo.peakIdCounter = 12;
    sourceInfo.annotationIdCounter = 7;
    GelHistoryArray sourceHistory;
    sourceHistory.AddCopy(
        Record("/runs/origin.msi", "00000000-0000-0000-0000-00000000000f", 30, 3));

    // A path the registry knows keeps its entry and the entry's kind; a new one gets an entry
    // of the source's kind.
    const GelID known = BoundGelID("/copies/known.msi", Id(kOwnId), 0);
    for (const bool registered : {false, true})
    {
        SCOPED_TRACE(registered ? "KnownPath" : "NewPath");
        const NFilePath target =
            registered ? known.GetPath()
                       : NFilePath(NFilePath::Empty(), NStr("/copies/new-copy.msi"));
        GlobalID newIdentifier;
        const NString text =
            MakeCopyIdentifiers(target, source, sourceInfo, sourceHistory, &newIdentifier);
        Parsed parsed;
        ASSERT_TRUE(parsed.Parse(text.GetText())) << m_notices.Describe();

        // The new identifier is also handed back to the caller and has to be the one stored in the
        // text.
        EXPECT_FALSE(newIdentifier.IsNil());
        EXPECT_NE(newIdentifier, source.GetIdentifier());
        EXPECT_EQ(parsed.identifier, newIdentifier);
        EXPECT_EQ(parsed.kind, registered ? 0 : 1);
        std::int32_t entry = 0;
        // The file registry has to know the new identifier as well, and its entry has to lead to
        // the path of the copy.
        ASSERT_TRUE(GetFileIDManager().FindByIdentifier(newIdentifier, entry));
        EXPECT_TRUE(GetFileIDManager().GetElem(entry).path.IsEqual(target));
        if (registered)
        {
            // A known path gets no second entry: the entry found is the one it had.
            EXPECT_EQ(entry, known.GetEntry());
        }
        // The copy is written with version 73 although the source has 35. The counters 12 and 7
        // are carried over, so that new peaks and annotations in the copy do not take identifiers
        // already in use.
        EXPECT_EQ(parsed.info.dataVersion, 73);
        EXPECT_STREQ(parsed.info.creator.GetText(), "carol");
        EXPECT_EQ(parsed.info.peakIdCounter, 12);
        EXPECT_EQ(parsed.info.annotationIdCounter, 7);

        // The source's own history comes first and the source itself after it, so the order runs
        // from the oldest file to the latest.
        ASSERT_EQ(parsed.history.GetCount(), 2);
        EXPECT_TRUE(parsed.history[0]->IsEqual(*sourceHistory[0]));
        // Built from the same file and info as the copy's history entry. IsEqual does not compare
        // counters, hence the separate check of the peak counter.
        GelHistoryInfo sourceRecord;
        sourceRecord.SetFrom(source, sourceInfo);
        EXPECT_TRUE(parsed.history[1]->IsEqual(sourceRecord));
        EXPECT_EQ(parsed.history[1]->peakIdCounter, 12);
    }
}

TEST_F(GelIdentifiersTest, RewriteReplacesOnlyThePartOfTheSameFile)
{
    const GelID file = File("/runs/a.msi", kOwnId, 1);
    GelInfo info;
    info.dataVersion = 73;
    info.peakIdCounter = 4;
    // Has to outlive the cases below, which keep a plain pointer to its characters.
    const NString stored = IdentifiersText(file, info, GelHistoryArray());
    const NFilePath target(NFilePath::Empty(), NStr("/copies/a.msi"));

    struct Case
    {
        const char* name;
        const char* part; // null: no part
        bool rewritten;
    };
    // OtherFile is a readable text, but its identifier is not that of the file being copied, so it
    // must stay. An unreadable part and a missing one are left alone as well.
    const Case cases[] = {
        {"SameFile", stored.GetText(), true},
        {"OtherFile", "40 12 7 0f8fad5b-d9cb-469f-a165-70867728950e", false},
        {"Unreadable", "<Gel_History>", false},
        {"NoPart", nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TagParts parts;
        if (c.part != nullptr)
            (void)parts.Set(kIdentifiersSlot, NStr(c.part).Duplicate());
        // A pointer, compared as such below: when nothing is rewritten, the very same part has to
        // remain in the slot and not an equal copy.
        const char* before = parts.Get(kIdentifiersSlot);
        GlobalID newIdentifier;
        EXPECT_EQ(RewriteIdentifiers(parts, file, target, &newIdentifier), c.rewritten);
        if (!c.rewritten)
        {
            EXPECT_EQ(parts.Get(kIdentifiersSlot), before);
            continue;
        }
        Parsed parsed;
        ASSERT_TRUE(parsed.Parse(parts.Get(kIdentifiersSlot)));
        EXPECT_EQ(parsed.identifier, newIdentifier);
        EXPECT_NE(parsed.identifier, file.GetIdentifier());
        // The peak counter of the stored part survives the rewriting; identifier and history are
        // what change.
        EXPECT_EQ(parsed.info.peakIdCounter, 4);
        // The stored part had no history, so the single record is the source file itself, under
        // its old path and identifier.
        ASSERT_EQ(parsed.history.GetCount(), 1);
        EXPECT_STREQ(parsed.history[0]->path.GetText(), "/runs/a.msi");
        EXPECT_EQ(parsed.history[0]->identifier, file.GetIdentifier());
    }
}

TEST_F(GelIdentifiersTest, TextThatXmlCannotHoldIsDroppedSoThePartStillReads)
{
    // An empty part would read as a damaged one, and the MS-Run would no longer open.
    SetStampUserName(NStr("car\x01ol"));
    GelInfo info;
    info.dataVersion = 73;
    // The name set above replaces the fixture's "carol" and has the control character 1 in it,
    // which XML 1.0 does not allow.
    const NString text = IdentifiersText(File("/runs/a.msi", kOwnId, 1), info, GelHistoryArray());
    Parsed parsed;
    ASSERT_TRUE(parsed.Parse(text.GetText())) << m_notices.Describe() << text.GetText();
    // Just the character that does not fit is dropped; the letters on both sides of it stay and
    // join up to "carol".
    EXPECT_STREQ(parsed.info.creator.GetText(), "carol");
    EXPECT_EQ(parsed.info.dataVersion, 73);
}
