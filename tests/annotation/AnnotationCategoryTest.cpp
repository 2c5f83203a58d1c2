/*
 * Tests annotation categories on the fixture's MS-Run: how label texts are normalised, how values
 * are shared, searched, sorted and checked, and who is told of a change. Categories come either
 * from MakeCategory, which sets up the shared definition first, or from setting a label under a
 * name. The tests then compare what the category, its values, the annotations and the manager
 * report. Later parts cover deleting the values, the nearest annotation, copying to another run,
 * and the scan that counts labels breaking their category's rules.
 */
#include "AnnotationWorld.h"

#include "MessageRecorder.h"
#include "annotation/CategoryConstraints.h"
#include "annotation/LandmarkCategory.h"
#include "prefs/ParseNumber.h"

#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
using AnnotationCategories = AnnotationWorld;

/// A category of the given type in the MS-Run, made through a definition of that name.
AnnotationCategory& MakeCategory(AnnotationManager& manager, const char* name, int type,
                                 bool unique)
{
    // The definition gets its type and uniqueness before the category is made from it. It is
    // shared and found by name, so calling this again with the same name changes the existing
    // definition instead of adding one.
    CategoryData& definition = SharedCategoryData::FindOrCreate(NStr(name));
    definition.SetNameAndType(definition.GetName(), type);
    definition.unique = unique;
    return manager.FindOrCreateCategory(NStr(name));
}
} // namespace

TEST_F(AnnotationCategories, LabelTextsAreNormalisedByType)
{
    struct TextCase
    {
        const char* name;
        int type;
        std::vector<const char*> values;  // labels set first, one annotation each
        const char* text;
        const char* expected;
    };
    // Auto numbering keeps a free positive number and otherwise gives the largest used number plus
    // one. With 1, 2 and 5 in use, "3" stays, while "2" is taken and "-4", "abc", "0" and the
    // empty text are no usable numbers, so those become 5 + 1 = 6. A huge value such as 1e300 is
    // ignored, leaving 3 + 1 = 4. A fraction takes up its whole part: 7.5 blocks 7, so the next is
    // 8. The step past 2147483647 must not wrap round.
    const TextCase cases[] = {
        {"AutoEmptyTakesNext", CategoryDataBase::kAutoNumbering, {"1", "2", "5"}, "", "6"},
        {"AutoFreeNumberStays", CategoryDataBase::kAutoNumbering, {"1", "2", "5"}, "3", "3"},
        {"AutoTakenNumber", CategoryDataBase::kAutoNumbering, {"1", "2", "5"}, "2", "6"},
        {"AutoNegative", CategoryDataBase::kAutoNumbering, {"1", "2", "5"}, "-4", "6"},
        {"AutoNoNumber", CategoryDataBase::kAutoNumbering, {"1", "2", "5"}, "abc", "6"},
        {"AutoZero", CategoryDataBase::kAutoNumbering, {"1", "2", "5"}, "0", "6"},
        {"AutoFirst", CategoryDataBase::kAutoNumbering, {}, "", "1"},
        {"AutoHugeValuesCountAsNone", CategoryDataBase::kAutoNumbering, {"1e300", "3"}, "", "4"},
        {"AutoLargestInt", CategoryDataBase::kAutoNumbering, {"2147483647"}, "", "2147483648"},
        {"AutoTakenFraction", CategoryDataBase::kAutoNumbering, {"7.5"}, "7", "8"},
        {"SetIsTheName", CategoryDataBase::kSet, {}, "anything", "Members"},
        {"TextTrimmed", CategoryDataBase::kText, {}, "  word \t", "word"},
        {"TextAllBlank", CategoryDataBase::kText, {}, "   ", ""},
        {"NumberTrimmed", CategoryDataBase::kNumber, {}, " 3.5 mm ", "3.5 mm"},
    };
    int n = 0;
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A set category normalises any text to its own name, so its row needs the fixed name
        // "Members". The other rows get a fresh name each, because values left by an earlier row
        // would shift the automatic numbers of the next.
        const std::string name = c.type == CategoryDataBase::kSet ? "Members" : "Cat" + std::to_string(++n);
        AnnotationCategory& category = MakeCategory(*manager, name.c_str(), c.type, false);
        for (const char* value : c.values)
            (void)AnnotationAt(1, 1)->AddLabelValue(NStr(name.c_str()), NStr(value));
        NString normalised;
        // The check must not use up the number it proposes. If it made a value for "3", the
        // SetLabel below would find 3 taken and show 6 instead.
        EXPECT_TRUE(category.CheckLabelText(NStr(c.text), normalised));
        EXPECT_EQ(Std(normalised), c.expected);
        // The label set with that text shows the same text.
        AnnotationLabel* label = AnnotationAt(2, 2)->SetLabel(NStr(name.c_str()), NStr(c.text));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(Std(label->GetValueText()), c.expected);
    }
}

