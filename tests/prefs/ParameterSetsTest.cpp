/*
 * Checks how the detection and deisotope parameter sets are stored, compared, copied and
 * described. Written turns a set into XML text and ReadInto fills a set from such text, so most
 * tests build a set, pass it through one or both, and look at the values and at the stamp of user,
 * date and version. The stamp's user name is state shared by the whole process, so tests that look
 * at it hold a UserNameScope while sets are created. The last test writes the item schemas to a
 * table.
 */
#include "prefs/DeisotopeParameters.h"
#include "prefs/MSDetectionParameters.h"

#include "MessageRecorder.h"
#include "base/NBigString.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"

#include <gtest/gtest.h>

#include "command/FloatValue.h"
#include "command/IntValue.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace
{
/// The set written as the element "Set" of a document, as text.
std::string Written(const UserParameterInformation& set)
{
    // The root name must be the one ReadInto opens the text with, so that text made here can be
    // read there.
    NOutputXML writer(NTagName(NStr("Set")));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so works only in a
    // void function.
    EXPECT_TRUE(set.WriteXML(writer));
    NBigString text;
    EXPECT_TRUE(writer.WriteToString(text));
    return text.GetText();
}

/// Reads text (a document rooted at "Set") into set; the result of ReadXML.
bool ReadInto(UserParameterInformation& set, const std::string& text)
{
    // Opening the text is expected to succeed, but the result of ReadXML is handed back unchecked,
    // since some tests rely on the set refusing its contents.
    NInputXML reader;
    EXPECT_TRUE(reader.OpenText(NStr(text.c_str()), NTagName(NStr("Set")), NStr("test"), true));
    return set.ReadXML(reader);
}

// Gives newly stamped sets a user name until the scope ends. The destructor sets the empty name,
// not the previous one, so once an inner scope ends the outer scope's name is no longer in force.
class UserNameScope
{
public:
    explicit UserNameScope(const char* name) { UserParameterInformation::SetStampUserName(NStr(name)); }
    ~UserNameScope() { UserParameterInformation::SetStampUserName(NString::Empty()); }
};
} // namespace

TEST(ParameterSets, StoredSetReadsBackWithWhoMadeItAndWhen)
{
    // Must come before Create, which stamps the set with the name in force at that moment.
    UserNameScope user("alice");
    MSDetectionValues2 values;
    values.dilateValue = 3;
    values.intensityThresholdPercent = 0.25f;
    values.maxElutionDuration = 120.0f;
    const std::unique_ptr<MSDetectionParameters2> set = MSDetectionParameters2::Create(values);
    const std::string text = Written(*set);
    EXPECT_NE(text.find("User=\"alice\""), std::string::npos) << text;
    EXPECT_NE(text.find("Version=\"1\""), std::string::npos) << text;

    // With another name in force, reading "alice" back proves that the user comes from the text
    // and not from the current stamp name.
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
    // Writing the dated set and reading it again checks that the writer's own date form is one the
    // reader takes without loss.
    MSDetectionParameters2 again;
    EXPECT_TRUE(ReadInto(again, Written(dated)));
    EXPECT_EQ(again.GetDate(), made);
    // A date that does not read leaves the set's own.
    const NTime before = again.GetDate();
    (void)ReadInto(again, "<Set User=\"alice\" Date=\"31/02/11 25:00\" Version=\"1\"/>");
    // The set still carries 28/02/2011 from the read before, so a date replaced by the time of
    // reading would show here.
    EXPECT_EQ(again.GetDate(), before);
}

// Without the attributes the values still read; missing values take the reader's defaults.
TEST(ParameterSets, ValuesReadWithoutTheAttributes)
{
    MSDetectionParameters first;
    EXPECT_TRUE(ReadInto(first, "<Set><MassInDa>0.5</MassInDa></Set>"));
    EXPECT_TRUE(first.IsDefined());
    // Just the mass comes from the text; 1 and 50 are the defaults of the other two items.
    EXPECT_EQ(first.values, (MSDetectionValues{0.5f, 1, 50}));
    // Without a Version attribute the stored version is -1, the same as in a set that was never
    // stamped.
    EXPECT_EQ(first.GetStoredVersion(), -1);

    DeisotopeParameters deisotope;
    EXPECT_TRUE(ReadInto(deisotope, "<Set User=\"x\"><MaxCharge>7</MaxCharge></Set>"));
    // MaxCharge 7 comes from the text, while 1, 2 and 3 are defaults. A User attribute on its own,
    // with neither date nor version, does not stop the read.
    EXPECT_EQ(deisotope.values, (DeisotopeValues{1, 7, 2, 3}));
}

