/*
 * Checks how the two matching tolerances and the user stamp pass through XML, and how such a set
 * is copied, compared and shown. Written and ReadInto turn a set into text and back under the same
 * root tag, so a test can feed the reader either real output or a hand-made list. The last test
 * writes the limits of the parameters to a table file.
 */
#include "prefs/MSMatchingParameters.h"

#include "MessageRecorder.h"
#include "base/NBigString.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "command/FloatValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

namespace
{
// The checks here are non-fatal because the fatal ones need a function that returns void.
std::string Written(const UserParameterInformation& set)
{
    NOutputXML writer(NTagName(NStr("Matching Parameters")));
    EXPECT_TRUE(set.WriteXML(writer));
    NBigString text;
    EXPECT_TRUE(writer.WriteToString(text));
    return text.GetText();
}

// Opening the text is checked apart from reading it, so a false result means that the set refused
// the list, not that the XML could not be opened.
bool ReadInto(UserParameterInformation& set, const std::string& text)
{
    NInputXML reader;
    EXPECT_TRUE(reader.OpenText(NStr(text.c_str()), NTagName(NStr("Matching Parameters")),
                                NStr("test"), false));
    return set.ReadXML(reader);
}

// Sets the program-wide stamp name for one test. The destructor puts back an empty name and not
// the previous one, so these scopes must not be nested.
class UserNameScope
{
public:
    explicit UserNameScope(const char* name)
    {
        UserParameterInformation::SetStampUserName(NStr(name));
    }
    ~UserNameScope() { UserParameterInformation::SetStampUserName(NString::Empty()); }
};
} // namespace

TEST(MSMatchingParameters, WrittenAsFloatsAndReadBackWidened)
{
    UserNameScope user("alice");
    const auto set = MSMatchingParameters::Create({0.1, 12.0, true});
    EXPECT_TRUE(set->IsDefined());
    EXPECT_EQ(set->GetStoredVersion(), 1);
    const std::string text = Written(*set);
    EXPECT_NE(text.find("<Box_X>0.1</Box_X>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Box_Y>12</Box_Y>"), std::string::npos) << text;
    EXPECT_NE(text.find("User=\"alice\""), std::string::npos) << text;

    MSMatchingParameters read;
    ASSERT_TRUE(ReadInto(read, text));
    EXPECT_TRUE(read.IsDefined());
    // The value passes through a float: 0.1 is written as "0.1", read as 0.1f and widened, which
    // gives about 0.1000000015 and so differs from the double 0.1. 12 has an exact float form and
    // comes back unchanged.
    EXPECT_EQ(read.tolerances.massTolerance, double(0.1f));
    EXPECT_NE(read.tolerances.massTolerance, 0.1);
    EXPECT_EQ(read.tolerances.timeTolerance, 12.0);
    EXPECT_FALSE(read.tolerances.resetPeptideModifications); // not stored
    EXPECT_STREQ(read.GetUser().GetText(), "alice");
}

TEST(MSMatchingParameters, AListThatDoesNotReadChangesNoTolerance)
{
    // The first list lacks both box elements. The second has a negative Box_X beside a valid
    // Box_Y, and the 3 must not be taken either: the tolerances change together or not at all.
    const char* const texts[] = {
        "<Matching_Parameters User=\"bob\"><Tolerance>0.5</Tolerance></Matching_Parameters>",
        "<Matching_Parameters><Box_X>-1</Box_X><Box_Y>3</Box_Y></Matching_Parameters>",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        MSMatchingParameters set;
        set.tolerances = {0.25, 7.0, false};
        EXPECT_FALSE(ReadInto(set, text));
        EXPECT_FALSE(set.IsDefined());
        EXPECT_EQ(set.tolerances.massTolerance, 0.25);
        EXPECT_EQ(set.tolerances.timeTolerance, 7.0);
    }
}

TEST(MSMatchingParameters, CloneSameAsAndShow)
{
    UserNameScope user("carol");
    const auto set = MSMatchingParameters::Create({0.05, 30.0, true});
    const auto clone = set->Clone();
    EXPECT_TRUE(clone->IsDefined());
    EXPECT_TRUE(clone->tolerances.resetPeptideModifications);
    EXPECT_TRUE(clone->IsSameAs(*set));
    MSMatchingParameters undefined;
    // The reset flag differs too, false here against true in the other set, so it plays no part in
    // the comparison.
    undefined.tolerances = {0.05, 30.0, false};
    EXPECT_TRUE(undefined.IsSameAs(*set)); // the defined flags are not compared
    // The next double above 30 would round to the same float, so this shows that the comparison is
    // exact and made in double.
    undefined.tolerances.timeTolerance = std::nextafter(30.0, 31.0);
    EXPECT_FALSE(undefined.IsSameAs(*set));
    EXPECT_FALSE(undefined.Clone()->IsDefined());

    NString info;
    set->AppendInfoText(info);
    EXPECT_EQ(std::string(set->GetShowText().GetText()),
              std::string("Box:0.05,30\n") + info.GetText());
    EXPECT_STREQ(undefined.GetShowText().GetText(), "Not initialized.");

    // Must exist before Show is called, so that the box is recorded here.
    MessageRecorder boxes;
    EXPECT_TRUE(set->Show());
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Error);
    EXPECT_EQ(boxes.Messages()[0].title, "MS Matching paramaters");
    EXPECT_EQ(boxes.Messages()[0].text, std::string(set->GetShowText().GetText()));
    EXPECT_EQ(boxes.Messages()[0].detail, "");
}

// The schema as a table, for comparison outside the tests.
TEST(MSMatchingParameters, SchemaWrittenAsTable)
{
    std::filesystem::create_directories(SPX_TEST_OUTPUT_DIR);
    std::ofstream tsv(std::string(SPX_TEST_OUTPUT_DIR) + "/matching-parameters.tsv");
    tsv << "item name\tkey\tdefault\tminimum\tmaximum\n";
    const NParameterList::Def& schema = MSMatchingParameters::ParameterList::Instance();
    ASSERT_EQ(schema.GetItemCount(), 2);
    for (int i = 0; i < schema.GetItemCount(); ++i)
    {
        // A cast to a reference throws if an item is not a float definition, which fails the test
        // instead of writing a wrong row.
        const auto& real = dynamic_cast<const FloatValue::Def&>(schema.GetItem(i));
        tsv << real.GetName().GetName().GetText() << '\t' << real.GetKey().GetText() << '\t'
            << real.GetDefault() << '\t' << real.GetMinimum() << '\t' << real.GetMaximum() << '\n';
        EXPECT_EQ(real.GetMaximum(), std::numeric_limits<float>::max());
    }
}
