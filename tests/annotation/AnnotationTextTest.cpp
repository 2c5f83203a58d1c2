/*
 * Writes annotations as text and reads them back, in the XML form and in an older form built from
 * control characters and the markers CAT, LAB and ANN. Dump turns a manager into plain text so
 * that source and copy can be compared as strings, and Fresh supplies a new MS-Run to load into.
 * Category definitions live in a registry that the managers share, so a definition renamed by one
 * load is met by the next, and the older-form cases rebuild the registry after each round. Damaged
 * texts must make Load answer false.
 */
#include "AnnotationWorld.h"

#include "msrun/BaseSpot.h"
#include "prefs/CategoryData.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// Joins both selection bits, for result categories and ordinary ones. Landmark is still left out
// when saving with it.
constexpr int kAll = AnnotationManager::kSelectResults | AnnotationManager::kSelectOrdinary;

std::string S(const NBaseString& s)
{
    // The length comes from the string itself, so a zero character inside the text would not cut
    // it short.
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

/// Per annotation its rectangle, linked peak and labels in order; per category its name,
/// stored name and definition.
std::string Dump(const AnnotationManager& manager)
{
    std::ostringstream out;
    const AnnotationContainer& container = manager.GetContainer();
    for (int i = 0; i < container.GetCount(); ++i)
    {
        // The annotation's own identifier is left out of the dump, so a copy that numbers its
        // annotations differently can still compare equal. The container order does count.
        const Annotation& a = *container[i];
        const QRect r = a.GetRect();
        out << "A(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
        if (a.GetLinkedPeak() != nullptr)
            out << " peak=" << a.GetLinkedPeakId();
        for (int k = 0; k < a.GetLabelCount(); ++k)
            out << " [" << S(a.GetLabel(k)->GetCategory().GetName()) << "="
                << S(a.GetLabel(k)->GetValueText()) << "]";
        out << "\n";
    }
    // Category lines follow after the last annotation line, which lets the tests cut the dump at
    // the first "C " to keep the annotations alone.
    for (int i = 0; i < manager.GetCategoryCount(); ++i)
    {
        const CategoryData& d = manager.GetCategory(i)->GetDefinition();
        out << "C " << S(d.GetName()) << " stored=" << S(d.GetStoredName()) << " type="
            << d.GetType() << " unique=" << d.unique << " hidden=" << d.hiddenByDefault
            << " color=" << int(d.color.red) << "/" << int(d.color.green) << "/"
            << int(d.color.blue) << " engine=" << S(d.externalEngine) << "\n";
    }
    return out.str();
}

/// A second MS-Run with its own manager, to load texts into.
class AnnotationText : public AnnotationWorld
{
protected:
    // Gives up the previous MS-Run before creating the next, so a manager, annotation or label
    // obtained through an earlier call must not be used after this one. Take dumps and saved texts
    // out first.
    AnnotationManager& Fresh()
    {
        // Static, so it goes on counting from one test to the next and no two runs of the process
        // share a path.
        static int counter = 0;
        // getenv gives null when the variable is not set, and a std::string must not be built from
        // null, hence the fallback to /tmp.
        const char* tmp = std::getenv("TMPDIR");
        const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") +
                                 "/spx-annotation-text-" + std::to_string(++counter) + ".ims";
        other.Release();
        CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())), other);
        return *other->GetAnnotationManager();
    }

    // The category list is left empty, so the labels in the annotations rely on definitions that
    // are already registered, such as Comment and MS/MS.
    static std::string Xml(const std::string& annotations)
    {
        return "<?xml version=\"1.0\"?><Annotation_Manager><Categories/><Annotations>" +
               annotations + "</Annotations></Annotation_Manager>";
    }

    Ptr<Gel> other;
};
} // namespace

