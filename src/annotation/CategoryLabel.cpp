/*
 * Keeps one label text of a category together with the list of annotation labels that show it. The
 * list is threaded through the labels themselves, and removing the last user deletes the value, so
 * a caller must not touch a value after RemoveUser unless users are known to remain. A new text
 * updates the number and the category's indexes at once, while link kind, display text and box
 * size are merely marked stale and made when next asked for. Drawing, overlay events and the
 * selection of common labels read this state.
 */
#include "annotation/CategoryLabel.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/LabelText.h"
#include "base/NStr.h"
#include "msrun/Gel.h"
#include "prefs/ParseNumber.h"
#include "ui/QFont.h"
#include "view/GlobalColorTable.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

namespace
{
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

constexpr int kFrameColor = 14;
constexpr int kTextColor = 1;
constexpr int kSelectedTextColor = 37;
constexpr int kSelectedBackground = 4;

// Measuring and drawing share this font, so the measured box fits the drawn text.
const QFont& DefaultFont()
{
    static const QFont font;
    return font;
}
} // namespace

const NRuntimeInfo CategoryLabel::s_runtimeInfo("CategoryLabel");
const NRuntimeInfo MSMSCategoryLabel::s_runtimeInfo("MSMSCategoryLabel");

// The stamp starts one below the current visit counter, so a new value does not look already
// visited in the current pass.
CategoryLabel::CategoryLabel(const NBaseString& text, AnnotationCategory& category)
    : m_visitStamp(GetAnnotationVisitCounter() - 1), m_category(category), m_number(kNoNumber)
{
    // Joining with the empty text and then taking text, with the same touches, but the text is
    // in place before the value joins the category's indexes: it is indexed once.
    NHashString initial(text);
    // The text is still empty here, so this is false just for an empty initial text. Such a value
    // keeps kNoNumber and a box of 0 by 0, because no display update was requested.
    const bool changes = !m_text.IsEqual(initial);
    if (changes)
    {
        m_text = std::move(initial);
        if (category.GetDefinition().IsNumerical())
            (void)ParseNumber(Std(text), m_number);
        UpdateDisplay();
    }
    category.AddValue(*this);
    if (changes)
        category.Touch();
    category.Touch();
}

CategoryLabel::~CategoryLabel()
{
    // The users are taken first, so that their removal finds none and does not delete the
    // value again.
    std::vector<AnnotationLabel*> users;
    GetUsers(users);
    for (AnnotationLabel* user : users)
    {
        user->m_isUser = false;
        user->m_previousUser = nullptr;
        user->m_nextUser = nullptr;
    }
    m_firstUser = m_lastUser = nullptr;
    m_userCount = 0;
    // The loop runs over the local copy because the links in the labels have been cleared and the
    // labels are being deleted.
    for (auto it = users.rbegin(); it != users.rend(); ++it)
        (void)(*it)->GetAnnotation().DeleteLabel(*it, true);
    AnnotationCategory& category = m_category;
    // The touch must precede RemoveValue, after which the category may no longer exist.
    category.Touch();
    category.RemoveValue(*this);
}

bool CategoryLabel::SetValue(const NBaseString& text)
{
    NHashString next(text);
    // A change of letter case alone is ignored.
    if (m_text.IsEqual(next))
        return true;
    // Called while the old text and box are still in place, and again with relayout once the new
    // ones are set.
    InvalidateUsers(false);
    // A copy, because m_text is replaced below and ValueChanged still needs the old text along
    // with the old number.
    const NString oldText = m_text.GetText();
    const double oldNumber = m_number;
    m_text = std::move(next);
    // Starting from kNoNumber keeps the former number from surviving in a category that is not
    // numerical.
    double number = kNoNumber;
    if (m_category.GetDefinition().IsNumerical())
        (void)ParseNumber(Std(text), number);
    m_number = number;
    UpdateDisplay();
    m_category.ValueChanged(*this, oldText, oldNumber);
    InvalidateUsers(true);
    m_category.Touch();
    return true;
}

bool CategoryLabel::OpenLink()
{
    return OpenCategoryValue(GetText(), m_category.GetDefinition(), GetAnnotationsFolder());
}

int CategoryLabel::GetWidth() const
{
    MeasureBox();
    return m_width;
}

int CategoryLabel::GetHeight() const
{
    MeasureBox();
    return m_height;
}

// Measures the display text, which may first have to be made, not the full text. A text of 30 by
// 12 gives a box of 32 by 14. As m_measured starts out true, a value that never had a display
// update keeps size 0.
void CategoryLabel::MeasureBox() const
{
    if (m_measured)
        return;
    int width = 0;
    int height = 0;
    DefaultFont().GetTextSize(width, height, GetDisplayText());
    m_width = width + kMargin;
    m_height = height + kMargin;
    m_measured = true;
}

