/*
 * Checks category definitions, the rules their labels must meet, the filters that select them and
 * the arrays that hold, merge and store them. Message boxes go to a recorder, so a test can
 * compare their text or show that none appeared. Lists make a round trip through a parameter list
 * and an XML document, and a list that fails to read must leave the array unchanged. Numeric types
 * run through the whole file: 0 is Set, 1 Auto-Numbering, 2 Text and 3 Number.
 */
#include "prefs/AnnotationCategoryDataManager.h"
#include "prefs/CategoryFilter.h"
#include "prefs/GelDescriptionCategoryManager.h"
#include "prefs/ParseNumber.h"
#include "prefs/PreferenceSchemas.h"

#include "MessageRecorder.h"
#include "base/NBigString.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NStringArray.h"
#include "base/NTagName.h"
#include "base/ReportAssertion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string Text(const NBaseString& s)
{
    return MessageRecorder::Std(s);
}

// Name and type are set together; the attribute word keeps its default, so tests that need other
// attributes set them afterwards.
CategoryData Definition(const char* name, int type, bool unique)
{
    CategoryData data;
    data.SetNameAndType(NStr(name), type);
    data.unique = unique;
    return data;
}

// Has no base class, so a handler for std::exception does not catch it and EXPECT_THROW can tell
// it from other errors.
struct Raised
{
};

// Leaves by exception, so the code that asserted does not carry on past the failed condition. The
// parameters are there to match the reporter's signature.
[[noreturn]] void ThrowRaised(const char*, const char*, const char*, int)
{
    throw Raised{};
}

/// Assertions throw Raised while it lives.
class RaisingReporter
{
public:
    // Keeps the reporter it replaces and puts it back on destruction, also when a test leaves
    // early. Copying is deleted because a second destructor would install the old reporter again
    // at the wrong time.
    RaisingReporter() : m_previous(InstallAssertionReporter(&ThrowRaised)) {}
    ~RaisingReporter() { InstallAssertionReporter(m_previous); }
    RaisingReporter(const RaisingReporter&) = delete;
    RaisingReporter& operator=(const RaisingReporter&) = delete;

private:
    NAssertionReporter m_previous;
};

// A label already in use, loaded before the text is judged. The value is kNoNumber when the label
// has no numeric reading.
struct SeenLabel
{
    const char* text;
    double value;
};

// Filled by position in the table below, so a new field in the middle would shift the entries
// after it. The name also becomes part of the test's name.
struct ConstraintCase
{
    const char* name;
    int type;
    bool unique;
    std::vector<SeenLabel> seen;
    std::string text;
    bool accepted;
    std::string message; // empty: no box
};

// Longer than the 100 characters a message quotes. Both long texts stand before the table because
// objects in one file are initialized in order and the table copies them.
const std::string k150(150, 'x');
// 99 ASCII characters and a two-byte one make the first 100 characters.
const std::string kAccented = std::string(99, 'a') + "\xC3\xA9" + "bbb";