TEST(ParameterSets, ValueOutOfRangeLeavesTheSetUndefined)
{
    // Has to exist before the read, because the failing read reports through a message that is
    // counted below.
    MessageRecorder boxes;
    DeisotopeParameters deisotope;
    EXPECT_FALSE(ReadInto(deisotope, "<Set><MinCharge>0</MinCharge></Set>"));
    EXPECT_FALSE(deisotope.IsDefined());
    // ASSERT, since the next line indexes the first message and must not run on an empty list.
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Parsing Error");
}

TEST(ParameterSets, NewSetsAreUndefinedAndEqualOnlyWhenDefined)
{
    const DeisotopeParameters fresh;
    EXPECT_EQ(fresh.GetStoredVersion(), -1);
    // An undefined set does not equal even itself.
    EXPECT_FALSE(fresh.IsSameAs(fresh));
    // Created before the user scope, so a and b carry equal values but different stamps; the
    // comparison must look at the values alone.
    const auto a = DeisotopeParameters::Create(DeisotopeValues{2, 3, 4, 5});
    UserNameScope user("carol");
    const auto b = DeisotopeParameters::Create(DeisotopeValues{2, 3, 4, 5});
    EXPECT_TRUE(a->IsSameAs(*b));
    EXPECT_STREQ(b->GetUser().GetText(), "carol");
}

namespace
{
// The whole-number fields all hold different values (0, 2, 1, 3, 4), so two items swapped in
// writing or reading would show. auxReal is left as the type sets it.
MSDetectionValues2 SomeValues2()
{
    MSDetectionValues2 values;
    values.dilateValue = 0;
    values.erodeValue = 2;
    values.intensityThresholdPercent = 0.0237f;
    values.xMaxDist = 1;
    values.yMaxDist = 3;
    values.yMinSize = 4;
    values.maxElutionDuration = 12.5f;
    values.maxPeakWidth = 0.333333f;
    return values;
}

/// set written and read back into a new set of the same class.
template <class Set> std::unique_ptr<Set> RoundTrip(const Set& set)
{
    auto read = std::make_unique<Set>();
    EXPECT_TRUE(ReadInto(*read, Written(set)));
    return read;
}
} // namespace

// A fractional elution duration was rounded at every save.
TEST(ParameterSets, ElutionDurationKeepsItsFractionAndReadsTheIntegerForm)
{
    const auto set = MSDetectionParameters2::Create(SomeValues2());
    const std::string text = Written(*set);
    // Looks at the text as well as the value, so that a rounding in the writer cannot be mistaken
    // for one in the reader.
    EXPECT_NE(text.find("<Max_Elution_Duration>12.5</Max_Elution_Duration>"), std::string::npos)
        << text;
    EXPECT_EQ(RoundTrip(*set)->values.maxElutionDuration, 12.5f);

    MSDetectionParameters2 old;
    EXPECT_TRUE(ReadInto(old, "<Set><Max_Elution_Duration>150</Max_Elution_Duration></Set>"));
    EXPECT_EQ(old.values.maxElutionDuration, 150.0f);
}

