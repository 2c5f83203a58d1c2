/*
 * Exercises label values inside the AnnotationWorld fixture: how their text is compared, parsed,
 * shortened, shared, selected and drawn. A test usually reaches a value by setting a label on an
 * annotation, or by asking the manager's category for it by text. Notification counts, modified
 * flags and overlay states then show what the change told the rest of the model. For boxes, a
 * fixed-width font and a recording draw context turn sizes and colours into exact numbers.
 */
#include "AnnotationWorld.h"

#include "prefs/ParseNumber.h"
#include "ui/QFont.h"
#include "view/GlobalColorTable.h"
#include "view/QDrawContext.h"

#include <gtest/gtest.h>

namespace
{
using CategoryValues = AnnotationWorld;

/// Every character 6 pixels wide, lines 13 pixels high.
class FixedMetrics : public QTextMetrics
{
public:
    // The text metrics are global to QFont, so the object swaps itself in and keeps the former
    // pointer. Without the restore in the destructor, later tests would measure through a dead
    // object; nested instances must end in reverse order of creation.
    FixedMetrics() : m_previous(QFont::GetTextMetrics()) { QFont::SetTextMetrics(this); }
    ~FixedMetrics() override { QFont::SetTextMetrics(m_previous); }
    int GetTextExtent(const QFontRecord& /*font*/, const char* /*text*/, int length) override
    {
        return 6 * length;
    }
    int GetLineHeight(const QFontRecord& /*font*/) override { return 13; }

private:
    QTextMetrics* m_previous;
};

/// Records the pen, outline and text calls of a label box.
class BoxRecorder : public QDrawContext
{
public:
    BoxRecorder() : QDrawContext(nullptr) {}
    void SetPenRGB(const QColor& color, int width) override
    {
        pen = color;
        penWidth = width;
    }
    // Lines and fills are dropped, so a test with this recorder cannot tell whether they were
    // drawn.
    void DrawLine(const QPoint& /*from*/, const QPoint& /*to*/) override {}
    void FillRectRGB(const QRect& /*rect*/, const QColor& /*color*/) override {}
    void DrawRectangle(const QRect& rect) override { outline = rect; }
    // Each call overwrites the one before, so only the last text drawn can be checked.
    void DrawTextRGB(const QPoint& point, const QPoint& size, const NBaseString& text,
                     const QColor& textColor, const QColor& background, unsigned format) override
    {
        textAt = point;
        textSize = size;
        drawn = std::string(text.GetText(), std::size_t(text.GetLength()));
        // The parameters hide the members of the same name, hence the explicit this.
        this->textColor = textColor;
        this->background = background;
        this->format = format;
    }

    QColor pen;
    int penWidth = 0;
    QRect outline;
    QPoint textAt;
    QPoint textSize;
    std::string drawn;
    QColor textColor;
    QColor background;
    // Starts at a value other than the 0 the test expects, so a box that draws no text fails the
    // check.
    unsigned format = 99;
};

// Sets the type on the shared definition before the manager is asked for its category. Passing the
// definition's own name back leaves the name alone and changes just the type.
AnnotationCategory& MakeCategory(AnnotationManager& manager, const char* name, int type)
{
    CategoryData& definition = SharedCategoryData::FindOrCreate(NStr(name));
    definition.SetNameAndType(definition.GetName(), type);
    return manager.FindOrCreateCategory(NStr(name));
}
} // namespace

TEST_F(CategoryValues, ACaseChangeAloneChangesNothing)
{
    AnnotationLabel* label = AnnotationAt(1, 1)->SetLabel(NStr("Comment"), NStr("abc"));
    CategoryLabel& value = label->GetValue();
    NotifyCounter notified(value.GetCategory().GetNotifier());
    // Clears what setting the label may have marked, so the flag checked below can come only from
    // SetValue.
    gel->ClearModified(Gel::kPartAnnotations);
    // A value differing only in case is accepted, yet the old spelling stays and nobody is
    // notified. The later "abd" differs by a letter and so counts as a real change.
    EXPECT_TRUE(value.SetValue(NStr("ABC")));
    EXPECT_EQ(Std(value.GetText()), "abc");
    EXPECT_EQ(notified.count, 0);
    EXPECT_FALSE(gel->AreAnnotationsModified());
    EXPECT_TRUE(value.SetValue(NStr("abd")));
    EXPECT_EQ(notified.count, 1);
    EXPECT_TRUE(gel->AreAnnotationsModified());
}

