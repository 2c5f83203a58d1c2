/*
 * Checks how a gel's own record and its history go into a parameter list, from there into XML
 * text, and back. Write puts the history first and the own record last; Read takes the last
 * element as the own record and hands out those before it as history. The helpers build fixed
 * records, turn a list into text and back, or compose XML by hand where a test needs elements left
 * out. Each test runs in a fixed time zone and records notices, so that it can demand that none
 * came up.
 */
#include "msrun/GelHistoryParam.h"

#include "FixedTimeZone.h"
#include "NoticeRecorder.h"
#include "base/NBigString.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "BoundGelID.h"
#include "msrun/GelHistoryArray.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

GelHistoryInfo SourceRecord()
{
    GelHistoryInfo r;
    r.creator = "anna";
    r.date = NTime::FromUnixTime(1331042829); // 2012-03-06 14:07:09 UTC
    r.dataVersion = 35;
    r.peakIdCounter = 12;
    r.annotationIdCounter = 7;
    r.path.SetStoredText(NStr("/data/runs/a.msi"));
    (void)r.identifier.FromString(NStr("0f8fad5b-d9cb-469f-a165-70867728950e"));
    r.kind = 1;
    return r;
}

// Path and identifier differ from those of SourceRecord, so the own record and the source are two
// files.
GelID OwnFile()
{
    return BoundGelID("/data/runs/a crop.msi",
                      GlobalID(NStr("7c9e6679-7425-40de-944b-e07fc1f90ae7")), 1);
}

GelInfo OwnInfo()
{
    GelInfo info;
    // Holds an ampersand and angle brackets, which XML has to escape in the text and give back
    // unchanged on reading.
    info.creator = "bob & <co>";
    info.date = NTime::FromUnixTime(1600000000); // 2020-09-13 12:26:40 UTC
    info.dataVersion = 73;
    info.peakIdCounter = 3;
    info.annotationIdCounter = 0;
    return info;
}

std::string WriteText(const NParameter& list)
{
    NOutputXML writer{NTagName(NStr("Gel History"))};
    writer.WriteParameters(list);
    NBigString text;
    // EXPECT and not ASSERT: GoogleTest's ASSERT returns without a value, which does not compile
    // in a function that returns a string.
    EXPECT_TRUE(writer.WriteToString(text));
    return text.GetText();
}

// Gives null when the text does not open or its parameters do not read, so a caller has to check
// the result before using it.
std::unique_ptr<NParameterList> ReadList(const std::string& text)
{
    std::unique_ptr<NParameterList> list = GetGelHistoryParam().NewList();
    NInputXML reader;
    // The order matters: the parameters are read only after the text has opened.
    if (!reader.OpenText(NStr(text.c_str()), NTagName(NStr("Gel History")), NStr("test"), true) ||
        !reader.ReadParameters(*list))
        return nullptr;
    return list;
}

/// One "Gel_Information" element; gelId is the body of "Gel_Id" and gelType the "GelType"
/// element, either may be empty.
std::string Element(const std::string& gelId, int spotId, const std::string& gelType)
{
    return "    <Gel_Information>\n"
           "      <Gel_Id>\n" +
           gelId +
           "      </Gel_Id>\n"
           "      <Spot_Id>" +
           std::to_string(spotId) +
           "</Spot_Id>\n"
           "      <Annotation_Id>0</Annotation_Id>\n"
           "      <Version>35</Version>\n"
           "      <Date>06/03/2012 14:07:09</Date>\n"
           "      <UserName>anna</UserName>\n" +
           gelType + "    </Gel_Information>\n";
}

// An empty string is allowed and gives a "Gels" element without any record.
std::string Document(const std::string& elements)
{
    return std::string(kDeclaration) + "<Gel_History>\n  <Gels>\n" + elements +
           "  </Gels>\n</Gel_History>";
}

// Leaves out "Type", so that a test can append it or read a record without it.
constexpr char kIdAndPath[] = "        <Id>0f8fad5b-d9cb-469f-a165-70867728950e</Id>\n"
                              "        <File_Path>/data/runs/a.msi</File_Path>\n";

class GelHistoryParamTest : public ::testing::Test
{
protected:
    // Has to be in place before a test writes or reads a date: 1331042829 is stored as 14:07:09
    // only while local time is UTC.
    FixedTimeZone m_zone{"UTC"};
    NoticeRecorder m_notices;
};
} // namespace