// A set read back from its file is the set it was written from, whatever the window's auxReal
// and the digits lost in writing.
TEST(ParameterSets, SetsReadBackAreTheSameAsTheWrittenOnes)
{
    MSDetectionValues2 fromWindow = SomeValues2();
    // auxReal does not survive storing: 0.0 goes in and 0.01 comes back. The two sets can
    // therefore be the same only if the comparison skips it.
    fromWindow.auxReal = 0.0f;
    const auto second = MSDetectionParameters2::Create(fromWindow);
    const auto secondRead = RoundTrip(*second);
    EXPECT_EQ(secondRead->values.auxReal, 0.01f);
    EXPECT_TRUE(second->IsSameAs(*secondRead));
    EXPECT_TRUE(secondRead->IsSameAs(*second));

    MSDetectionValues firstValues;
    firstValues.SetDefaultsForMassStep(0.0123456789);
    const auto first = MSDetectionParameters::Create(firstValues);
    const auto firstRead = RoundTrip(*first);
    // Makes sure that digits really were lost in writing; if the mass came back exactly, the
    // comparison below would prove nothing about tolerance.
    EXPECT_NE(firstRead->values.massInDa, first->values.massInDa);
    EXPECT_TRUE(first->IsSameAs(*firstRead));

    // Neither class equals the other.
    EXPECT_FALSE(first->IsSameAs(*second));
    EXPECT_FALSE(second->IsSameAs(*first));
}

TEST(ParameterSets, DetectionSetsDifferInEachStoredValue)
{
    // One change to the base values, and whether the changed set must still count as the same.
    struct Case
    {
        const char* what;
        void (*change)(MSDetectionValues2&);
        bool same;
    };
    // Reals are compared to about six significant digits. Against 0.0237, the value 0.0237001
    // differs in the sixth digit and is another set, while 0.02370001 differs in the seventh and
    // is the same one.
    const Case cases[] = {
        {"nothing", [](MSDetectionValues2&) {}, true},
        {"auxReal", [](MSDetectionValues2& v) { v.auxReal = 0.5f; }, true},
        {"dilate", [](MSDetectionValues2& v) { v.dilateValue = 1; }, false},
        {"erode", [](MSDetectionValues2& v) { v.erodeValue = 1; }, false},
        {"threshold 6th digit", [](MSDetectionValues2& v) { v.intensityThresholdPercent = 0.0237001f; }, false},
        {"threshold 7th digit", [](MSDetectionValues2& v) { v.intensityThresholdPercent = 0.02370001f; }, true},
        {"x max dist", [](MSDetectionValues2& v) { v.xMaxDist = 2; }, false},
        {"y max dist", [](MSDetectionValues2& v) { v.yMaxDist = 2; }, false},
        {"y min size", [](MSDetectionValues2& v) { v.yMinSize = 1; }, false},
        {"elution duration", [](MSDetectionValues2& v) { v.maxElutionDuration = 12.6f; }, false},
        {"peak width", [](MSDetectionValues2& v) { v.maxPeakWidth = 0.33334f; }, false},
    };
    const auto base = MSDetectionParameters2::Create(SomeValues2());
    for (const Case& c : cases)
    {
        // Starts again from the base values in each round, so that changes do not add up across
        // cases.
        MSDetectionValues2 values = SomeValues2();
        c.change(values);
        EXPECT_EQ(base->IsSameAs(*MSDetectionParameters2::Create(values)), c.same) << c.what;
    }
    // Only defined sets compare equal.
    const MSDetectionParameters2 fresh;
    EXPECT_FALSE(fresh.IsSameAs(fresh));
}

TEST(ParameterSets, CloneKeepsValuesAndDefinedButTakesANewStamp)
{
    UserNameScope maker("alice");
    MSDetectionParameters2 read;
    ASSERT_TRUE(ReadInto(read, "<Set User=\"bob\" Date=\"28/02/2011 14:07:09\" Version=\"7\">"
                               "<Y_Max_Dist>5</Y_Max_Dist></Set>"));
    // Clone returns the base class, so the cast below checks that the copy kept its own class.
    const std::unique_ptr<DetectionParameters> copy = read.Clone();
    const auto* second = dynamic_cast<const MSDetectionParameters2*>(copy.get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->values, read.values);
    EXPECT_TRUE(second->IsDefined());
    EXPECT_TRUE(second->IsSameAs(read));
    EXPECT_STREQ(second->GetUser().GetText(), "alice");
    EXPECT_EQ(second->GetStoredVersion(), 1);
    // The copy is stamped with the time of cloning; the old date in the text makes the strict
    // comparison hold however fast the test runs.
    EXPECT_GT(second->GetDate(), read.GetDate());

    // Cloning stamps an undefined set too, yet the stamp does not make it defined.
    const MSDetectionParameters fresh;
    const std::unique_ptr<DetectionParameters> freshCopy = fresh.Clone();
    ASSERT_NE(dynamic_cast<const MSDetectionParameters*>(freshCopy.get()), nullptr);
    EXPECT_FALSE(freshCopy->IsDefined());
    EXPECT_STREQ(freshCopy->GetUser().GetText(), "alice");
    EXPECT_EQ(freshCopy->GetStoredVersion(), 1);
}