// Blanks around a number are accepted, text after it is not. Uniqueness of numbers has a
// tolerance: 1.000000001 and 0.999999995 count as 1, while 1.0001 does not. A seen label without a
// value counts as 0. Texts compare without regard to case. Auto-numbered labels may repeat even in
// a unique category. The accented text is cut after 101 bytes, since its hundredth character takes
// two; a cut at 100 bytes would split it.
const std::vector<ConstraintCase> kConstraintCases = {
    {"SetIgnoresCase", 0, false, {}, "protein", true, ""},
    {"SetRefusesOtherText", 0, false, {}, "Proteins", false,
     "The label 'Proteins' should be equal to the category name.\nBecause its category 'Protein' "
     "is a Set."},
    {"NumberPlain", 3, false, {}, "12", true, ""},
    {"NumberBetweenBlanks", 3, false, {}, " 12 ", true, ""},
    {"NumberExponent", 3, false, {}, "1e3", true, ""},
    {"NumberTrailingLetters", 3, false, {}, "12abc", false,
     "The label '12abc' is not a number.\nThe category 'Protein' is numerical."},
    {"NumberTwoWords", 3, false, {}, "12 34", false,
     "The label '12 34' is not a number.\nThe category 'Protein' is numerical."},
    {"NumberEmpty", 3, false, {}, "", false,
     "The label '' is not a number.\nThe category 'Protein' is numerical."},
    {"LongTextQuotedByHundredCharacters", 1, false, {}, k150, false,
     "The label '" + std::string(100, 'x') + "' is not a number.\nThe category 'Protein' is "
                                             "numerical."},
    {"QuoteKeepsWholeCharacters", 3, false, {}, kAccented, false,
     "The label '" + kAccented.substr(0, 101) + "' is not a number.\nThe category 'Protein' is "
                                                "numerical."},
    {"TextEmpty", 2, false, {}, "", false, "The label of 'Protein' can not be empty."},
    {"UniqueNumberWithinTolerance", 3, true, {{"1", 1.0}}, "1.000000001", false,
     "The value '1.000000001' already exists.\nThe category 'Protein' does not allow identical "
     "values."},
    {"UniqueNumberBeyondTolerance", 3, true, {{"1", 1.0}}, "1.0001", true, ""},
    {"UniqueNumberBelowNeighbour", 3, true, {{"5", 5.0}, {"1", 1.0}}, "0.999999995", false,
     "The value '0.999999995' already exists.\nThe category 'Protein' does not allow identical "
     "values."},
    {"UniqueNumberLabelWithoutValueCountsAsZero", 3, true, {{"mm", kNoNumber}}, "0", false,
     "The value '0' already exists.\nThe category 'Protein' does not allow identical values."},
    {"UniqueTextIgnoresCase", 2, true, {{"abc", kNoNumber}}, "ABC", false,
     "The label 'ABC' already exists.\nThe category 'Protein' does not allow identical labels."},
    {"UniqueTextOtherText", 2, true, {{"abc", kNoNumber}}, "abd", true, ""},
    {"NotUniqueTextRepeats", 2, false, {{"abc", kNoNumber}}, "abc", true, ""},
    {"UniqueAutoNumberingRepeats", 1, true, {{"4", 4.0}}, "4", true, ""},
    {"UnknownTypeSilent", 4, false, {}, "anything", false, ""},
};

// Empty because its parameter holds the whole case and the test body creates the rest.
class CheckConstraintCases : public ::testing::TestWithParam<ConstraintCase>
{
};
} // namespace

TEST_P(CheckConstraintCases, JudgesTextWithItsMessage)
{
    const ConstraintCase& c = GetParam();
    MessageRecorder boxes;
    CategoryData::CheckConstraint check(Definition("Protein", c.type, c.unique));
    // Labels are loaded in table order, which need not be sorted: one case loads 5 before 1 and
    // must still find the neighbour 1.
    for (const SeenLabel& label : c.seen)
        check.LoadLabel(NStr(label.text), label.value);
    // The length is passed along instead of being found from the terminator.
    const NStr text(c.text.c_str(), int(c.text.size()));
    // Judged twice: with false the verdict must come without a box, with true the same verdict may
    // show one. A failing check must therefore not change what the second call sees.
    EXPECT_EQ(check.CheckText(text, false), c.accepted);
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_EQ(check.CheckText(text, true), c.accepted);
    // Covers the accepted texts and also type 4, which is refused without a word even when
    // messages are wanted.
    if (c.message.empty())
    {
        EXPECT_TRUE(boxes.Messages().empty());
        return;
    }
    ASSERT_EQ(boxes.Messages().size(), 1u);
    const MessageRecorder::Message& box = boxes.Messages()[0];
    EXPECT_EQ(box.kind, NMessageKind::Error);
    EXPECT_EQ(box.title, "Parsing Error");
    EXPECT_EQ(box.text, c.message);
    EXPECT_EQ(box.detail, "");
    // The box offers to silence later notices, which the next test makes use of.
    EXPECT_EQ(box.checkBox, NTaskDialogPresenter::kDoNotNotify);
}

