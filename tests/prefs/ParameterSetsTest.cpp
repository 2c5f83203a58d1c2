#include "prefs/DeisotopeParameters.h"
#include "prefs/MSDetectionParameters.h"

#include "MessageRecorder.h"
#include "base/NBigString.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/// The set written as the element "Set" of a document, as text.
std::string Written(const UserParameterInformation& set)
{
    NOutputXML writer(NTagName(NStr("Set")));
    EXPECT_TRUE(set.WriteXML(writer));
    NBigString text;
    EXPECT_TRUE(writer.WriteToString(text));
    return text.GetText();
}

/// Reads text (a document rooted at "Set") into set; the result of ReadXML.
bool ReadInto(UserParameterInformation& set, const std::string& text)
{
    NInputXML reader;
    EXPECT_TRUE(reader.OpenText(NStr(text.c_str()), NTagName(NStr("Set")), NStr("test"), true));
    return set.ReadXML(reader);
}

class UserNameScope
{
public:
    explicit UserNameScope(const char* name) { UserParameterInformation::SetStampUserName(NStr(name)); }
    ~UserNameScope() { UserParameterInformation::SetStampUserName(NString::Empty()); }
};
} // namespace

TEST(ParameterSets, StoredSetReadsBackWithWhoMadeItAndWhen)
{
    UserNameScope user("alice");
    MSDetectionValues2 values;
    values.dilateValue = 3;
    values.intensityThresholdPercent = 0.25f;
    values.maxElutionDuration = 120.0f;
    const std::unique_ptr<MSDetectionParameters2> set = MSDetectionParameters2::Create(values);
    const std::string text = Written(*set);
    EXPECT_NE(text.find("User=\"alice\""), std::string::npos) << text;
    EXPECT_NE(text.find("Version=\"1\""), std::string::npos) << text;

    UserNameScope other("bob");
    MSDetectionParameters2 read;
    EXPECT_TRUE(ReadInto(read, text));
    EXPECT_TRUE(read.IsDefined());
    EXPECT_EQ(read.values, set->values);
    EXPECT_STREQ(read.GetUser().GetText(), "alice");
    EXPECT_EQ(read.GetStoredVersion(), 1);

    // The date reads back to the second, whatever the day of the month (a day above 12 once
    // failed to read and became the time of reading).
    NTime made;
    ASSERT_TRUE(made.Parse(NStr("28/02/2011 14:07:09")));
    MSDetectionParameters2 dated;
    const std::string stamped = std::string("<Set User=\"alice\" Date=\"28/02/2011 14:07:09\" ") +
                                "Version=\"1\"><Dilate_Value>3</Dilate_Value></Set>";
    EXPECT_TRUE(ReadInto(dated, stamped));
    EXPECT_EQ(dated.GetDate(), made);
    MSDetectionParameters2 again;
    EXPECT_TRUE(ReadInto(again, Written(dated)));
    EXPECT_EQ(again.GetDate(), made);
    // A date that does not read leaves the set's own.
    const NTime before = again.GetDate();
    (void)ReadInto(again, "<Set User=\"alice\" Date=\"31/02/11 25:00\" Version=\"1\"/>");
    EXPECT_EQ(again.GetDate(), before);
}

// Without the attributes the values still read; missing values take the reader's defaults.
TEST(ParameterSets, ValuesReadWithoutTheAttributes)
{
    MSDetectionParameters first;
    EXPECT_TRUE(ReadInto(first, "<Set><MassInDa>0.5</MassInDa></Set>"));
    EXPECT_TRUE(first.IsDefined());
    EXPECT_EQ(first.values, (MSDetectionValues{0.5f, 1, 50}));
    EXPECT_EQ(first.GetStoredVersion(), -1);

    DeisotopeParameters deisotope;
    EXPECT_TRUE(ReadInto(deisotope, "<Set User=\"x\"><MaxCharge>7</MaxCharge></Set>"));
    EXPECT_EQ(deisotope.values, (DeisotopeValues{1, 7, 2, 3}));
}

TEST(ParameterSets, ValueOutOfRangeLeavesTheSetUndefined)
{
    MessageRecorder boxes;
    DeisotopeParameters deisotope;
    EXPECT_FALSE(ReadInto(deisotope, "<Set><MinCharge>0</MinCharge></Set>"));
    EXPECT_FALSE(deisotope.IsDefined());
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Parsing Error");
}

TEST(ParameterSets, NewSetsAreUndefinedAndEqualOnlyWhenDefined)
{
    const DeisotopeParameters fresh;
    EXPECT_EQ(fresh.GetStoredVersion(), -1);
    EXPECT_FALSE(fresh.IsSameAs(fresh));
    const auto a = DeisotopeParameters::Create(DeisotopeValues{2, 3, 4, 5});
    UserNameScope user("carol");
    const auto b = DeisotopeParameters::Create(DeisotopeValues{2, 3, 4, 5});
    EXPECT_TRUE(a->IsSameAs(*b));
    EXPECT_STREQ(b->GetUser().GetText(), "carol");
}