TEST_F(AnnotationCategories, ValuesAreSharedIgnoringCaseAndKeepTheirFirstText)
{
    (void)AnnotationAt(1, 1)->SetLabel(NStr("Comment"), NStr("Kidney"));
    (void)AnnotationAt(2, 2)->SetLabel(NStr("Comment"), NStr("KIDNEY"));
    AnnotationCategory& comment = *manager->FindCategory(NStr("Comment"));
    // "KIDNEY" must find the value made for "Kidney" rather than add a second one, which leaves
    // one value with two users.
    ASSERT_EQ(comment.GetValueCount(), 1);
    EXPECT_EQ(Std(comment.GetValues()[0]->GetText()), "Kidney");
    EXPECT_EQ(comment.GetValues()[0]->GetUserCount(), 2);
    // Renaming a value keeps the text index right.
    (void)comment.GetValues()[0]->SetValue(NStr("Liver"));
    EXPECT_EQ(comment.FindValue(NStr("kidney")), nullptr);
    EXPECT_EQ(comment.FindValue(NStr("LIVER")), comment.GetValues()[0]);
}

// Values made, renamed and deleted at random, many of one text in different letter cases: the
// search by text always finds the last value whose text equals it ignoring case.
TEST_F(AnnotationCategories, TextSearchFollowsEveryChangeOfTheValues)
{
    AnnotationCategory& names = MakeCategory(*manager, "Name", CategoryDataBase::kText, false);
    CategoryLabel& anchor = *names.CreateValue(NStr("anchor")); // keeps the category
    // The fixed seed repeats the same sequence on each run, so a step number printed by a failure
    // can be reached again.
    std::mt19937 random(85);
    std::vector<std::string> words;
    // 7919 shares no factor with 1000, so the 400 numbers all differ and no two words are equal by
    // chance. The tail of 0 to 12 letters varies the length: i = 1 gives "Word 919q" and i = 2
    // gives "Word 838qq".
    for (int i = 0; i < 400; ++i)
        words.push_back("Word " + std::to_string(i * 7919 % 1000) + std::string(i % 13, 'q'));
    // Raises each letter with even odds. It draws from the same generator as the steps, so adding
    // or dropping a call changes the whole sequence that follows.
    const auto cased = [&](const std::string& word) {
        std::string text = word;
        for (char& c : text)
            if (random() % 2 == 0)
                c = char(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    // Gives the key of the model map, under which all spellings of one word meet.
    const auto folded = [](std::string text) {
        for (char& c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    for (int step = 0; step < 4000; ++step)
    {
        // A copy, since the step below may add to or remove from the category's own list. It is
        // never empty, because the anchor is neither deleted nor renamed; the remainder by its
        // size relies on that.
        const std::vector<CategoryLabel*> values = names.GetValues();
        CategoryLabel* some = values[random() % values.size()];
        const std::string word = cased(words[random() % words.size()]);
        // Two in five steps create, two in five delete and one in five renames. Creating and
        // deleting balance, so the list does not grow steadily and words keep disappearing and
        // coming back.
        switch (random() % 5)
        {
        case 0:
        case 1:
            (void)names.CreateValue(NStr(word.c_str()));
            break;
        case 2:
        case 3:
            // The value is deleted directly, not through the category. The searches below then
            // show whether its destruction also took it out of the list and the text search.
            if (some != &anchor)
                delete some;
            break;
        default:
            if (some != &anchor)
                (void)some->SetValue(NStr(word.c_str()));
            break;
        }
        // The model is rebuilt from the plain list after each step. Going through it in order and
        // overwriting leaves the last value of each text, which is the one FindValue has to
        // return.
        std::map<std::string, CategoryLabel*> last;
        for (CategoryLabel* value : names.GetValues())
            last[folded(Std(value->GetText()))] = value;
        // Every text now and then, else a sample.
        for (std::size_t i = 0; i < words.size(); i += step % 100 == 99 ? 1 : 1 + random() % 40)
        {
            // The word is respelled at random for the search, and a word without a value must give
            // null. On steps 99, 199 and so on all 400 words are tried; otherwise the index
            // advances by 1 to 40 at a time.
            const auto it = last.find(folded(words[i]));
            ASSERT_EQ(names.FindValue(NStr(cased(words[i]).c_str())),
                      it == last.end() ? nullptr : it->second)
                << words[i] << " at step " << step;
        }
    }
}

TEST_F(AnnotationCategories, SortedValuesFollowTypeAndChanges)
{
    AnnotationCategory& numbers = MakeCategory(*manager, "Mass", CategoryDataBase::kNumber, false);
    AnnotationCategory& texts = MakeCategory(*manager, "Name", CategoryDataBase::kText, false);
    for (const char* text : {"10", "9", "100.5", "-1", "x"})
        (void)AnnotationAt(1, 1)->SetLabel(NStr("Mass"), NStr(text));
    for (const char* text : {"a10", "A2", "b1", "a1"})
        (void)AnnotationAt(1, 1)->SetLabel(NStr("Name"), NStr(text));

    // Reduces the values to their texts, so that a failure prints readable lists instead of
    // pointers.
    auto texts_of = [](const std::vector<CategoryLabel*>& values) {
        std::vector<std::string> out;
        for (const CategoryLabel* v : values)
            out.push_back(Std(v->GetText()));
        return out;
    };
    // "x" has no number: it counts as the largest double and sorts last.
    EXPECT_EQ(texts_of(numbers.GetSortedValues()),
              (std::vector<std::string>{"-1", "9", "10", "100.5", "x"}));
    // Letter case is ignored and digits inside a text compare as numbers: 2 comes before 10, which
    // puts "A2" between "a1" and "a10". A plain character comparison would put "a10" before "A2".
    EXPECT_EQ(texts_of(texts.GetSortedValues()),
              (std::vector<std::string>{"a1", "A2", "a10", "b1"}));

    // Untouched: the very same array, not sorted again.
    const std::vector<CategoryLabel*>* first = &texts.GetSortedValues();
    // The order is copied because first points at the category's own array; comparing that array
    // with itself would not notice a changed order.
    const std::vector<CategoryLabel*> order = *first;
    EXPECT_EQ(&texts.GetSortedValues(), first);
    EXPECT_EQ(texts.GetSortedValues(), order);

    // A value deleted after a sort never comes back from the sorted view.
    CategoryLabel* gone = texts.FindValue(NStr("a10"));
    delete gone;
    EXPECT_EQ(texts_of(texts.GetSortedValues()), (std::vector<std::string>{"a1", "A2", "b1"}));
    (void)texts.FindValue(NStr("b1"))->SetValue(NStr("a0"));
    // Renaming must also make the sorted view stale: as "a0" the former last value has to move to
    // the front.
    EXPECT_EQ(texts_of(texts.GetSortedValues()), (std::vector<std::string>{"a0", "a1", "A2"}));
}

TEST_F(AnnotationCategories, CheckValueJudgesAgainstTheOtherValues)
{
    MessageRecorder messages;
    // This category holds 1, 5 and "x"; the last has no number and so takes up the place of zero
    // in the uniqueness check.
    AnnotationCategory& unique = MakeCategory(*manager, "Mass", CategoryDataBase::kNumber, true);
    for (const char* text : {"1", "5", "x"})
        (void)AnnotationAt(1, 1)->SetLabel(NStr("Mass"), NStr(text));
    AnnotationCategory& names = MakeCategory(*manager, "Name", CategoryDataBase::kText, true);
    (void)AnnotationAt(1, 1)->SetLabel(NStr("Name"), NStr("abc"));
    const CategoryLabel* one = unique.FindValue(NStr("1"));
    const CategoryLabel* x = unique.FindValue(NStr("x"));
    const CategoryLabel* abc = names.FindValue(NStr("abc"));
    // Values without number count as zeros, one each.
    AnnotationCategory& heights = MakeCategory(*manager, "Height", CategoryDataBase::kNumber, true);
    AnnotationCategory& widths = MakeCategory(*manager, "Width", CategoryDataBase::kNumber, true);
    for (const char* text : {"x", "y"})
        (void)AnnotationAt(1, 1)->SetLabel(NStr("Height"), NStr(text));
    for (const char* text : {"x", "-0"})
        (void)AnnotationAt(1, 1)->SetLabel(NStr("Width"), NStr(text));
    const CategoryLabel* heightX = heights.FindValue(NStr("x"));
    const CategoryLabel* widthX = widths.FindValue(NStr("x"));
    const CategoryLabel* widthZero = widths.FindValue(NStr("-0"));

    struct CheckCase
    {
        const char* name;
        AnnotationCategory* category;
        const char* text;
        // The value being edited, which is left out of the comparison; null when the text is meant
        // for a new value.
        const CategoryLabel* replaced;
        bool accepted;
    };
    // Numbers count as equal within a small tolerance: 1.000000001 collides with 1, while 1.0001
    // does not. "0" collides with "x" in Mass and becomes free once "x" is the value replaced. In
    // Height it stays refused, because "y" still counts as zero after "x" is left out. In Width
    // either of "x" and "-0" keeps zero taken when the other is replaced, whereas 1e-7 is far
    // enough from zero to pass.
    const CheckCase cases[] = {
        {"WithinTolerance", &unique, "1.000000001", nullptr, false},
        {"BeyondTolerance", &unique, "1.0001", nullptr, true},
        {"OwnOldValueExcluded", &unique, "1.000000001", one, true},
        {"NoNumberCountsAsZero", &unique, "0", nullptr, false},
        {"NoNumberReplaced", &unique, "0", x, true},
        {"NotANumber", &unique, "abc", nullptr, false},
        {"FarValue", &unique, "3", nullptr, true},
        {"TextIgnoresCase", &names, "ABC", nullptr, false},
        {"TextOwnOldValue", &names, "ABC", abc, true},
        {"TextNew", &names, "abd", nullptr, true},
        {"TextEmpty", &names, "", nullptr, false},
        {"OtherNoNumberStays", &heights, "0", heightX, false},
        {"RealZeroStays", &widths, "0", widthX, false},
        {"NoNumberStays", &widths, "0.000000001", widthZero, false},
        {"NoZeroLeft", &widths, "1e-7", nullptr, true},
    };
    for (const CheckCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.category->CheckValue(NStr(c.text), false, c.replaced), c.accepted);
    }
    EXPECT_TRUE(messages.Messages().empty());
    // The second argument decides whether a refusal is also shown. The rows above passed false and
    // left no box; this call must leave exactly one.
    EXPECT_FALSE(unique.CheckValue(NStr("5"), true, nullptr));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Parsing Error");
    EXPECT_EQ(messages.Messages()[0].text,
              "The value '5' already exists.\nThe category 'Mass' does not allow identical values.");
    // By name, through the manager: a definition without category here checks alone.
    EXPECT_TRUE(manager->CheckValue(NStr("Bookmark"), NStr("new")));
    // This test sets up no "Nowhere", and a name that is not known is refused.
    EXPECT_FALSE(manager->CheckValue(NStr("Nowhere"), NStr("new")));
}

TEST_F(AnnotationCategories, TouchMarksTheMSRunExceptForLandmarks)
{
    Annotation* a = AnnotationAt(1, 1);
    (void)a->SetLabel(NStr("Landmark"), NStr("L"));
    // Setting the label counts as a change too, so the flag is cleared here, and the counters are
    // made only afterwards, to see the move alone.
    gel->ClearModified(Gel::kPartAnnotations);
    AnnotationCategory& landmark = *manager->FindCategory(NStr("Landmark"));
    NotifyCounter notified(landmark.GetNotifier());
    NotifyCounter managerNotified(manager->GetNotifier());
    // The annotation carries nothing but a Landmark label at this point. Moving it tells the
    // category and the manager once each, yet the MS-Run must not count as changed.
    a->SetRect(QRect(5, 5, 5, 5));
    EXPECT_EQ(notified.count, 1);
    EXPECT_EQ(managerNotified.count, 1);
    EXPECT_FALSE(gel->AreAnnotationsModified());
    (void)a->SetLabel(NStr("Comment"), NStr("moved"));
    EXPECT_TRUE(gel->AreAnnotationsModified());
}

TEST_F(AnnotationCategories, TouchesOfABatchAreToldOnceWhenTheOutermostEnds)
{
    Annotation* a = AnnotationAt(1, 1);
    (void)a->SetLabel(NStr("Comment"), NStr("first"));
    (void)a->SetLabel(NStr("Landmark"), NStr("L"));
    AnnotationCategory& comment = *manager->FindCategory(NStr("Comment"));
    AnnotationCategory& landmark = *manager->FindCategory(NStr("Landmark"));
    gel->ClearModified(Gel::kPartAnnotations);
    NotifyCounter commentNotified(comment.GetNotifier());
    NotifyCounter landmarkNotified(landmark.GetNotifier());
    NotifyCounter managerNotified(manager->GetNotifier());
    // Taken before the batch, so that the stamp afterwards can be compared with it.
    const NTime stamped = comment.GetModificationTime();
    {
        // The braces set the life of the batch, whose end is its destructor. Touches are collected
        // until the outer object goes, not the inner one.
        const AnnotationManager::TouchBatch outer(*manager);
        {
            const AnnotationManager::TouchBatch inner(*manager);
            for (int i = 0; i < 3; ++i)
                (void)AnnotationAt(10 + i, 10)->SetLabel(NStr("Comment"),
                                                          NStr(("c" + std::to_string(i)).c_str()));
            // The sorted values follow the changes at once.
            EXPECT_EQ(comment.GetSortedValues().size(), 4u);
        }
        // The inner batch has ended here, but the outer one still holds the notifications back.
        EXPECT_TRUE(manager->IsBatchingTouches());
        EXPECT_EQ(commentNotified.count, 0);
        EXPECT_EQ(managerNotified.count, 0);
        // The MS-Run counts as changed from the first touch on.
        EXPECT_TRUE(gel->AreAnnotationsModified());
        (void)AnnotationAt(20, 20)->SetLabel(NStr("Comment"), NStr("c9"));
        // "first", "c0", "c1", "c2" and "c9" make five: the values are up to date during the batch
        // and only the telling waits.
        EXPECT_EQ(comment.GetSortedValues().size(), 5u);
    }
    EXPECT_FALSE(manager->IsBatchingTouches());
    // Four labels were set within the batch, and category and manager hear of them once.
    EXPECT_EQ(commentNotified.count, 1);
    EXPECT_EQ(landmarkNotified.count, 0); // not touched: not told
    EXPECT_EQ(managerNotified.count, 1);
    // Asks only that the time did not go back, since a fast run may end within the same tick of
    // the clock.
    EXPECT_FALSE(comment.GetModificationTime() < stamped);
    // Outside a batch every touch is told again.
    a->SetRect(QRect(5, 5, 5, 5));
    // The moved annotation carries a Comment and a Landmark label, so each category is told once
    // more. The manager is told once per touched category, which takes its count from 1 to 3.
    EXPECT_EQ(commentNotified.count, 2);
    EXPECT_EQ(landmarkNotified.count, 1);
    EXPECT_EQ(managerNotified.count, 3);
}

TEST_F(AnnotationCategories, KindsComeFromTheDefinitions)
{
    Annotation* a = AnnotationAt(1, 1);
    AnnotationLabel* msms = a->SetLabel(NStr("MS/MS"), NStr("3"));
    AnnotationLabel* landmark = a->SetLabel(NStr("Landmark"), NStr("L"));
    AnnotationLabel* comment = a->SetLabel(NStr("Comment"), NStr("c"));
    // A cast to a kind the object does not have gives null, so these lines pin down which object
    // is specialised: for MS/MS both the category and its value, for Landmark the label, while the
    // value of a Comment is a plain one.
    EXPECT_EQ(msms->GetCategory().GetSaveKind(), 1);
    EXPECT_NE(msms->GetValue().RuntimeCast(MSMSCategoryLabel::s_runtimeInfo), nullptr);
    EXPECT_NE(msms->GetCategory().RuntimeCast(MSMSAnnotationManager::s_runtimeInfo), nullptr);
    EXPECT_EQ(landmark->GetCategory().GetSaveKind(), 0);
    EXPECT_NE(landmark->RuntimeCast(LandmarkLabel::s_runtimeInfo), nullptr);
    EXPECT_EQ(comment->GetCategory().GetSaveKind(), 2);
    EXPECT_EQ(comment->GetValue().RuntimeCast(MSMSCategoryLabel::s_runtimeInfo), nullptr);
    EXPECT_EQ(AnnotationAt(2, 2)->SetLabel(NStr("Plot1d"), NStr(""))->GetCategory().GetSaveKind(),
              2);
}

TEST_F(AnnotationCategories, DeleteAllValuesKeepsOnlyKeptCategories)
{
    struct DeleteCase
    {
        const char* name;
        // Whether the category gets labels before its values are deleted.
        bool labelled;
        bool categoryStays;
    };
    // Built-ins keep emptied categories; a category found by name does not.
    const DeleteCase cases[] = {
        {"Bookmark", false, true},
        {"Bookmark", true, true},
        {"Organ", true, false},
    };
    for (const DeleteCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.labelled ? " labelled" : " empty"));
        AnnotationCategory& category = manager->FindOrCreateCategory(NStr(c.name));
        // Carries no label but the one under test, so it disappears with the values and must not
        // be used after DeleteAllValues.
        Annotation* only = nullptr;
        Annotation* both = AnnotationAt(3, 3);
        (void)both->SetLabel(NStr("Comment"), NStr("stays"));
        if (c.labelled)
        {
            only = AnnotationAt(1, 1);
            (void)only->SetLabel(NStr(c.name), NStr("v"));
            (void)both->SetLabel(NStr(c.name), NStr("w"));
        }
        // Counted after the labels are set. In a labelled row the annotation left without labels
        // goes, which lowers the count by one; the other keeps its Comment and stays.
        const int count = manager->GetContainer().GetCount();
        category.DeleteAllValues();
        EXPECT_EQ(manager->FindCategory(NStr(c.name)) != nullptr, c.categoryStays);
        EXPECT_EQ(manager->GetContainer().GetCount(), count - (c.labelled ? 1 : 0));
        EXPECT_EQ(both->GetLabelCount(), 1);
        // The panes' overlays have to follow both the removed labels and the removed annotation,
        // so the mirror is checked after each row.
        overlays.ExpectMirrors(*manager, panes);
    }
}

TEST_F(AnnotationCategories, FindNearestAnnotationUsesEffectiveCentres)
{
    AnnotationCategory& bookmark = manager->FindOrCreateCategory(NStr("Bookmark"));
    // Starts as a real annotation on purpose of the next check: a search in an empty category has
    // to reset it to null, not leave it alone.
    Annotation* found = AnnotationAt(0, 0);
    QPoint position(-1, -1);
    bookmark.FindNearestAnnotation(QPoint(5, 5), found, position);
    EXPECT_EQ(found, nullptr);

    Annotation* box = Annotation::CreateAt(*manager, QRect(10, 10, 19, 19), nullptr);
    Annotation* far = AnnotationAt(40, 40);
    (void)box->SetLabel(NStr("Bookmark"), NStr("b"));
    (void)far->SetLabel(NStr("Bookmark"), NStr("f"));
    bookmark.FindNearestAnnotation(QPoint(14, 16), found, position);
    EXPECT_EQ(found, box);
    // The box runs from 10 to 19 both ways, and its middle of 14.5 comes out as 15. From (14, 16)
    // that is one step away each way, far nearer than (40, 40).
    EXPECT_EQ(position, QPoint(15, 15));

    Annotation* l1 = Annotation::CreateAt(*manager, QRect(10, 100, 10, 100), nullptr);
    Annotation* l2 = Annotation::CreateAt(*manager, QRect(500, 130, 500, 130), nullptr);
    (void)l1->SetLabel(NStr("Landmark"), NStr("1"));
    (void)l2->SetLabel(NStr("Landmark"), NStr("2"));
    // Landmarks: only the vertical distance counts.
    manager->FindCategory(NStr("Landmark"))->FindNearestAnnotation(QPoint(480, 120), found, position);
    // From y = 120 the landmarks are 20 and 10 away, so the second wins. The position keeps the
    // asked x of 480 and takes only y = 130 from the landmark.
    EXPECT_EQ(found, l2);
    EXPECT_EQ(position, QPoint(480, 130));
}

TEST_F(AnnotationCategories, CopyToReplacesTheOtherRunsValues)
{
    Ptr<Gel> other;
    CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr("/tmp/spx-annotation-other.ims")), other);
    AnnotationManager& target = *other->GetAnnotationManager();
    Annotation* there = Annotation::CreateAt(target, QRect(1, 1, 1, 1), nullptr);
    (void)there->SetLabel(NStr("MS/MS"), NStr("99"));
    (void)there->SetLabel(NStr("Comment"), NStr("keep"));

    (void)AnnotationAt(1, 1)->SetLabel(NStr("MS/MS"), NStr("7"));
    (void)AnnotationAt(2, 2)->SetLabel(NStr("MS/MS"), NStr("8"));
    // The source has 7 at (1, 1) and 8 at (2, 2), the target 99 at (1, 1). The target's own value
    // goes first; 7 then lands on the annotation already at that place, and 8 needs a new one.
    // That makes two annotations, the new one with a single label.
    manager->FindCategory(NStr("MS/MS"))->CopyTo(target);

    AnnotationCategory& copied = *target.FindCategory(NStr("MS/MS"));
    EXPECT_EQ(copied.GetValueCount(), 2);
    EXPECT_EQ(copied.FindValue(NStr("99")), nullptr);
    EXPECT_EQ(Std(there->FindLabel(NStr("MS/MS"))->GetValueText()), "7");
    EXPECT_EQ(target.GetContainer().GetCount(), 2);
    EXPECT_EQ(target.GetContainer().FindAtRect(QRect(2, 2, 2, 2))->GetLabelCount(), 1);
}