void CategoryLabel::AddUser(AnnotationLabel& label)
{
    // The flag tells that the label is used by some value, not by which one. A label moving to
    // another value must first be removed from the old one, or it is ignored here.
    if (label.m_isUser)
        return;
    label.m_isUser = true;
    label.m_previousUser = m_lastUser;
    label.m_nextUser = nullptr;
    if (m_lastUser != nullptr)
        m_lastUser->m_nextUser = &label;
    else
        m_firstUser = &label;
    m_lastUser = &label;
    ++m_userCount;
    m_category.Touch();
}

void CategoryLabel::RemoveUser(AnnotationLabel& label)
{
    // The flag cannot show that the label belongs to this value, so the caller must pass one of
    // its own users: the links and the count are changed without a further check.
    if (m_userCount == 0 || !label.m_isUser)
        return;
    if (label.m_previousUser != nullptr)
        label.m_previousUser->m_nextUser = label.m_nextUser;
    else
        m_firstUser = label.m_nextUser;
    if (label.m_nextUser != nullptr)
        label.m_nextUser->m_previousUser = label.m_previousUser;
    else
        m_lastUser = label.m_previousUser;
    label.m_isUser = false;
    label.m_previousUser = label.m_nextUser = nullptr;
    // Without users left the destructor does the touching. Since the value deletes itself, it must
    // have been created with new.
    if (--m_userCount > 0)
        m_category.Touch();
    else
        delete this;
}

void CategoryLabel::GetUsers(std::vector<AnnotationLabel*>& out) const
{
    out.clear();
    out.reserve(std::size_t(m_userCount));
    for (AnnotationLabel* user = m_firstUser; user != nullptr; user = user->m_nextUser)
        out.push_back(user);
}

// Cheap enough to call on each text change. Text and box have separate flags, so asking for the
// link kind does not measure anything.
void CategoryLabel::UpdateDisplay()
{
    m_displayPending = true;
    m_measured = false;
}

// The link kind comes from the full text, not from the display text made for the category's
// maximum length. Both stay cached, so a new maximum shows up only after another UpdateDisplay.
void CategoryLabel::MakePendingDisplay() const
{
    const std::string_view text(GetText().GetText(), std::size_t(GetText().GetLength()));
    m_linkKind = GetLabelLinkKind(text);
    const std::string display = MakeLabelDisplayText(text, m_category.GetMaxDisplayLength());
    m_displayText = NStr(display.c_str(), int(display.size()));
    m_displayPending = false;
}

void CategoryLabel::Draw(QDrawContext& context, const QPoint& point, int state) const
{
    const int width = GetWidth();
    const int height = GetHeight();
    context.SetPen(kFrameColor, 1);
    // The rectangle's corners are inclusive, hence the - 1: a 32 by 14 box at (10, 20) reaches
    // (41, 33). Its text starts at (11, 21) and has 30 by 12 to fill.
    context.DrawRectangle(QRect(point.x, point.y, point.x + width - 1, point.y + height - 1));
    QColor text = GlobalColorTable::Get(kTextColor);
    QColor background = m_category.GetDefinition().color;
    if (state > 1)
    {
        text = GlobalColorTable::Get(kSelectedTextColor);
        background = GlobalColorTable::Get(kSelectedBackground);
    }
    context.SetFont(DefaultFont());
    context.DrawTextRGB(QPoint(point.x + kTextOffset, point.y + kTextOffset),
                        QPoint(width - kMargin, height - kMargin), GetDisplayText(), text, background,
                        0);
}

void CategoryLabel::CollectUsers(std::vector<AnnotationLabel*>& out) const
{
    out.clear();
    out.reserve(std::size_t(std::max(m_userCount, 0)));
    for (AnnotationLabel* user = m_lastUser; user != nullptr; user = user->m_previousUser)
        out.push_back(user);
}