// GoogleTest takes letters, digits and underscores in these names and needs them to be unique, so
// the case names follow that rule.
INSTANTIATE_TEST_SUITE_P(Texts, CheckConstraintCases, ::testing::ValuesIn(kConstraintCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Silencing one refusal silences the other four kinds too.
TEST(CheckConstraint, RefusalsShareOneNotifyKey)
{
    MessageRecorder boxes;
    // The recorder answers the first box as if its button were pressed with the check box ticked.
    // The Text and Number refusals after it still return false but show nothing, which leaves one
    // message in total.
    boxes.Answer(NTaskDialogPresenter::kFirstButton | NTaskDialogPresenter::kDoNotNotify);
    CategoryData::CheckConstraint set(Definition("Protein", 0, false));
    EXPECT_FALSE(set.CheckText(NStr("x"), true));
    CategoryData::CheckConstraint text(Definition("Protein", 2, false));
    EXPECT_FALSE(text.CheckText(NStr(""), true));
    CategoryData::CheckConstraint number(Definition("Protein", 3, true));
    // Makes the text "1" a repeated value, so this refusal is about uniqueness and not about the
    // form of the number.
    number.LoadLabel(NStr("1"), 1.0);
    EXPECT_FALSE(number.CheckText(NStr("1"), true));
    EXPECT_EQ(boxes.Messages().size(), 1u);
}

TEST(CategoryDataBase, AttributeWords)
{
    CategoryDataBase fresh;
    // Bits 8 and 9 are clear and the others set. Bit 9 carries the persistent flag, so a fresh
    // category is not persistent.
    EXPECT_EQ(fresh.GetAttributes(), 0xFFFFFCFFu);
    EXPECT_EQ(CategoryData().GetAttributes(), 0xFFFFFCFFu);

    CategoryDataBase builtIn;
    builtIn.SetAttributes(CategoryDataBase::kBuiltInAttributes);
    EXPECT_TRUE(builtIn.IsPersistent());
    // Bits 0 to 2 are clear, the rest set. With bit 8 present, bit 9 is taken over into the
    // persistent flag.
    EXPECT_EQ(builtIn.GetAttributes(), 0xFFFFFFF8u);
    builtIn.SetAttributes(0x0000001Fu); // without bit 8: the flag stays, bit 9 as given
    EXPECT_TRUE(builtIn.IsPersistent());
    // The word is returned as given, with bit 9 clear, although IsPersistent is still true: the
    // flag and the word are kept apart here.
    EXPECT_EQ(builtIn.GetAttributes(), 0x0000001Fu);

    struct EffectiveCase
    {
        int type;
        bool editable;
    };
    for (const EffectiveCase c : {EffectiveCase{0, false}, EffectiveCase{1, false},
                                  EffectiveCase{2, true}, EffectiveCase{3, true}})
    {
        SCOPED_TRACE(c.type);
        CategoryDataBase data(NStr("C"), c.type);
        // The bit is set in the stored word for each type, but HasAttribute also weighs the type:
        // labels of Set and Auto-Numbering do not count as editable. Code that asks for permission
        // needs HasAttribute, not the raw word.
        EXPECT_EQ((data.GetAttributes() & CategoryDataBase::kEditLabelsBit) != 0, true);
        EXPECT_EQ(data.HasAttribute(CategoryDataBase::kEditLabelsBit), c.editable);
    }
}

TEST(CategoryDataBase, TypeNames)
{
    // Numbers on both sides of the range 0 to 3, and one far beyond it, give an empty name.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "Set"}, {1, "Auto-Numbering"}, {2, "Text"}, {3, "Number"}, {4, ""}, {-1, ""},
        {1000, ""}};
    for (const auto& [type, name] : cases)
        EXPECT_EQ(Text(GetCategoryTypeName(type)), name) << type;
}

TEST(CategoryData, AssignKeepingAttributesTakesOnlyThePersistentBit)
{
    CategoryData target = Definition("Organ", 2, false);
    // Few bits are set, so any bit taken over from the source's nearly full default word would
    // show up.
    target.SetAttributes(0x0000000Fu);
    CategoryData source = Definition("Organ", 3, true);
    source.SetPersistent(true);
    source.externalEngine = "https://engine.example/";
    source.color = QColor(1, 2, 3);
    target.AssignKeepingAttributes(source);
    // 0x0F | 0x200 = 0x20F: the target's own bits stay and bit 9 comes from the source.
    EXPECT_EQ(target.GetAttributes(), 0x0000020Fu);
    EXPECT_TRUE(target.IsPersistent());
    EXPECT_EQ(target.GetType(), 3);
    EXPECT_TRUE(target.unique);
    // The attribute words still differ in other bits, so Differs does not count those; name, type,
    // uniqueness, engine and colour have been taken over.
    EXPECT_FALSE(target.Differs(source));
}

TEST(CategoryFilter, TypeRulesAndAttributeMasks)
{
    struct FilterCase
    {
        const char* name;
        std::vector<int> rules;
        std::vector<bool> matchesType; // types 0..3
    };
    // One rule per type. 0 shuts a type out. 2 leaves it open, unless some type has rule 1: then
    // those with 1 pass and the ones with 2 do not. So 2, 2, 1, 1 admits Text and Number, and 0,
    // 2, 2, 2 admits everything but Set.
    const std::vector<FilterCase> cases = {
        {"AllAny", {2, 2, 2, 2}, {true, true, true, true}},
        {"TextAndNumber", {2, 2, 1, 1}, {false, false, true, true}},
        {"AllButSet", {0, 2, 2, 2}, {false, true, true, true}},
    };
    for (const FilterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CategoryFilter filter;
        for (int i = 0; i < 4; ++i)
            filter.SetTypeRule(i, c.rules[std::size_t(i)]);
        for (int type = 0; type < 4; ++type)
            EXPECT_EQ(filter.Matches(CategoryDataBase(NStr("C"), type)),
                      c.matchesType[std::size_t(type)])
                << type;
    }

    // Both requirements must hold: the copy bit set and the persistent bit clear. Each of the two
    // categories that fail breaks just one of them.
    CategoryFilter copyable;
    copyable.Require(CategoryDataBase::kCopyLabelsBit, true);
    copyable.Require(CategoryDataBase::kPersistentBit, false);
    CategoryDataBase plain(NStr("C"), 2);
    CategoryDataBase persistent(NStr("C"), 2);
    persistent.SetPersistent(true);
    CategoryDataBase notCopyable(NStr("C"), 2);
    // Clears three bits of an otherwise full word. The persistent bit is among them, so the
    // refusal can come only from the copy bit.
    notCopyable.SetAttributes(~CategoryDataBase::kCopyLabelsBit & ~CategoryDataBase::kPersistentBit &
                              ~CategoryDataBase::kKeepWhenUnusedBit);
    EXPECT_TRUE(copyable.Matches(plain));
    EXPECT_FALSE(copyable.Matches(persistent));
    EXPECT_FALSE(copyable.Matches(notCopyable));

    CategoryFilter hidden;
    // The visibility rule has its own slot beside the types. With 0 the filter passes when
    // MatchesInPane is given false and refuses when it is given true.
    hidden.SetTypeRule(CategoryFilter::kVisibilityRule, 0);
    EXPECT_TRUE(hidden.MatchesInPane(plain, false));
    EXPECT_FALSE(hidden.MatchesInPane(plain, true));
}

TEST(CategoryArray, AddSortedInNaturalOrder)
{
    AnnotationCategoryDataManager array;
    // Already in natural order, with digits compared as numbers; comparing character by character
    // would put Cat10 before Cat2.
    for (const char* name : {"Cat1", "Cat2", "Cat10"})
        ASSERT_TRUE(array.Add(std::make_unique<CategoryData>(Definition(name, 2, false))));
    // Cat3 goes between Cat2 and Cat10, at index 2.
    EXPECT_EQ(array.AddSorted(std::make_unique<CategoryData>(Definition("Cat3", 2, false))), 2);
    // Names are compared without regard to case, so cat2 is a duplicate. The 0 returned is not a
    // new position: the count stays at 4 and the Cat2 in place keeps type 2.
    EXPECT_EQ(array.AddSorted(std::make_unique<CategoryData>(Definition("cat2", 3, false))), 0);
    NStringArray names;
    array.GetNames(names);
    ASSERT_EQ(names.GetCount(), 4);
    const char* expected[] = {"Cat1", "Cat2", "Cat3", "Cat10"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Text(*names[i]), expected[i]);
    EXPECT_EQ(array[1].GetType(), 2);
}

TEST(CategoryArray, MergeKeepsExistingAndWarnsOfOtherTypes)
{
    MessageRecorder boxes;
    AnnotationCategoryDataManager target;
    // The target ends up with ALPHA, Gamma and DELTA, each matching a name in other. Two of them
    // differ in type and one does not.
    target.Add(std::make_unique<CategoryData>(Definition("ALPHA", 3, false)));
    AnnotationCategoryDataManager other;
    other.Add(std::make_unique<CategoryData>(Definition("Alpha", 2, true)));
    other.Add(std::make_unique<CategoryData>(Definition("Beta", 2, true)));
    other.Add(std::make_unique<CategoryData>(Definition("Gamma", 1, false)));
    other.Add(std::make_unique<CategoryData>(Definition("Delta", 0, false)));
    target.Add(std::make_unique<CategoryData>(Definition("Gamma", 1, false)));
    target.Add(std::make_unique<CategoryData>(Definition("DELTA", 2, false)));

    // Beta is the one name the target lacks, so it is appended at index 3. ALPHA keeps its
    // spelling, type and uniqueness. The warning lists Alpha and Delta as spelled in other; Gamma
    // has the same type and is left out.
    EXPECT_TRUE(target.Merge(other, true));
    ASSERT_EQ(target.GetCount(), 4);
    EXPECT_EQ(Text(target[0].GetName()), "ALPHA");
    EXPECT_EQ(target[0].GetType(), 3);
    EXPECT_FALSE(target[0].unique);
    EXPECT_EQ(Text(target[3].GetName()), "Beta");
    EXPECT_TRUE(target[3].unique);
    // The target holds a copy of its own, so the two arrays do not share an element.
    EXPECT_NE(&target[3], &other[1]);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Warning);
    EXPECT_EQ(boxes.Messages()[0].title, "Categories");
    EXPECT_EQ(boxes.Messages()[0].text, "Some categories have similar name but different type");
    EXPECT_EQ(boxes.Messages()[0].detail,
              "The following categories have similar name: \n Alpha\n Delta\nbut different type.");

    // The type conflicts are still there, but false keeps the warning back; the merge itself
    // succeeds as before.
    EXPECT_TRUE(target.Merge(other, false));
    EXPECT_EQ(boxes.Messages().size(), 1u);
}