TEST_F(AnnotationCategories, ScanOfExistingLabelsCountsTypeAndUniqueBreaches)
{
    MessageRecorder messages;
    // The first two categories demand unique values and the third does not, so equal labels in
    // Group would not be counted.
    MakeCategory(*manager, "Mass", CategoryDataBase::kNumber, true);
    MakeCategory(*manager, "Rank", CategoryDataBase::kAutoNumbering, true);
    MakeCategory(*manager, "Group", CategoryDataBase::kSet, false);
    // Read from a file: values made without search or check.
    Annotation* a = AnnotationAt(1, 1);
    Annotation* b = AnnotationAt(2, 2);
    (void)a->AddLabelValue(NStr("Mass"), NStr("1"));
    (void)a->AddLabelValue(NStr("Mass"), NStr("1.000000001"));
    (void)a->AddLabelValue(NStr("Mass"), NStr("heavy"));            // wrong type
    (void)a->AddLabelValue(NStr("Rank"), NStr("4"));
    (void)b->AddLabelValue(NStr("Rank"), NStr("4"));                 // equal values
    (void)a->AddLabelValue(NStr("Group"), NStr("group"));
    (void)a->AddLabelValue(NStr("Group"), NStr("other"));            // wrong type
    // Gives the value 7 its first user; adding the same value to the other annotation makes it
    // break uniqueness without any second value of that number.
    AnnotationLabel* shared = b->SetLabel(NStr("Mass"), NStr("7"));
    (void)a->AddLabel(shared->GetCategory(), shared->GetValue());    // one value, two annotations

    std::vector<CategoryLabel*> wrongType;
    std::vector<CategoryLabel*> notUnique;
    // Judges one category by itself and fills the two lists; the call over whole runs further down
    // adds such counts up across the categories.
    CheckCategoryLabels(*manager->FindCategory(NStr("Mass")), wrongType, notUnique);
    EXPECT_EQ(wrongType.size(), 1u);
    EXPECT_EQ(notUnique.size(), 3u);  // 7 by its users, 1 and 1.000000001 as neighbours

    // With false the findings are not shown, even for a list that names the run twice; with true
    // the same scan ends in one box.
    CheckCategoryConstraints({gel.Get(), gel.Get()}, false);
    EXPECT_TRUE(messages.Messages().empty());
    CheckCategoryConstraints({gel.Get()}, true);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Categories constraints");
    // The two wrong types are "heavy" in Mass and "other" in Group, where "group" passes because
    // case is ignored. The five labels not unique are the three of Mass and the two equal ones of
    // Rank.
    EXPECT_EQ(messages.Messages()[0].detail,
              "The following categories constraints are not verified:\n"
              "  - 2 labels have not the right type\n"
              "  - 5 labels are not unique\n");
}