TEST_F(GelHistoryParamTest, WritesTheExactStoredForm)
{
    GelHistoryArray history;
    history.AddCopy(SourceRecord());
    // Of two merged records the first stays, so the text must show the counter 12 and not 99.
    GelHistoryInfo again = SourceRecord();
    again.peakIdCounter = 99;
    history.AddCopy(again); // same file as the one before: merged
    const std::unique_ptr<NParameterList> list = GetGelHistoryParam().NewList();
    GelHistoryParam::Write(OwnFile(), OwnInfo(), history, *list);

    // The whole text is compared, so indentation, element order and the missing line end after the
    // root belong to the stored form. The kind appears twice, as "Type" inside "Gel_Id" and as
    // "GelType" after the user name. Dates put the day before the month, as 13/09/2020 shows.
    EXPECT_EQ(WriteText(*list), std::string(kDeclaration) +
                                    "<Gel_History>\n"
                                    "  <Gels>\n"
                                    "    <Gel_Information>\n"
                                    "      <Gel_Id>\n"
                                    "        <Id>0f8fad5b-d9cb-469f-a165-70867728950e</Id>\n"
                                    "        <File_Path>/data/runs/a.msi</File_Path>\n"
                                    "        <Type>1</Type>\n"
                                    "      </Gel_Id>\n"
                                    "      <Spot_Id>12</Spot_Id>\n"
                                    "      <Annotation_Id>7</Annotation_Id>\n"
                                    "      <Version>35</Version>\n"
                                    "      <Date>06/03/2012 14:07:09</Date>\n"
                                    "      <UserName>anna</UserName>\n"
                                    "      <GelType>1</GelType>\n"
                                    "    </Gel_Information>\n"
                                    "    <Gel_Information>\n"
                                    "      <Gel_Id>\n"
                                    "        <Id>7c9e6679-7425-40de-944b-e07fc1f90ae7</Id>\n"
                                    "        <File_Path>/data/runs/a crop.msi</File_Path>\n"
                                    "        <Type>1</Type>\n"
                                    "      </Gel_Id>\n"
                                    "      <Spot_Id>3</Spot_Id>\n"
                                    "      <Annotation_Id>0</Annotation_Id>\n"
                                    "      <Version>73</Version>\n"
                                    "      <Date>13/09/2020 12:26:40</Date>\n"
                                    "      <UserName>bob &amp; &lt;co&gt;</UserName>\n"
                                    "      <GelType>1</GelType>\n"
                                    "    </Gel_Information>\n"
                                    "  </Gels>\n"
                                    "</Gel_History>");
    EXPECT_TRUE(m_notices.notices.empty()) << m_notices.Describe();
}

TEST_F(GelHistoryParamTest, ReadsBackTheOwnRecordApartFromTheHistory)
{
    GelHistoryArray history;
    history.AddCopy(SourceRecord());
    // The identifier is that of the first record, but the other path keeps the two from being
    // merged on writing. Kind 0 must come back as 0 and not as a missing kind.
    GelHistoryInfo second = SourceRecord();
    second.path.SetStoredText(NStr("/data/runs/b.msi"));
    second.kind = 0;
    // The largest signed 32-bit value has to pass through the text without overflowing.
    second.annotationIdCounter = 2147483647;
    history.AddCopy(second);
    const std::unique_ptr<NParameterList> written = GetGelHistoryParam().NewList();
    GelHistoryParam::Write(OwnFile(), OwnInfo(), history, *written);
    const std::string text = WriteText(*written);

    const std::unique_ptr<NParameterList> list = ReadList(text);
    ASSERT_NE(list, nullptr) << m_notices.Describe();
    GlobalID identifier;
    // Starts at a value other than the expected 1, so a kind that is not set would show.
    std::int32_t kind = -1;
    GelInfo info;
    GelHistoryArray readHistory;
    readHistory.AddCopy(SourceRecord()); // replaced, not appended to
    ASSERT_TRUE(GelHistoryParam::Read(*list, &identifier, &kind, &info, &readHistory));

    EXPECT_EQ(identifier, OwnFile().GetIdentifier());
    EXPECT_EQ(kind, 1);
    EXPECT_STREQ(info.creator.GetText(), "bob & <co>");
    EXPECT_EQ(info.date, OwnInfo().date);
    EXPECT_EQ(info.dataVersion, 73);
    EXPECT_EQ(info.peakIdCounter, 3);
    EXPECT_EQ(info.annotationIdCounter, 0);
    // Two and not three: the own record, stored last, is not part of the history given out.
    ASSERT_EQ(readHistory.GetCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        // IsEqual leaves the counters out, so they are compared separately.
        EXPECT_TRUE(readHistory[i]->IsEqual(*history[i]));
        EXPECT_EQ(readHistory[i]->peakIdCounter, history[i]->peakIdCounter);
        EXPECT_EQ(readHistory[i]->annotationIdCounter, history[i]->annotationIdCounter);
    }

    // And the list read writes the same text again.
    EXPECT_EQ(WriteText(*list), text);
    EXPECT_TRUE(m_notices.notices.empty()) << m_notices.Describe();
}