TEST_F(CategoryValues, NumbersAndLinksFollowTheText)
{
    MakeCategory(*manager, "Mass", CategoryDataBase::kNumber);
    MakeCategory(*manager, "Rank", CategoryDataBase::kAutoNumbering);
    struct ValueCase
    {
        const char* name;
        const char* category;
        const char* text;
        double number;
        LabelLinkKind link;
        const char* display;
    };
    // A number is read from the start of the text and only for the two numeric types, so "3,5"
    // stops at the comma and gives 3. In the displayed text a link is cut off from its first word
    // on and replaced by dots: "Info TEXT: more" becomes "Info...", and a text that begins with
    // its link leaves the dots alone.
    const ValueCase cases[] = {
        {"Number", "Mass", "3.5", 3.5, LabelLinkKind::None, "3.5"},
        {"NumberLeadsText", "Mass", "3.5 mm", 3.5, LabelLinkKind::None, "3.5 mm"},
        {"NoLeadingNumber", "Mass", "mm", kNoNumber, LabelLinkKind::None, "mm"},
        {"CommaIsNoDecimalPoint", "Mass", "3,5", 3.0, LabelLinkKind::None, "3,5"},
        {"AutoNumber", "Rank", "7", 7.0, LabelLinkKind::None, "7"},
        {"TextHasNoNumber", "Comment", "12", kNoNumber, LabelLinkKind::None, "12"},
        {"WebLink", "Comment", "Actin http://www.example.org/p?id=1", kNoNumber,
         LabelLinkKind::Web, "Actin..."},
        {"FileBeforeWebIsWeb", "Comment", "see file:a.txt and http://h", kNoNumber,
         LabelLinkKind::Web, "see file:a.txt and..."},
        {"FileLink", "Comment", "file:notes\\run1.txt", kNoNumber, LabelLinkKind::File, "..."},
        {"TextLink", "Comment", "Info TEXT: more", kNoNumber, LabelLinkKind::Text, "Info..."},
    };
    for (const ValueCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnnotationLabel* label = AnnotationAt(1, 1)->SetLabel(NStr(c.category), NStr(c.text));
        ASSERT_NE(label, nullptr);
        const CategoryLabel& value = label->GetValue();
        // The comparison is exact, so kNoNumber has to be a value that equals itself.
        EXPECT_EQ(value.GetNumber(), c.number);
        EXPECT_EQ(value.GetLinkKind(), c.link);
        EXPECT_EQ(Std(value.GetDisplayText()), c.display);
    }
    std::string address;
    // Relies on the values set in the loop still being in the category.
    CategoryLabel* web =
        manager->FindCategory(NStr("Comment"))->FindValue(NStr("Actin http://www.example.org/p?id=1"));
    ASSERT_TRUE(web->GetHttpLink(address));
    EXPECT_EQ(address, "http://www.example.org/p?id=1");
    // The string still holds the web address from the call above, so finding it empty afterwards
    // proves that a failed call clears it.
    EXPECT_FALSE(manager->FindCategory(NStr("Comment"))->FindValue(NStr("12"))->GetHttpLink(address));
    EXPECT_TRUE(address.empty());
}

TEST_F(CategoryValues, LongTextsAreCutAtTheLastBlank)
{
    std::string words;
    while (words.size() < 200)
        words += "word ";
    std::string solid(200, 'x');
    // Multi-byte characters never split: 129 characters of two bytes each.
    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "\xC3\xA9";
    const std::string texts[] = {words, solid, accents};
    // The limit is 129 characters. In the repeated "word " the blanks sit at indices 4, 9 and so
    // on, the last one below 129 being 124, so 124 characters remain and the blank itself goes.
    // Without a blank the text is cut at the limit, and no dots are added.
    const std::string expected[] = {words.substr(0, 124), solid.substr(0, 129),
                                    accents.substr(0, 258)};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        AnnotationLabel* label =
            AnnotationAt(1, 1)->SetLabel(NStr("Comment"), NStr(texts[i].c_str()));
        EXPECT_EQ(Std(label->GetValue().GetDisplayText()), expected[i]);
    }
}

TEST_F(CategoryValues, TheLastUserDeletesTheValue)
{
    // Both annotations share one Comment value, but a also gets a Bookmark, so it outlives the
    // loss of its comment while b does not.
    Annotation* a = AnnotationAt(1, 1);
    Annotation* b = AnnotationAt(2, 2);
    (void)a->SetLabel(NStr("Comment"), NStr("shared"));
    (void)a->SetLabel(NStr("Bookmark"), NStr("keep a"));
    (void)b->SetLabel(NStr("Comment"), NStr("shared"));
    AnnotationCategory& comment = *manager->FindCategory(NStr("Comment"));
    CategoryLabel* shared = comment.FindValue(NStr("shared"));
    NotifyCounter notified(comment.GetNotifier());

    // This was b's only label, so the annotation goes with it and the container drops to one; b
    // must not be used afterwards.
    EXPECT_TRUE(b->DeleteLabel(b->GetLabel(0), true));
    EXPECT_EQ(notified.count, 1);
    EXPECT_EQ(comment.FindValue(NStr("shared")), shared);
    EXPECT_EQ(shared->GetUserCount(), 1);
    EXPECT_EQ(manager->GetContainer().GetCount(), 1);

    // Removing the last user deletes the value, which leaves the shared pointer dangling. The
    // checks below therefore look it up by text.
    EXPECT_FALSE(a->DeleteLabel(a->FindLabel(NStr("Comment")), true));
    EXPECT_EQ(comment.FindValue(NStr("shared")), nullptr);
    EXPECT_EQ(comment.GetValueCount(), 0);
    overlays.ExpectMirrors(*manager, panes);
}