TEST(CategoryArray, CopyFromClonesEveryKind)
{
    GelDescriptionCategoryManager source;
    // The array holds two kinds of element, the base and a derived one, so a copy has to go by the
    // kind of each.
    source.Add(std::make_unique<GelCategoryData>(NStr("Operator")));
    source.Add(std::make_unique<CategoryDataBase>(NStr("Dye"), 3));
    GelDescriptionCategoryManager copy;
    // This entry must be gone afterwards: CopyFrom replaces the content instead of adding to it.
    copy.Add(std::make_unique<CategoryDataBase>(NStr("Old"), 2));
    copy.CopyFrom(source);
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(Text(copy[1].GetName()), "Dye");
    EXPECT_EQ(copy[1].GetType(), 3);
    EXPECT_NE(&copy[0], &source[0]);
}

namespace
{
// The array fills a parameter list made by def, and the writer puts that list under a Document
// root. ReadList goes the same way back and expects the same root name.
std::string WriteList(const CategoryArray<CategoryData>& array, const NParameterList::Def& def)
{
    const std::unique_ptr<NParameterList> list = def.NewList();
    array.Write(*list);
    NOutputXML writer(NTagName(NStr("Document")));
    writer.WriteParameters(*list);
    NBigString out;
    EXPECT_TRUE(writer.WriteToString(out));
    return out.GetText();
}

// Returns false both when the text does not open as a Document and when the array refuses the
// list, so callers cannot tell the two apart.
template <class T>
bool ReadList(CategoryArray<T>& array, const std::string& document, const NParameterList::Def& def)
{
    NInputXML reader;
    const NStr text(document.c_str(), int(document.size()));
    if (!reader.OpenText(text, NTagName(NStr("Document")), NStr("test"), false))
        return false;
    const std::unique_ptr<NParameterList> list = def.NewList();
    return array.Read(reader, *list);
}

// Serves twice: as a list of the wrong kind for annotation categories, and as a good list for gel
// categories.
const char* const kGelList = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Document>"
                             "<Gel_Categories><Category><Label>Operator</Label><Type>3</Type>"
                             "<Is_Persistent>1</Is_Persistent></Category></Gel_Categories>"
                             "</Document>";
} // namespace