TEST(ParameterSets, DescriptionAndInfoTexts)
{
    // AppendText replaces what the text held: "old" is gone after the first call, and the first
    // description after the second.
    NString text(NStr("old"));
    MSDetectionParameters2::Create(SomeValues2())->AppendText(text);
    EXPECT_STREQ(text.GetText(), "Dilate_Value=0 ;Erode_Value=2 ;Intensity_Threshold_Percent=0.0237"
                                 " ;X_Max_Dist=1 ;Y_Max_Dist=3 ;Y_Min_Size=4");
    MSDetectionParameters::Create(MSDetectionValues{0.15f, 3, 10000})->AppendText(text);
    EXPECT_STREQ(text.GetText(), "MassInDa=0.15 ;TimeMin=3 ;Contrast=10000");

    MSDetectionParameters2 read;
    ASSERT_TRUE(ReadInto(read, "<Set User=\"bob\" Date=\"28/02/2011 14:07:09\" Version=\"1\"/>"));
    NString date;
    read.GetDate().GetDateTimeText(date, false, NStr(" "));
    const std::string info = std::string("Name:bob\nDate:") + date.GetText() + "\nVersion:1\n";
    // AppendInfoText does append. An empty text gets the info alone, while "Values" is first
    // closed with a line break.
    NString empty;
    read.AppendInfoText(empty);
    EXPECT_EQ(std::string(empty.GetText()), info);
    NString some(NStr("Values"));
    read.AppendInfoText(some);
    EXPECT_EQ(std::string(some.GetText()), "Values\n" + info);
}

// The schemas as a table, for comparison outside the tests.
TEST(ParameterSets, SchemasWrittenAsTable)
{
    // The folder must exist first, since opening an ofstream does not create directories.
    std::filesystem::create_directories(SPX_TEST_OUTPUT_DIR);
    std::ofstream tsv(std::string(SPX_TEST_OUTPUT_DIR) + "/parameter-sets.tsv");
    tsv << "set\titem name\tkey\tkind\tdefault\tminimum\tmaximum\n";
    const std::pair<const char*, const NParameterList::Def*> schemas[] = {
        {"MSDetectionParameters", &MSDetectionParameters::ParameterList::Instance()},
        {"MSDetectionParameters2", &MSDetectionParameters2::ParameterList::Instance()},
        {"DeisotopeParameters", &DeisotopeParameters::ParameterList::Instance()},
    };
    int realItems = 0;
    for (const auto& [name, schema] : schemas)
        for (int i = 0; i < schema->GetItemCount(); ++i)
        {
            const NParameter::Def& item = schema->GetItem(i);
            tsv << name << '\t' << item.GetName().GetName().GetText() << '\t'
                << item.GetKey().GetText() << '\t';
            if (const auto* real = dynamic_cast<const FloatValue::Def*>(&item))
            {
                ++realItems;
                tsv << "real\t" << real->GetDefault() << '\t' << real->GetMinimum() << '\t'
                    << real->GetMaximum() << '\n';
            }
            else
            {
                // A cast to a reference throws when the item is neither real nor integer, so a new
                // kind of item fails the test instead of being left out of the table.
                const auto& whole = dynamic_cast<const IntValue::Def&>(item);
                tsv << "integer\t" << whole.GetDefault() << '\t' << whole.GetMinimum() << '\t'
                    << whole.GetMaximum() << '\n';
            }
            EXPECT_TRUE(item.IsOptional()) << name << ' ' << item.GetKey().GetText();
        }
    // Counted over all the schemas together; adding a real item, or turning an integer item into a
    // real one, means changing this number.
    EXPECT_EQ(realItems, 4);
}