TEST_F(CategoryValues, CommonLabelsAreSelectedInTheirPanes)
{
    Ptr<Gel> other;
    CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr("/tmp/spx-annotation-common.ims")), other);
    long otherSlot = 0;
    // The pane is only an identity here: its address is that of a local variable, and there is no
    // GelPane behind it.
    GelPane* otherPane = reinterpret_cast<GelPane*>(&otherSlot);
    other->AddPane(otherPane);
    AnnotationManager& second = *other->GetAnnotationManager();

    AnnotationLabel* alpha1 = AnnotationAt(1, 1)->SetLabel(NStr("Comment"), NStr("Alpha"));
    AnnotationLabel* beta = AnnotationAt(2, 2)->SetLabel(NStr("Comment"), NStr("Beta"));
    AnnotationLabel* alpha2 =
        Annotation::Create(second, -1)->SetLabel(NStr("Comment"), NStr("ALPHA"));
    AnnotationLabel* gamma = Annotation::Create(second, -1)->SetLabel(NStr("Comment"), NStr("Gamma"));

    // Only "Alpha" occurs in both categories, and it matches "ALPHA" because case is ignored. Each
    // label is selected in the pane paired with its category.
    SelectCommonLabels({{manager->FindCategory(NStr("Comment")), panes[0]},
                        {second.FindCategory(NStr("Comment")), otherPane}});
    EXPECT_EQ(overlays.Of(panes[0]).labelStates[alpha1], 4);
    EXPECT_EQ(overlays.Of(otherPane).labelStates[alpha2], 4);
    // Absent labels are checked with count, since indexing would add an entry for them.
    EXPECT_EQ(overlays.Of(panes[0]).labelStates.count(beta), 0u);
    EXPECT_EQ(overlays.Of(otherPane).labelStates.count(gamma), 0u);
    // This pane was not in the list passed in, so the shared label gets no state there.
    EXPECT_EQ(overlays.Of(panes[1]).labelStates.count(alpha1), 0u);
    // The pane has to be taken out while the variable behind its address still exists.
    other->RemovePane(otherPane);
}

TEST_F(CategoryValues, BoxesMeasureAndDrawInTheirCategoryColours)
{
    // Has to be installed before the box is measured, or the sizes would depend on the real font.
    FixedMetrics metrics;
    AnnotationLabel* label = AnnotationAt(1, 1)->SetLabel(NStr("Bookmark"), NStr("Actin"));
    const CategoryLabel& value = label->GetValue();
    // The font's size of "Actin" (5 x 6 + 2, 13) and the box margin of 2.
    EXPECT_EQ(value.GetWidth(), 34);
    EXPECT_EQ(value.GetHeight(), 15);

    const QColor bookmark(200, 220, 255);
    struct DrawCase
    {
        const char* name;
        int state;
        QColor text;
        QColor background;
    };
    // The category's own colour fills a plain box only; selection replaces both text and
    // background with table colours.
    const DrawCase cases[] = {
        {"Plain", 1, GlobalColorTable::Get(1), bookmark},
        {"Selected", 2, GlobalColorTable::Get(37), GlobalColorTable::Get(4)},
    };
    for (const DrawCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each case keeps values of the previous drawing from passing the
        // checks.
        BoxRecorder box;
        value.Draw(box, QPoint(100, 50), c.state);
        EXPECT_EQ(box.pen, GlobalColorTable::Get(14));
        EXPECT_EQ(box.penWidth, 1);
        // Right and bottom are inclusive: 100 + 34 - 1 = 133 and 50 + 15 - 1 = 64. The text starts
        // one pixel inside and is two pixels smaller each way.
        EXPECT_EQ(box.outline, QRect(100, 50, 133, 64));
        EXPECT_EQ(box.textAt, QPoint(101, 51));
        EXPECT_EQ(box.textSize, QPoint(32, 13));
        EXPECT_EQ(box.drawn, "Actin");
        EXPECT_EQ(box.textColor, c.text);
        EXPECT_EQ(box.background, c.background);
        EXPECT_EQ(box.format, 0u);
    }
}