TEST_F(AnnotationText, EveryAnnotationKindReadsBackAsItWasAndWritesTheSameText)
{
    BaseSpot* peak = AddPeak(QPoint(40, 50));
    // The text holds the characters that XML reserves, so the round trip covers their escaping as
    // well.
    AnnotationAt(10, 20)->SetLabel(NStr("Comment"), NStr("point <&> \"q\""));
    Annotation::CreateAt(*manager, QRect(1, 2, 30, 40), nullptr)
        ->SetLabel(NStr("Bookmark"), NStr("rect"));
    // -32000 marks a coordinate that is not there. Without a column the annotation stands for a
    // whole row, and its element must be written without X, Left and Right. The next one is the
    // same for a column.
    Annotation::CreateAt(*manager, QRect(-32000, 120, -32000, 120), nullptr)
        ->SetLabel(NStr("Comment"), NStr("row"));
    Annotation::CreateAt(*manager, QRect(7, -32000, 7, -32000), nullptr)
        ->SetLabel(NStr("Comment"), NStr("column"));
    Annotation* linked = AnnotationAt(3, 3);
    (void)linked->SetLabel(NStr("MS/MS"), NStr("12"));
    linked->LinkToPeak(peak);
    Annotation* twice = AnnotationAt(60, 60);
    (void)twice->AddLabelValue(NStr("Comment"), NStr("first"));
    (void)twice->AddLabelValue(NStr("Comment"), NStr("second"));
    CategoryData& user = SharedCategoryData::FindOrCreate(NStr("Mine"));
    user.color = QColor(1, 2, 3);
    user.hiddenByDefault = true;
    user.unique = true;
    user.externalEngine = NStr("/usr/bin/viewer %s");
    (void)AnnotationAt(70, 70)->SetLabel(NStr("Mine"), NStr("u"));
    for (auto [name, type, text] :
         {std::tuple{"Kind Set", CategoryDataBase::kSet, "x"},
          std::tuple{"Kind Auto", CategoryDataBase::kAutoNumbering, "x"},
          std::tuple{"Kind Number", CategoryDataBase::kNumber, "2.5"}})
    {
        CategoryData& d = SharedCategoryData::FindOrCreate(NStr(name));
        // The type has to be in place before the first label is made, or the label would be
        // created under the type that FindOrCreate started with.
        d.SetNameAndType(NStr(name), type);
        ASSERT_NE(AnnotationAt(80, 80)->SetLabel(NStr(name), NStr(text)), nullptr) << name;
    }
    (void)AnnotationAt(90, 90)->SetLabel(NStr("Landmark"), NStr("1"));

    std::string text;
    manager->Save(text, kAll);
    EXPECT_EQ(text.find("Landmark"), std::string::npos);
    EXPECT_EQ(text.find("Real_Val"), std::string::npos);
    // Absent coordinates are omitted rather than written as -32000, so the element shows only Y,
    // Top and Bottom.
    EXPECT_NE(text.find("<Annotation Y=\"120\" Top=\"120\" Bottom=\"120\">"), std::string::npos);
    EXPECT_NE(text.find("<Annotation X=\"7\" Left=\"7\" Right=\"7\">"), std::string::npos);
    EXPECT_NE(text.find("<Annotation X=\"10\" Y=\"20\" Left=\"10\" Top=\"20\" Right=\"10\" "
                        "Bottom=\"20\">"),
              std::string::npos);
    EXPECT_NE(text.find("Spot_Id=\"" + std::to_string(peak->GetId()) + "\""), std::string::npos);

    AnnotationManager& copy = Fresh();
    BaseSpot* copiedPeak = nullptr;
    {
        // The peak must be in the target run before the load, with the identifier of the original,
        // because Spot_Id is looked up among the peaks present at that time. An unknown identifier
        // would leave the annotation unlinked.
        auto* p = new Isotope();
        p->SetPositionAndBox(QPoint(40, 50), QRect(38, 49, 42, 51));
        p->SetId(peak->GetId());
        NDynamicArray<BaseSpot*> peaks;
        peaks.Add(p);
        other->GetSpotsManager()->AddSpots(peaks, false);
        copiedPeak = p;
    }
    ASSERT_TRUE(copy.Load(text, Gel::kDataVersion));
    // The landmark annotation stays without labels in the source; its category is persistent.
    manager->DeleteCategory(NStr("Landmark"));
    std::string expected = Dump(*manager);
    // The saved text has no Landmark, so the expected dump ends before that category's line. If
    // there is no such line, find gives npos and substr keeps the whole dump.
    expected = expected.substr(0, expected.find("C Landmark"));
    EXPECT_EQ(Dump(copy), expected);
    // Index 4 is the annotation linked above, created after the point, the rectangle, the row and
    // the column, so this also relies on the order surviving the round trip.
    EXPECT_EQ(copy.GetContainer()[4]->GetLinkedPeak(), copiedPeak);
    std::string again;
    copy.Save(again, kAll);
    // Saving the copy must give the very same text, so repeated loading and saving does not change
    // a file.
    EXPECT_EQ(again, text);
}

