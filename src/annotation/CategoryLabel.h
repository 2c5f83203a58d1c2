#pragma once

#include "annotation/LabelLink.h"
#include "base/NDynamicArray.h"
#include "base/NHashString.h"
#include "base/NRuntimeInfo.h"
#include "base/NString.h"

#include <string>
#include <vector>

class AnnotationCategory;
class AnnotationLabel;
class GelPane;
class QDrawContext;
class QPoint;

/// One distinct label text of a category in one MS-Run, shared by every annotation label that
/// shows it. It lives while a label uses it and deletes itself when the last one goes.
class CategoryLabel
{
public:
    using RuntimeClass = TRuntimeClass<CategoryLabel>;
    static const NRuntimeInfo s_runtimeInfo;
    virtual int RuntimeDistance(const NRuntimeInfo& info) const
    {
        return RuntimeClass::Distance(this, info);
    }
    virtual void* RuntimeCast(const NRuntimeInfo& info) { return RuntimeClass::Cast(this, info); }
    virtual const NRuntimeInfo& GetRuntimeInfo() const { return s_runtimeInfo; }

    /// Text offset of a label box from its top-left corner, and the margin around the text.
    static constexpr int kTextOffset = 1;
    static constexpr int kMargin = 2;

    /// Joins category's values with text; the category is touched.
    CategoryLabel(const NBaseString& text, AnnotationCategory& category);
    CategoryLabel(const CategoryLabel&) = delete;
    CategoryLabel& operator=(const CategoryLabel&) = delete;
    /// Deletes every label that uses the value (annotations left without labels go too), then
    /// leaves the category, which may delete itself.
    virtual ~CategoryLabel();

    /// A new text (a change of letter case alone is ignored); the numeric value follows for the
    /// numerical types. Always true.
    virtual bool SetValue(const NBaseString& text);
    /// Opens the value through its category's engine or as its link; false for a value that is
    /// no link in a category without engine.
    virtual bool OpenLink();

    [[nodiscard]] AnnotationCategory& GetCategory() const { return m_category; }
    [[nodiscard]] const NString& GetText() const { return m_text.GetText(); }
    [[nodiscard]] const NHashString& GetHashText() const { return m_text; }
    [[nodiscard]] const NString& GetDisplayText() const
    {
        MakeDisplay();
        return m_displayText;
    }
    /// kNoNumber when the value has none.
    [[nodiscard]] double GetNumber() const { return m_number; }
    [[nodiscard]] LabelLinkKind GetLinkKind() const
    {
        MakeDisplay();
        return m_linkKind;
    }
    /// Size of the label box in the default font; 0 before the first display update.
    [[nodiscard]] int GetWidth() const;
    [[nodiscard]] int GetHeight() const;

    /// Appends label to the users unless there; the category is touched.
    void AddUser(AnnotationLabel& label);
    /// Removes label; the category is touched while users remain, else the value deletes itself.
    void RemoveUser(AnnotationLabel& label);
    [[nodiscard]] int GetUserCount() const { return m_userCount; }
    /// The users in the order they were added.
    void GetUsers(std::vector<AnnotationLabel*>& out) const;

    /// Link kind, display text and box size from the text (made when first asked for).
    void UpdateDisplay();
    /// The box with its top-left corner at point; state > 1 draws it selected.
    void Draw(QDrawContext& context, const QPoint& point, int state) const;
    /// A state event to each user's label overlay in pane, from the last user to the first.
    void SetOverlayState(GelPane& pane, int event);
    void SetOverlaysState(const NDynamicArray<GelPane*>& panes, int event);
    /// SetOverlaysState of each of the values (of one MS-Run), in their order: the users of all
    /// of them change in one pass per pane.
    static void SetOverlaysState(const std::vector<CategoryLabel*>& values,
                                 const NDynamicArray<GelPane*>& panes, int event);

    /// The address of a web link; false, out empty, for another kind.
    [[nodiscard]] bool GetHttpLink(std::string& out) const;

    [[nodiscard]] int GetVisitStamp() const { return m_visitStamp; }
    void SetVisitStamp(int stamp) { m_visitStamp = stamp; }
    /// Position among the category's values; -1 outside.
    [[nodiscard]] int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }

private:
    /// The users, from the last to the first.
    void CollectUsers(std::vector<AnnotationLabel*>& out) const;
    /// The users of each value, from the last to the first, the values in their order.
    static void CollectUsersOf(const std::vector<CategoryLabel*>& values,
                               std::vector<AnnotationLabel*>& out);
    void InvalidateUsers(bool relayout);
    void MeasureBox() const;
    void MakeDisplay() const
    {
        if (m_displayPending)
            MakePendingDisplay();
    }
    void MakePendingDisplay() const;

    int m_visitStamp;
    int m_index = -1;
    AnnotationCategory& m_category;
    NHashString m_text;
    mutable NString m_displayText;
    // Users as a list threaded through the labels: adding and removing stay constant-time for
    // values shown by many annotations.
    AnnotationLabel* m_firstUser = nullptr;
    AnnotationLabel* m_lastUser = nullptr;
    int m_userCount = 0;
    double m_number;
    mutable LabelLinkKind m_linkKind = LabelLinkKind::None;
    // Caches: the display text, link kind and box are made on first use after a display
    // update, so that imports of many values do not make what nobody draws or opens.
    mutable bool m_displayPending = false;
    mutable int m_width = 0;
    mutable int m_height = 0;
    mutable bool m_measured = true;
};

/// The value kind of the identification-result categories; the results code recognises it.
class MSMSCategoryLabel : public CategoryLabel
{
public:
    using RuntimeClass = TRuntimeClass<MSMSCategoryLabel, CategoryLabel>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

    MSMSCategoryLabel(const NBaseString& text, AnnotationCategory& category)
        : CategoryLabel(text, category)
    {
    }
};

/// A category of an MS-Run as one pane shows it.
struct PaneCategory
{
    AnnotationCategory* category;
    GelPane* pane;
};
/// Over the (value, pane) pairs of the given categories: every value whose text (ignoring case)
/// occurs in more than one pair gets its labels selected in its pane; nothing is unselected.
void SelectCommonLabels(const std::vector<PaneCategory>& paneCategories);