TEST(CategoryArray, WriteAndReadBack)
{
    // Between them the two entries cover a persistent unique one with an engine address and a
    // plain one, and their order must survive as well.
    AnnotationCategoryDataManager written;
    CategoryData organ = Definition("Organ", 0, true);
    organ.SetPersistent(true);
    organ.externalEngine = "https://engine.example/?id=";
    written.Add(std::make_unique<CategoryData>(organ));
    written.Add(std::make_unique<CategoryData>(Definition("Mass", 3, false)));
    const std::string document = WriteList(written, CategoriesParam::Instance());

    AnnotationCategoryDataManager read;
    ASSERT_TRUE(ReadList(read, document, CategoriesParam::Instance()));
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(Text(read[0].GetName()), "Organ");
    EXPECT_EQ(read[0].GetType(), 0);
    EXPECT_TRUE(read[0].IsPersistent());
    EXPECT_TRUE(read[0].unique);
    EXPECT_EQ(Text(read[0].externalEngine), "https://engine.example/?id=");
    EXPECT_EQ(Text(read[1].GetName()), "Mass");
    EXPECT_EQ(read[1].GetType(), 3);
}

// A list that cannot be read, or whose entries are of another kind, leaves the array as it was:
// a later save must not make a partial read permanent.
TEST(CategoryArray, DamagedListLeavesArrayAsItWas)
{
    // In the first document entry A is valid and B has type 9, outside 0 to 3. Adding entries
    // while reading would leave A behind, so the list has to be read to its end before the array
    // changes. The second document breaks off inside a tag.
    const std::vector<std::pair<const char*, std::string>> unreadable = {
        {"TypeOutOfRange",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Document><Categories><Category>"
         "<Label>A</Label><Type>1</Type></Category><Category><Label>B</Label><Type>9</Type>"
         "</Category></Categories></Document>"},
        {"NotXml", "<Document><Categories><Category><Label>A</Lab"},
    };
    for (const auto& [name, document] : unreadable)
    {
        SCOPED_TRACE(name);
        AnnotationCategoryDataManager array;
        // An entry in place beforehand shows that a failed read neither empties the array nor adds
        // to it.
        array.Add(std::make_unique<CategoryData>(Definition("Kept", 2, false)));
        EXPECT_FALSE(ReadList(array, document, CategoriesParam::Instance()));
        ASSERT_EQ(array.GetCount(), 1);
        EXPECT_EQ(Text(array[0].GetName()), "Kept");
    }

    // Lives to the end of the test. The wrong-kind list must raise an assertion, and the good read
    // after it would fail the test if it raised one too.
    RaisingReporter raising;
    AnnotationCategoryDataManager array;
    array.Add(std::make_unique<CategoryData>(Definition("Kept", 2, false)));
    // Gel entries offered to an annotation array are a programming error, reported by assertion
    // instead of a false result. The exception passes through Read, and the array must still hold
    // just its old entry.
    EXPECT_THROW((void)ReadList(array, kGelList, GelCategoriesParam::Instance()), Raised);
    ASSERT_EQ(array.GetCount(), 1);
    EXPECT_EQ(Text(array[0].GetName()), "Kept");

    // The same document succeeds with the matching array, so the refusal above was due to the kind
    // of entry and not to the text.
    GelDescriptionCategoryManager gel;
    ASSERT_TRUE(ReadList(gel, kGelList, GelCategoriesParam::Instance()));
    ASSERT_EQ(gel.GetCount(), 1);
    EXPECT_EQ(gel[0].GetType(), 3);
}