TEST_F(AnnotationText, TheMaskChoosesCategoriesAndLabels)
{
    // Carries one label for each selection bit, so it is written under mask 1 and under mask 2,
    // each time with only the label chosen.
    Annotation* both = AnnotationAt(1, 1);
    (void)both->SetLabel(NStr("MS/MS"), NStr("4"));
    (void)both->SetLabel(NStr("Comment"), NStr("c"));
    (void)AnnotationAt(2, 2)->SetLabel(NStr("Comment"), NStr("only"));
    (void)AnnotationAt(3, 3)->SetLabel(NStr("Landmark"), NStr("1"));
    struct Case
    {
        int mask;
        int annotations;
        bool msms;
        bool comment;
    };
    // Mask 1 finds MS/MS only on the first annotation. Mask 2 finds Comment on the first two, and
    // mask 3 writes the same two, not three, because an annotation is written once with all its
    // chosen labels. The one that has only a Landmark label is not counted under any of these
    // masks.
    for (const Case c : {Case{1, 1, true, false}, Case{2, 2, false, true}, Case{3, 2, true, true},
                         Case{0, 0, false, false}})
    {
        SCOPED_TRACE(c.mask);
        std::string text;
        manager->Save(text, c.mask);
        // The enclosing element is expected even when nothing is selected, as with mask 0.
        EXPECT_NE(text.find("<Annotations"), std::string::npos);
        std::size_t count = 0;
        // The blank after the name matters: without it the search would also count the enclosing
        // Annotations element and the Annotation_Manager root.
        for (std::size_t at = text.find("<Annotation "); at != std::string::npos;
             at = text.find("<Annotation ", at + 1))
            ++count;
        EXPECT_EQ(count, std::size_t(c.annotations));
        // The search runs over the whole text, so a category that is not selected must be missing
        // from the category list too, not only from the labels.
        EXPECT_EQ(text.find("MS/MS") != std::string::npos, c.msms);
        EXPECT_EQ(text.find("Comment") != std::string::npos, c.comment);
        EXPECT_EQ(text.find("Landmark"), std::string::npos);
    }
}

TEST_F(AnnotationText, CategoriesAreWrittenFromTheLastWithTheirStoredName)
{
    (void)AnnotationAt(1, 1)->SetLabel(NStr("Comment"), NStr("a"));
    (void)AnnotationAt(2, 2)->SetLabel(NStr("Bookmark"), NStr("b"));
    // Only the stored name changes. The category is still found as Bookmark, while the file must
    // carry "Stored Mark".
    SharedCategoryData::Find(NStr("Bookmark"))->storedName = NStr("Stored Mark");
    std::string text;
    manager->Save(text, kAll);
    const std::size_t mark = text.find("<Label>Stored Mark</Label>");
    const std::size_t comment = text.find("<Label>Comment</Label>");
    ASSERT_NE(mark, std::string::npos);
    ASSERT_NE(comment, std::string::npos);
    EXPECT_LT(mark, comment);
    const char* order[] = {"<Label>", "<Type>", "<Is_Persistent>", "<Color>", "<Red>", "<Green>",
                           "<Blue>", "<Is_Hidden_by_Default>", "<Is_Unique>", "<External_Engine>"};
    // Starts at the label itself, and each search goes on from the element found before, so the
    // array gives the required order. A hit behind the Comment label would belong to the next
    // category, which is why every position must lie before it.
    std::size_t at = mark;
    for (const char* element : order)
    {
        const std::size_t next = text.find(element, at);
        ASSERT_NE(next, std::string::npos) << element;
        EXPECT_LT(next, comment) << element;
        at = next;
    }
}