TEST_F(GelHistoryParamTest, KindComesFromGelIdThenGelTypeElseIsNone)
{
    struct Case
    {
        const char* name;
        std::string type;
        std::string gelType;
        std::int32_t kind;
    };
    // "Type" goes before "GelType": 1 and 5 together give 1. Zero is a real kind and wins as well,
    // while -1 means that neither element was there.
    const Case cases[] = {
        {"Both", "        <Type>1</Type>\n", "      <GelType>5</GelType>\n", 1},
        {"GelTypeOnly", "", "      <GelType>5</GelType>\n", 5},
        {"TypeOnly", "        <Type>0</Type>\n", "", 0},
        {"Neither", "", "", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<NParameterList> list =
            ReadList(Document(Element(kIdAndPath + c.type, 4, c.gelType)));
        ASSERT_NE(list, nullptr) << m_notices.Describe();
        // No case expects 77, so Read has to set the kind even when the result is -1.
        std::int32_t kind = 77;
        // Outputs that are not wanted may be null; here just the kind is asked for.
        ASSERT_TRUE(GelHistoryParam::Read(*list, nullptr, &kind, nullptr, nullptr));
        EXPECT_EQ(kind, c.kind);
    }
    EXPECT_TRUE(m_notices.notices.empty()) << m_notices.Describe();
}

TEST_F(GelHistoryParamTest, OwnRecordIsNeverMergedIntoASourceOfTheSameFile)
{
    // A source and the own record naming one file: the own counters must survive, or new peaks
    // would take identifiers already in use.
    const std::string body = "        <Type>1</Type>\n";
    // Both elements have the same path and identifier; the counters 4 and 40 tell them apart. The
    // last one is the own record.
    const std::unique_ptr<NParameterList> list =
        ReadList(Document(Element(kIdAndPath + body, 4, "") + Element(kIdAndPath + body, 40, "")));
    ASSERT_NE(list, nullptr) << m_notices.Describe();
    GelInfo info;
    GelHistoryArray history;
    ASSERT_TRUE(GelHistoryParam::Read(*list, nullptr, nullptr, &info, &history));
    // Merging the whole list before splitting off the own record would keep the first element, and
    // the counter would fall back from 40 to 4.
    EXPECT_EQ(info.peakIdCounter, 40);
    ASSERT_EQ(history.GetCount(), 1);
    EXPECT_EQ(history[0]->peakIdCounter, 4);
}

TEST_F(GelHistoryParamTest, EmptyHistoryReadsAsNothingAndLeavesTheOutputs)
{
    const std::unique_ptr<NParameterList> list = ReadList(Document(""));
    ASSERT_NE(list, nullptr) << m_notices.Describe();
    // The outputs get values beforehand, so that any change made by the failing read would show.
    GlobalID identifier(NStr("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
    std::int32_t kind = 5;
    GelInfo info;
    info.peakIdCounter = 8;
    GelHistoryArray history;
    history.AddCopy(SourceRecord());
    // The text itself is well formed and ReadList accepts it; Read answers false because there is
    // no last element to take as the own record.
    EXPECT_FALSE(GelHistoryParam::Read(*list, &identifier, &kind, &info, &history));
    EXPECT_EQ(identifier, OwnFile().GetIdentifier());
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(info.peakIdCounter, 8);
    EXPECT_EQ(history.GetCount(), 1);
}