TEST(ReportConstraintViolations, DetailListsPositiveCounts)
{
    struct ReportCase
    {
        int wrongType;
        int notUnique;
        bool show;
        std::string detail; // empty: no box
    };
    const std::string heading = "The following categories constraints are not verified:\n";
    // A count of 0 leaves its line out, and two zeros leave out the whole box even when show is
    // true. With show false no box appears whatever the counts. The wording stays plural for 1.
    const std::vector<ReportCase> cases = {
        {3, 0, true, heading + "  - 3 labels have not the right type\n"},
        {0, 2, true, heading + "  - 2 labels are not unique\n"},
        {1, 4, true,
         heading + "  - 1 labels have not the right type\n  - 4 labels are not unique\n"},
        {0, 0, true, ""},
        {3, 2, false, ""},
    };
    for (const ReportCase& c : cases)
    {
        SCOPED_TRACE(c.detail);
        // Declared inside the loop so that boxes from one case are not counted in the next.
        MessageRecorder boxes;
        ReportConstraintViolations(c.wrongType, c.notUnique, c.show);
        if (c.detail.empty())
        {
            EXPECT_TRUE(boxes.Messages().empty());
            continue;
        }
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Error);
        EXPECT_EQ(boxes.Messages()[0].title, "Categories constraints");
        EXPECT_EQ(boxes.Messages()[0].text, "Unverified categories constraints");
        EXPECT_EQ(boxes.Messages()[0].detail, c.detail);
        // Unlike a refused label, this report has no check box to silence it.
        EXPECT_EQ(boxes.Messages()[0].checkBox, 0);
    }
}