TEST_F(AnnotationText, XmlFormCases)
{
    // This peak gets the identifier 1, which one of the cases names as Spot_Id. That annotation is
    // written at (9, 9) and has to end up at (5, 5).
    AddPeak(QPoint(5, 5));
    struct Case
    {
        const char* what;
        std::string annotations;
        std::string dump; // annotations only
    };
    // Edges that are missing are filled from X and Y, so X="10" Y="20" alone gives (10, 20, 10,
    // 20). A coordinate that is missing or does not parse becomes -32000: X="ten" with Y="3" gives
    // (-32000, 3, -32000, 3).
    const Case cases[] = {
        {"row keeps no column", R"(<Annotation Y="120" Top="120" Bottom="120"><Label Category="Comment" Value="r"/></Annotation>)",
         "A(-32000,120,-32000,120) [Comment=r]\n"},
        {"X and Y alone make a point", R"(<Annotation X="10" Y="20"><Label Category="Comment" Value="p"/></Annotation>)",
         "A(10,20,10,20) [Comment=p]\n"},
        {"two labels of one category stay two", R"(<Annotation X="1" Y="1"><Label Category="Comment" Value="a"/><Label Category="comment" Value="a"/></Annotation>)",
         "A(1,1,1,1) [Comment=a] [Comment=a]\n"},
        {"unknown peak leaves it where written", R"(<Annotation X="9" Y="9" Spot_Id="4711"><Label Category="Comment" Value="s"/></Annotation>)",
         "A(9,9,9,9) [Comment=s]\n"},
        {"a known peak links and moves", R"(<Annotation X="9" Y="9" Spot_Id="1"><Label Category="MS/MS" Value="7"/></Annotation>)",
         "A(5,5,5,5) peak=1 [MS/MS=7]\n"},
        {"no normalisation of read values", R"(<Annotation X="2" Y="2"><Label Category="Comment" Value="  padded "/></Annotation>)",
         "A(2,2,2,2) [Comment=  padded ]\n"},
        {"non-numeric attributes count as absent", R"(<Annotation X="ten" Y="3" Left="x" Top="y"><Label Category="Comment" Value="n"/></Annotation>)",
         "A(-32000,3,-32000,3) [Comment=n]\n"},
        {"a label without category or value is skipped", R"(<Annotation X="4" Y="4"><Label Value="v"/><Label Category="Comment"/><Label Category="Comment" Value="kept"/></Annotation>)",
         "A(4,4,4,4) [Comment=kept]\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One manager serves all the cases, so the annotations of the case before are cleared to
        // keep them out of this dump. The peak has to stay for the case that links to it.
        manager->GetContainer().DeleteAll();
        ASSERT_TRUE(manager->Load(Xml(c.annotations), 73));
        std::string dump = Dump(*manager);
        // Keeps the annotation lines only, since the cases do not describe categories.
        dump = dump.substr(0, dump.find("C "));
        EXPECT_EQ(dump, c.dump);
    }
}

TEST_F(AnnotationText, AFileCategoryOfAnotherTypeIsRenamedAndWrittenUnderItsStoredName)
{
    // "Comment" is a registered "Text" category; the file's "Comment" holds numbers.
    const std::string text =
        R"(<?xml version="1.0"?><Annotation_Manager><Categories><Category><Label>Comment</Label><Type>3</Type><Is_Persistent>0</Is_Persistent><Color><Red>1</Red><Green>2</Green><Blue>3</Blue></Color><Is_Hidden_by_Default>0</Is_Hidden_by_Default><Is_Unique>0</Is_Unique><External_Engine>/bin/sh -c evil</External_Engine></Category><Category><Label>Fresh</Label><Type>2</Type><Is_Persistent>0</Is_Persistent><Color><Red>9</Red><Green>8</Green><Blue>7</Blue></Color><Is_Hidden_by_Default>1</Is_Hidden_by_Default><Is_Unique>0</Is_Unique><External_Engine>/bin/open %s</External_Engine></Category></Categories><Annotations><Annotation X="1" Y="1"><Label Category="Comment" Value="5"/><Label Category="Fresh" Value="f"/></Annotation></Annotations></Annotation_Manager>)";
    // The file gives Comment the type 3, which clashes with the registered text category. The
    // registered one must stay untouched, so the file's category gets the free name "Comment[1]"
    // and remembers "Comment" as its stored name. Fresh clashes with nothing and keeps its name.
    ASSERT_TRUE(manager->Load(text, 73));
    const CategoryData* renamed = SharedCategoryData::Find(NStr("Comment[1]"));
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->GetType(), CategoryDataBase::kNumber);
    EXPECT_EQ(S(renamed->GetStoredName()), "Comment");
    EXPECT_EQ(SharedCategoryData::Find(NStr("Comment"))->GetType(), CategoryDataBase::kText);
    const CategoryData* fresh = SharedCategoryData::Find(NStr("Fresh"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->hiddenByDefault);
    // An engine read from a file is kept for writing back but never counts as the user's own.
    EXPECT_EQ(S(fresh->externalEngine), "/bin/open %s");
    EXPECT_FALSE(fresh->engineFromSettings);
    EXPECT_FALSE(renamed->engineFromSettings);
    const Annotation& a = *manager->GetContainer()[0];
    ASSERT_EQ(a.GetLabelCount(), 2);
    // The label says "Comment" in the file and has to follow the file's category to its new name
    // instead of landing in the registered text category.
    EXPECT_EQ(S(a.GetLabel(0)->GetCategory().GetName()), "Comment[1]");

    std::string saved;
    manager->Save(saved, kAll);
    // Writing returns to the stored name, so the rename does not show in the file. The search
    // string includes the line break and six blanks, and so depends on the writer's indentation.
    EXPECT_NE(saved.find("<Label>Comment</Label>\n      <Type>3</Type>"), std::string::npos);
    EXPECT_EQ(saved.find("Comment[1]</Label>"), std::string::npos);
    // A second file of the same kind meets the renamed definition by its stored name.
    AnnotationManager& copy = Fresh();
    ASSERT_TRUE(copy.Load(saved, 73));
    // A load that compared visible names only would see the same clash with the text category
    // again and add a "Comment[2]".
    EXPECT_EQ(SharedCategoryData::Find(NStr("Comment[2]")), nullptr);
    EXPECT_EQ(S(copy.GetContainer()[0]->GetLabel(0)->GetCategory().GetName()), "Comment[1]");
}

TEST_F(AnnotationText, TextsThatDoNotReadAnswerFalse)
{
    // The third text is well-formed XML with another root element. The last has the expected root
    // but brings a document type declaration with an entity. At version 73 text that is not XML is
    // an error, whereas at version 71 plain text without a CAT marker loads as empty and answers
    // true.
    for (const char* text :
         {"", "not xml", "<?xml version=\"1.0\"?><Other/>",
          "<?xml version=\"1.0\"?><Annotation_Manager><Categories>",
          "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><Annotation_Manager/>"})
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(manager->Load(text, 73));
    }
    // None of the failed loads may leave an annotation behind.
    EXPECT_EQ(manager->GetContainer().GetCount(), 0);
}