void CategoryLabel::CollectUsersOf(const std::vector<CategoryLabel*>& values,
                                   std::vector<AnnotationLabel*>& out)
{
    out.clear();
    std::size_t total = 0;
    for (const CategoryLabel* value : values)
        total += std::size_t(std::max(value->m_userCount, 0));
    // Every value owns a fixed range of slots: user counts 2, 0 and 3 give [0, 2), an empty range
    // and [2, 5). The walks can thus write in any order without changing the resulting order.
    out.resize(total);
    // Each list is a chain of loads, one waiting for the other: several lists are walked side
    // by side, so that their loads overlap. Each value's users fill the slots its count gives.
    constexpr std::size_t kAbreast = 16;
    struct Walk
    {
        AnnotationLabel* user;
        std::size_t slot;
        std::size_t end;
    };
    std::array<Walk, kAbreast> walks{};
    std::size_t active = 0;
    std::size_t next = 0;
    std::size_t start = 0;
    bool exact = true;
    // Gives a walk the next value that has users, or returns false when no values are left. Values
    // without users are passed over, but a count that disagrees with an empty list still clears
    // exact.
    const auto refill = [&](Walk& walk)
    {
        while (next < values.size())
        {
            const CategoryLabel& value = *values[next++];
            const std::size_t count = std::size_t(std::max(value.m_userCount, 0));
            walk = {value.m_lastUser, start, start + count};
            start += count;
            if (walk.user != nullptr && walk.slot < walk.end)
                return true;
            exact &= walk.user == nullptr && walk.slot == walk.end;
        }
        return false;
    };
    while (active < kAbreast && refill(walks[active]))
        ++active;
    while (active > 0)
    {
        for (std::size_t k = 0; k < active;)
        {
            Walk& walk = walks[k];
            // The slot is below the end and the user is not null here, both tested by refill or by
            // the previous step, so even a wrong count cannot write outside its range.
            out[walk.slot++] = walk.user;
            walk.user = walk.user->m_previousUser;
            if (walk.user != nullptr && walk.slot < walk.end)
            {
                ++k;
                continue;
            }
            // List and range must end together. If one ends first, the slots are incomplete or
            // users were left out, and the slow pass below rebuilds the result.
            exact &= walk.user == nullptr && walk.slot == walk.end;
            // With no value left, the last active walk moves into this place. k is not advanced,
            // so the moved walk still gets its step in this round.
            if (!refill(walk))
                walk = walks[--active];
        }
    }
    if (exact)
        return;
    // A count out of step with its list: one value after the other.
    out.clear();
    std::vector<AnnotationLabel*> users;
    for (const CategoryLabel* value : values)
    {
        value->CollectUsers(users);
        out.insert(out.end(), users.begin(), users.end());
    }
}

void CategoryLabel::SetOverlaysState(const std::vector<CategoryLabel*>& values,
                                     const NDynamicArray<GelPane*>& panes, int event)
{
    std::vector<AnnotationLabel*> users;
    // The users are gathered once and reused for all panes, so the lists are not walked again per
    // pane.
    CollectUsersOf(values, users);
    AnnotationOverlayHost& host = AnnotationOverlayHost::Get();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        host.SetLabelsState(*panes[i], users, event);
}

void CategoryLabel::SetOverlayState(GelPane& pane, int event)
{
    std::vector<AnnotationLabel*> users;
    CollectUsers(users);
    AnnotationOverlayHost::Get().SetLabelsState(pane, users, event);
}

void CategoryLabel::SetOverlaysState(const NDynamicArray<GelPane*>& panes, int event)
{
    std::vector<AnnotationLabel*> users;
    CollectUsers(users);
    AnnotationOverlayHost& host = AnnotationOverlayHost::Get();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        host.SetLabelsState(*panes[i], users, event);
}

bool CategoryLabel::GetHttpLink(std::string& out) const
{
    out.clear();
    if (GetLinkKind() != LabelLinkKind::Web)
        return false;
    const std::string text = Std(GetText());
    std::string lower = text;
    // Lowering byte by byte keeps the length, so a position found in the lowered copy also fits
    // the original. From "HTTP:Abc" the part "Abc" goes to MakeUrl with its case intact.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    out = MakeUrl(std::string_view(text).substr(lower.find("http:") + 5));
    return true;
}

void CategoryLabel::InvalidateUsers(bool relayout)
{
    if (m_userCount == 0)
        return;
    const NDynamicArray<GelPane*>& panes = m_category.GetGel().GetPanes();
    AnnotationOverlayHost& host = AnnotationOverlayHost::Get();
    // This walks the live list, not a copy. InvalidateLabel must not remove a user, since that
    // clears the label's link and would end the walk early.
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        for (AnnotationLabel* user = m_lastUser; user != nullptr; user = user->m_previousUser)
            host.InvalidateLabel(*panes[i], *user, relayout);
}

void SelectCommonLabels(const std::vector<PaneCategory>& paneCategories)
{
    struct Pair
    {
        CategoryLabel* value;
        GelPane* pane;
    };
    // Keyed by the lowered text, so "Peak" in one pane and "peak" in another fall into one group.
    // A category given for two panes pairs each of its values twice, which is enough to select
    // them all.
    std::map<std::string, std::vector<Pair>> groups;
    for (auto it = paneCategories.rbegin(); it != paneCategories.rend(); ++it)
    {
        const std::vector<CategoryLabel*>& values = it->category->GetValues();
        for (auto v = values.rbegin(); v != values.rend(); ++v)
        {
            std::string key = Std((*v)->GetText());
            for (char& c : key)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            groups[key].push_back({*v, it->pane});
        }
    }
    constexpr int kSelect = 4;
    for (auto& [key, pairs] : groups)
        if (pairs.size() > 1)
            for (const Pair& pair : pairs)
                pair.value->SetOverlayState(*pair.pane, kSelect);
}