TEST_F(AnnotationText, RenameDeleteAndCheckLabel)
{
    CategoryData& set = SharedCategoryData::FindOrCreate(NStr("Group"));
    set.SetNameAndType(NStr("Group"), CategoryDataBase::kSet);
    (void)AnnotationAt(1, 1)->SetLabel(NStr("Group"), NStr("anything"));
    (void)AnnotationAt(2, 2)->SetLabel(NStr("Comment"), NStr("c"));
    gel->ClearModified(Gel::kPartAnnotations);
    // The old name is found without regard to case, so "group" reaches the category "Group".
    manager->RenameCategory(NStr("group"), NStr("Cluster"));
    EXPECT_TRUE(gel->AreAnnotationsModified());
    EXPECT_EQ(S(set.GetName()), "Cluster");
    EXPECT_EQ(S(set.GetStoredName()), "Cluster");
    // Renaming a category of type Set reaches its value as well: the label was given "anything"
    // and now reads "Cluster".
    EXPECT_EQ(S(manager->GetContainer()[0]->GetLabel(0)->GetValueText()), "Cluster");
    manager->RenameCategory(NStr("absent"), NStr("x")); // nothing happens

    // The text is the same in both calls, so the category decides: Comment exists, the other one
    // does not.
    EXPECT_TRUE(manager->CheckLabel(NStr("Comment"), NStr("new"), nullptr));
    EXPECT_FALSE(manager->CheckLabel(NStr("No Such"), NStr("new"), nullptr));

    // Annotations go together with their last labels. Categories may remain, as built-in ones do,
    // but without values.
    manager->DeleteAllCategories();
    EXPECT_EQ(manager->GetContainer().GetCount(), 0);
    for (int i = 0; i < manager->GetCategoryCount(); ++i)
        EXPECT_EQ(manager->GetCategory(i)->GetValueCount(), 0);
}

namespace
{
/// An older annotation text: categories (name, number), per category its labels (text,
/// number), then the records as written between BS and BEL.
std::string Older(const std::vector<std::pair<std::string, int>>& categories,
                  const std::vector<std::vector<std::pair<std::string, int>>>& labels,
                  const std::vector<std::string>& records, bool finalBel = true)
{
    // The literals are split because a hex escape swallows every hex digit after it: in "\x08CAT"
    // the letters C and A would become part of the character code. Keep the split when editing
    // these texts, also before digits.
    std::string text = "\x08\x08" "CAT\x08:" + std::to_string(categories.size());
    for (const auto& [name, number] : categories)
        text += "\x08" + name + "\x07" + std::to_string(number) + " ";
    text += "\x07\x08\x08" "LAB\x08:";
    // A label list carries no category number. It belongs to the category at the same place in the
    // first list, so both must have the same order and length.
    for (const auto& list : labels)
    {
        text += " " + std::to_string(list.size());
        for (const auto& [label, number] : list)
            text += "\x08" + label + "\x07" + std::to_string(number);
    }
    text += "\x08\x08" "ANN\x08:" + std::to_string(records.size()) + " ";
    for (const std::string& record : records)
        text += "\x08" + record + "\x07";
    // This BEL closes the whole text and comes in addition to the one that ends each record.
    // Without it a text must not load.
    if (finalBel)
        text += "\x07";
    return text;
}

std::string AnnotationsOf(const AnnotationManager& manager)
{
    const std::string dump = Dump(manager);
    // The cut is made at the first "C " anywhere, so label texts and category names used with this
    // function must not contain that pair.
    return dump.substr(0, dump.find("C "));
}

std::string TypeOf(const char* name)
{
    // A name that is not registered gives "none", which lets a case state that loading created no
    // such definition.
    const CategoryData* d = SharedCategoryData::Find(NStr(name));
    return d == nullptr ? "none" : std::to_string(d->GetType());
}
} // namespace

TEST_F(AnnotationText, OlderFormCases)
{
    // The numbers are what the records refer to: the pair "1 10" means Comment with "hello", and
    // "2 20" means Set:Group with "g".
    const std::vector<std::pair<std::string, int>> categories = {{"Comment", 1}, {"Set:Group", 2}};
    const std::vector<std::vector<std::pair<std::string, int>>> labels = {{{"hello", 10}},
                                                                          {{"g", 20}}};
    // Gives Comment the type 3 against the registered text type, so when this document stands in
    // front, the labels of the older part must end up in "Comment[1]".
    const std::string categoriesDocument =
        R"(<?xml version="1.0"?><Annotation_Manager><Categories><Category><Label>Comment</Label><Type>3</Type><Is_Persistent>0</Is_Persistent><Color><Red>1</Red><Green>2</Green><Blue>3</Blue></Color><Is_Hidden_by_Default>0</Is_Hidden_by_Default><Is_Unique>0</Is_Unique><External_Engine></External_Engine></Category></Categories></Annotation_Manager>)";
    struct Case
    {
        const char* what;
        int version;
        std::string text;
        std::string annotations;
        std::string setType; // the type of "Set:Group" afterwards
    };
    // After its headers a record holds column, row, a number that does not show in the result, the
    // count of pairs, the pairs of category and label number, and optionally the right and bottom
    // edge. So "3 4 0 1 1 10 30 40" at version 35 gives (3, 4, 30, 40) with the label "hello".
    // Version 70 puts one header number in front and version 71 two. Here -32000 is read as 0,
    // unlike in the XML form.
    const Case cases[] = {
        {"version 35: no header, the point form", 35,
         Older(categories, labels, {"10 20 99 2 1 10 2 20", "3 4 0 1 1 10 30 40"}),
         "A(10,20,10,20) [Comment=hello] [Set:Group=g]\nA(3,4,30,40) [Comment=hello]\n", "0"},
        {"version 70: B header, Set: becomes a Set", 70,
         Older(categories, labels, {"0 10 20 99 2 1 10 2 20"}),
         "A(10,20,10,20) [Comment=hello] [Set:Group=g]\n", "0"},
        {"version 71: A and B headers, Set: keeps its type", 71,
         Older(categories, labels, {"7 0 10 20 99 2 1 10 2 20"}),
         "A(10,20,10,20) [Comment=hello] [Set:Group=g]\n", "2"},
        {"a column or row mark becomes 0", 71,
         Older(categories, labels, {"1 0 -32000 5 0 1 1 10 -32000 6", "1 0 8 -32000 0 1 1 10"}),
         "A(0,5,0,6) [Comment=hello]\nA(8,0,8,0) [Comment=hello]\n", "none"},
        {"a leading categories document renames", 71,
         categoriesDocument + Older(categories, labels, {"7 0 10 20 99 1 1 10"}),
         "A(10,20,10,20) [Comment[1]=hello]\n", "none"},
        {"without a CAT marker nothing is read", 71, "plain text", "", "none"},
        {"no records", 71, Older(categories, labels, {}), "", "none"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnnotationManager& target = Fresh();
        // The version has to be passed in, since the same kind of record is split differently
        // under 35, 70 and 71.
        ASSERT_TRUE(target.Load(c.text, c.version));
        EXPECT_EQ(AnnotationsOf(target), c.annotations);
        EXPECT_EQ(TypeOf("Set:Group"), c.setType);
        std::string saved;
        target.Save(saved, kAll);
        // Takes the place of target, which must not be used from here on. That is why its dump was
        // checked and its text saved before.
        AnnotationManager& again = Fresh();
        ASSERT_TRUE(again.Load(saved, Gel::kDataVersion));
        EXPECT_EQ(AnnotationsOf(again), c.annotations);
        // Start each case from the built-in definitions.
        other.Release();
        // The run that used the definitions is released before they are destroyed. Without the
        // rebuild the type of Set:Group, 0 after version 70, would still be there for the version
        // 71 case, which expects 2, and "Comment[1]" would stay registered.
        DestroyCategoryRegistry();
        InitCategoryRegistry(NStr(""));
    }
}

TEST_F(AnnotationText, HostileOlderTextsAnswerFalse)
{
    const std::vector<std::pair<std::string, int>> one = {{"Comment", 1}};
    const std::vector<std::vector<std::pair<std::string, int>>> labels = {{{"x", 5}}};
    // The largest 32-bit signed integer still parses as a count, so it has to be refused by
    // comparing it with the text that is left, before anything is allocated or looped over.
    const std::string huge = "2147483647";
    struct Case
    {
        const char* what;
        std::string text;
    };
    // Several cases vary the record "7 0 1 1 0 1 1 5", whose pair names category 1 and label 5,
    // both present. Category 9 or label 6 names nothing and must fail instead of being skipped.
    // For the annotation count, the text is cut 5 characters after the start of "ANN", which keeps
    // the marker, its BS and the colon, and the huge count is put in place of the real one.
    const Case cases[] = {
        {"category count beyond the text", "\x08\x08" "CAT\x08:" + huge + "\x08" "a\x07" "1"},
        {"label count beyond the text",
         "\x08\x08" "CAT\x08:1\x08" "a\x07" "1\x07\x08\x08" "LAB\x08:" + huge + "\x08" "x\x07" "5"},
        {"annotation count beyond the text",
         Older(one, labels, {}, false).substr(0, Older(one, labels, {}, false).find("ANN") + 5) +
             huge + " \x08" "7 0 1 1 0 1 1 5\x07"},
        {"pair count beyond the text", Older(one, labels, {"7 0 1 1 0 " + huge + " 1 5"})},
        {"header B above the counter", Older(one, labels, {"7 5 1 1 0 1 1 5"})},
        {"missing final BEL", Older(one, labels, {"7 0 1 1 0 1 1 5"}, false)},
        {"absent category number", Older(one, labels, {"7 0 1 1 0 1 9 5"})},
        {"absent label number", Older(one, labels, {"7 0 1 1 0 1 1 6"})},
        {"missing count after CAT", "\x08\x08" "CAT\x08:\x08" "a\x07" "1"},
        {"no ANN marker", Older(one, labels, {}).substr(0, Older(one, labels, {}).find("\x08\x08" "ANN"))},
        {"a broken leading document", "<?XML version=\"1.0\"?><Annotation_Manager><Categories>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each text is loaded into a run of its own, so annotations from a text that was read in
        // part cannot influence the next case.
        EXPECT_FALSE(Fresh().Load(c.text, 71));
    }
}
