/*
 * Holds the values of one label category within one manager and keeps them quick to find by text
 * and by number. FindOrCreateValue normalises a text and searches the text index before it makes a
 * value; AddValue, RemoveValue and ValueChanged keep the list, the text index, the number set and
 * two counters in step. Removal leaves null holes in the list, which CompactValues closes before
 * the list is handed out. Losing the last value can delete the category itself, and m_dying holds
 * that off while values are deleted in bulk. Touch reports changes, at once or gathered in a
 * batch.
 */
#include "annotation/AnnotationCategory.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/CategoryLabel.h"
#include "annotation/LabelLink.h"
#include "annotation/LabelText.h"
#include "base/NStr.h"
#include "msrun/Gel.h"
#include "prefs/ParseNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <typeinfo>

namespace
{
constexpr double kValueTolerance = 1e-8;

std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

// Borrows the characters of s, so the view must not outlive that text.
std::string_view View(const NBaseString& s)
{
    return {s.GetText(), std::size_t(s.GetLength())};
}

bool IsBlankChar(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/// The text without the blanks around it, as TrimLabelText gives it, without a copy: values
/// are made by the thousand on imports.
NStr Trimmed(const NBaseString& text)
{
    int begin = 0;
    int end = text.GetLength();
    while (begin < end && IsBlankChar(text[begin]))
        ++begin;
    while (end > begin && IsBlankChar(text[end - 1]))
        --end;
    // A text of blanks alone brings begin up to end, which gives length 0.
    return NStr(text.GetText() + begin, end - begin);
}

/// A value's entry in the number index: no number counts as 0.
double NumberKey(double number)
{
    return number == kNoNumber ? 0.0 : number;
}

/// The bounds of the number index's entries that may lie within the tolerance of value.
double LowestNear(double value)
{
    // The range is wider than the tolerance so that rounding cannot hide a candidate;
    // CompareWithTolerance decides afterwards. Near 1e9 neighbouring doubles lie about 1.2e-7
    // apart, so subtracting 2e-8 alone would change nothing, while the relative term adds 1e-6.
    return value - 2 * kValueTolerance - std::abs(value) * 1e-15;
}

double HighestNear(double value)
{
    return value + 2 * kValueTolerance + std::abs(value) * 1e-15;
}

/// The other values of a category as the constraint check sees them, through its indexes.
class CategorySeen : public CategoryData::CheckConstraint::Seen
{
public:
    CategorySeen(const ValueTextIndex& byText, const std::multiset<double>& numbers,
                 int noNumberCount, int notANumberCount, const CategoryLabel* replaced)
        : m_byText(byText), m_numbers(numbers), m_noNumberCount(noNumberCount),
          m_notANumberCount(notANumberCount), m_replaced(replaced)
    {
    }

    bool HasText(const std::string& folded) const override
    {
        // Two or more hits always include another value; a single hit counts only when it is not
        // the value being replaced.
        const std::span<CategoryLabel* const> same = m_byText.Find(folded);
        return same.size() > 1 || (same.size() == 1 && same.front() != m_replaced);
    }

    bool HasValueNear(double value) const override
    {
        // NaN values are kept in a counter and not in the number set, so a replaced NaN is
        // deducted here and needs no skipping further down.
        const bool replacedIsNaN = m_replaced != nullptr && std::isnan(m_replaced->GetNumber());
        const int notANumbers = m_notANumberCount - (replacedIsNaN ? 1 : 0);
        // A NaN compares equal to everything within the tolerance test.
        if (notANumbers > 0)
            return true;
        // Counts the other values that are not NaN. The bracketed condition is 1 when the replaced
        // value is among them, else 0.
        const std::size_t others = m_numbers.size() + std::size_t(m_noNumberCount) -
                                   (m_replaced != nullptr && !replacedIsNaN);
        if (std::isnan(value))
            return others > 0;
        // The replaced value's own entry is skipped once.
        bool skip = m_replaced != nullptr && !replacedIsNaN;
        // Equal numbers cannot be told apart in the set, so exactly one match is passed over. With
        // 5 and 5 stored and one of them replaced, the first is skipped and the second still
        // reports a clash.
        const double replacedKey = skip ? NumberKey(m_replaced->GetNumber()) : 0.0;
        // The zeros of the values without number first: all alike, they are only counted.
        if (m_noNumberCount > 0 && LowestNear(value) <= 0.0 && !(0.0 > HighestNear(value)) &&
            CompareWithTolerance(value, 0.0, kValueTolerance) == 0)
        {
            int zeros = m_noNumberCount;
            // A replaced value may have the real number 0 or none at all; both have the key 0. It
            // does not matter which zero is taken off, since the number of remaining zeros is the
            // same.
            if (skip && replacedKey == 0.0)
            {
                skip = false;
                --zeros;
            }
            if (zeros > 0)
                return true;
        }
        // Starts at the lowest possible candidate and stops past the highest, so only a narrow
        // stretch of the set is read.
        for (auto it = m_numbers.lower_bound(LowestNear(value));
             it != m_numbers.end() && !(*it > HighestNear(value)); ++it)
        {
            if (CompareWithTolerance(value, *it, kValueTolerance) != 0)
                continue;
            if (skip && *it == replacedKey)
            {
                skip = false;
                continue;
            }
            return true;
        }
        return false;
    }

private:
    // The indexes are held by reference, so this object is meant to live only as long as one
    // check.
    const ValueTextIndex& m_byText;
    const std::multiset<double>& m_numbers;
    int m_noNumberCount;
    int m_notANumberCount;
    const CategoryLabel* m_replaced;
};
} // namespace

const NRuntimeInfo AnnotationCategory::s_runtimeInfo("AnnotationCategory");
// Raised before use, so the first category gets serial 1 and later ones get higher numbers.
std::uint64_t AnnotationCategory::s_lastSerial = 0;
const NRuntimeInfo MSMSAnnotationManager::s_runtimeInfo("MSMSAnnotationManager");

AnnotationCategory::AnnotationCategory(CategoryData& definition, AnnotationManager& manager,
                                       int saveKind)
    : m_manager(manager), m_saveKind(saveKind), m_visitStamp(GetAnnotationVisitCounter() - 1),
      m_serial(++s_lastSerial)
{
    m_modificationTime.SetNow();
    const int index = definition.GetRegistryIndex();
    const std::vector<SharedCategoryData::Ptr>& all = SharedCategoryData::GetAll();
    // The index alone is not enough: the entry must be this very definition before its ownership
    // is shared.
    if (index >= 0 && std::size_t(index) < all.size() && all[std::size_t(index)].get() == &definition)
        m_definition = all[std::size_t(index)];
    else
        // A definition outside the registry is kept alive by whoever made it; share without
        // owning.
        m_definition = SharedCategoryData::Ptr(SharedCategoryData::Ptr(), &definition);
    // Balanced by the Release at the end of the destructor.
    SharedCategoryData::AddCategory(definition.GetName());
    if (manager.m_categories.Add(this))
    {
        const NDynamicArray<GelPane*>& panes = GetGel().GetPanes();
        AnnotationOverlayHost& host = AnnotationOverlayHost::Get();
        for (int i = panes.GetCount() - 1; i >= 0; --i)
            host.AddCategory(*panes[i], *this);
    }
}

AnnotationCategory::~AnnotationCategory()
{
    // Without this flag, RemoveValue would delete the category again as soon as the last value
    // left.
    m_dying = true;
    // Values without labels (made but never used) go with the category.
    while (m_valueCount > 0)
    {
        // Deleting a value leaves a hole, possibly at the end. Compacting first makes sure back()
        // is a live value and not null, so the count falls with each round.
        CompactValues();
        delete m_values.back();
    }
    if (m_manager.m_categories.Contains(this))
    {
        const NDynamicArray<GelPane*>& panes = GetGel().GetPanes();
        AnnotationOverlayHost& host = AnnotationOverlayHost::Get();
        // The overlays know the category by its index, so they are told while m_index is still
        // valid, before RemoveAt.
        for (int i = panes.GetCount() - 1; i >= 0; --i)
            host.RemoveCategory(*panes[i], m_index);
        m_manager.m_categories.RemoveAt(m_index);
        m_index = -1;
    }
    SharedCategoryData::Release(m_definition->GetName());
}

AnnotationLabel* AnnotationCategory::CreateAnnotationLabel(Annotation& annotation,
                                                           CategoryLabel& value)
{
    return new AnnotationLabel(annotation, value);
}

// CreateValue and FindOrCreateValue both make their values through this call.
CategoryLabel* AnnotationCategory::CreateCategoryLabel(const NBaseString& text)
{
    return new CategoryLabel(text, *this);
}

bool AnnotationCategory::CheckLabelText(const NBaseString& text, NString& normalised)
{
    switch (m_definition->GetType())
    {
    case CategoryDataBase::kSet:
        // The text passed in is ignored: a label of this kind has the category's name as its
        // value.
        normalised = GetName();
        break;
    case CategoryDataBase::kAutoNumbering:
    {
        // The answer over every value depends only on the largest number in the int range and
        // on a number taken by the text's own integer: the index gives both.
        const std::string own = NextAutoNumber(Std(text), {});
        // With no numbers taken, NextAutoNumber gives the integer that the text itself asks for; n
        // is that integer as a double.
        const double n = std::strtod(own.c_str(), nullptr);
        std::vector<double> numbers;
        // Finds the first number above the int range, so the entry before it is the largest one
        // inside the range. Larger numbers do not take part.
        const auto top = m_numbers.lower_bound(double(std::numeric_limits<std::int32_t>::max()) + 1.0);
        if (top != m_numbers.begin() && *std::prev(top) > 0.0)
            numbers.push_back(*std::prev(top));
        // The first number from n on, the zeros of values without number included.
        const auto hit = m_numbers.lower_bound(n);
        // Values without number count as 0 but are not in m_numbers. Their zero is the first hit
        // when n is not above 0 and no stored number lies between n and 0.
        const bool zero = m_noNumberCount > 0 && n <= 0.0 && (hit == m_numbers.end() || *hit > 0.0);
        // A hit matters only from n up to, but not including, n + 1. For the text 7 and the stored
        // numbers 3, 7 and 12, the call below receives 12 and 7 instead of the whole set.
        if (zero && 0.0 < n + 1.0)
            numbers.push_back(0.0);
        else if (!zero && hit != m_numbers.end() && *hit < n + 1.0)
            numbers.push_back(*hit);
        const std::string next = NextAutoNumber(Std(text), numbers);
        normalised = NStr(next.c_str(), int(next.size()));
        break;
    }
    default:
        normalised = Trimmed(text);
        break;
    }
    // This class refuses no text, not even an empty one.
    return true;
}

void AnnotationCategory::Touch()
{
    // In a batch the change count still rises at once, so GetSortedValues notices the change; the
    // time and the category's notification wait for EndTouchBatch.
    if (m_manager.IsBatchingTouches())
    {
        ++m_changeCount;
        m_touchPending = true;
        MarkAnnotationsModified();
        return;
    }
    // The time is set before the notifications, so listeners that read it see the new one.
    m_modificationTime.SetNow();
    ++m_changeCount;
    m_notifier.Notify();
    m_manager.GetNotifier().Notify();
    MarkAnnotationsModified();
}

void AnnotationCategory::MarkAnnotationsModified()
{
    // Landmarks are never saved. The name is looked at only while the mark is not yet set: an
    // import touches every category several times per label.
    Gel& gel = m_manager.GetGel();
    if (!gel.AreAnnotationsModified() && !m_definition->HasName(NStr("Landmark")))
        gel.SetAnnotationsModified();
}

bool AnnotationCategory::EndTouchBatch()
{
    // Many touches in one batch lead to a single notification here. The result tells the caller
    // whether this category had changed.
    if (!m_touchPending)
        return false;
    m_touchPending = false;
    m_modificationTime.SetNow();
    m_notifier.Notify();
    return true;
}

void AnnotationCategory::OpenLink(const std::vector<CategoryLabel*>& values)
{
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        if (!(*it)->OpenLink())
            ShowInvalidLink((*it)->GetText());
}

const NString& AnnotationCategory::GetName() const
{
    return m_definition->GetName();
}

Gel& AnnotationCategory::GetGel() const
{
    return m_manager.GetGel();
}

bool AnnotationCategory::HasName(const NBaseString& name) const
{
    return m_definition->HasName(name);
}

bool AnnotationCategory::IsSameCategory(const AnnotationCategory& other) const
{
    return HasName(other.GetName());
}

// Returns the live list, not a copy: adding or removing values changes it, so a caller that does
// either while walking needs its own copy.
const std::vector<CategoryLabel*>& AnnotationCategory::GetValues() const
{
    CompactValues();
    return m_values;
}

void AnnotationCategory::CompactValues() const
{
    if (m_holes == 0)
        return;
    // Moves the live values forward in their order and renumbers them: A, null, C becomes A, C,
    // and the index of C drops from 2 to 1. RemoveValue depends on these indexes being right.
    std::size_t kept = 0;
    for (CategoryLabel* value : m_values)
        if (value != nullptr)
        {
            value->SetIndex(int(kept));
            m_values[kept++] = value;
        }
    m_values.resize(kept);
    m_holes = 0;
}

// The text is looked up as given, without trimming. When several values share it, the last entry
// is the answer.
CategoryLabel* AnnotationCategory::FindValue(const NBaseString& text) const
{
    const std::span<CategoryLabel* const> same = m_byText.Find(View(text));
    return same.empty() ? nullptr : same.back();
}

void AnnotationCategory::ReserveValues(int count)
{
    // A negative count would turn into a huge size in the conversions below.
    if (count <= 0)
        return;
    m_values.reserve(m_values.size() + std::size_t(count));
    m_byText.Reserve(std::size_t(count));
}

// Nothing is searched first, so a category can hold several values of equal text, and the text
// index has to cope with that.
CategoryLabel* AnnotationCategory::CreateValue(const NBaseString& text)
{
    return CreateCategoryLabel(text);
}

CategoryLabel* AnnotationCategory::FindOrCreateValue(const NBaseString& text)
{
    NString copy;
    NStr trimmed;
    const NBaseString* normalised = &copy;
    // The check of this class takes the text of a kind without its own rule as it is but for
    // the blanks around it: seen in place, not copied.
    const int type = m_definition->GetType();
    // The exact class is tested, because a derived class may bring its own CheckLabelText, which
    // must not be bypassed.
    if (typeid(*this) == typeid(AnnotationCategory) && type != CategoryDataBase::kSet &&
        type != CategoryDataBase::kAutoNumbering)
    {
        trimmed = Trimmed(text);
        normalised = &trimmed;
    }
    else if (!CheckLabelText(text, copy))
        return nullptr;
    const std::uint64_t hash = ValueTextIndex::HashOf(View(*normalised));
    const std::span<CategoryLabel* const> same = m_byText.Find(View(*normalised), hash);
    if (!same.empty())
        return same.back();
    // The text is hashed once: the new value joins the index with this hash.
    m_pendingText = normalised;
    // Text and hash are left in members for IndexValue, which runs when the new value joins the
    // category.
    m_pendingHash = hash;
    CategoryLabel* value = nullptr;
    try
    {
        value = CreateCategoryLabel(*normalised);
    }
    catch (...)
    {
        // The pointer refers to a local of this function, so it must be cleared on the way out,
        // also when making the value fails.
        m_pendingText = nullptr;
        throw;
    }
    m_pendingText = nullptr;
    return value;
}

void AnnotationCategory::PrefetchValue(std::string_view text) const
{
    // Only texts that the kind takes as they are but for the blanks around them.
    const int type = m_definition->GetType();
    if (type == CategoryDataBase::kSet || type == CategoryDataBase::kAutoNumbering)
        return;
    // Trims just as FindOrCreateValue does. A hash of the untrimmed text would prefetch for a
    // different key than the one searched later.
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlankChar(text[begin]))
        ++begin;
    while (end > begin && IsBlankChar(text[end - 1]))
        --end;
    m_byText.Prefetch(ValueTextIndex::HashOf(text.substr(begin, end - begin)));
}

const std::vector<CategoryLabel*>& AnnotationCategory::GetSortedValues()
{
    // The sorted copy is reused while neither the change count nor the number of values has moved;
    // adding, removing and touching raise the count.
    if (m_sortedAt == m_changeCount && m_sorted.size() == std::size_t(m_valueCount))
        return m_sorted;
    m_sortedAt = m_changeCount;
    // Sorting works on a copy, since the order in m_values must agree with the indexes stored in
    // the values.
    m_sorted = GetValues();
    if (m_definition->IsNumerical())
        std::stable_sort(m_sorted.begin(), m_sorted.end(),
                         [](const CategoryLabel* a, const CategoryLabel* b) {
                             // NaN last, so that the order stays strict.
                             if (std::isnan(a->GetNumber()))
                                 return false;
                             // A number is less than NaN and two NaNs count as equal, so 2, NaN, 1
                             // sorts to 1, 2, NaN.
                             return std::isnan(b->GetNumber()) || a->GetNumber() < b->GetNumber();
                         });
    else
        std::stable_sort(m_sorted.begin(), m_sorted.end(),
                         [](const CategoryLabel* a, const CategoryLabel* b) {
                             // Texts that compare equal keep their order in the list, because the
                             // sort is stable.
                             return a->GetText().CompareNatural(b->GetText(), true) < 0;
                         });
    return m_sorted;
}

// Pass the value about to be changed as replaced, so that it does not clash with itself; null
// checks the text against all values.
bool AnnotationCategory::CheckValue(const NBaseString& text, bool report,
                                    const CategoryLabel* replaced) const
{
    CategoryData::CheckConstraint check(*m_definition);
    const CategorySeen seen(m_byText, m_numbers, m_noNumberCount, m_notANumberCount, replaced);
    check.UseSeen(&seen);
    return check.CheckText(text, report);
}

// The category may delete itself here, on either path, so a caller must not use it afterwards
// unless its definition keeps it.
void AnnotationCategory::DeleteAllValues()
{
    if (m_valueCount == 0)
    {
        if (!m_definition->IsPersistent())
            delete this;
        return;
    }
    // Emptied by the values, the category deletes itself unless kept; it stays meanwhile.
    const bool keeps = m_definition->HasAttribute(CategoryDataBase::kKeepWhenUnusedBit);
    m_dying = true;
    while (m_valueCount > 0)
    {
        CompactValues();
        delete m_values.back();
    }
    m_dying = false;
    if (!keeps)
        delete this;
}

void AnnotationCategory::CopyTo(AnnotationManager& other)
{
    // Copying onto itself would delete the source values before they are read.
    if (&other == &m_manager)
        return;
    AnnotationCategory& target = other.FindOrCreateCategory(GetName());
    // The target is emptied first, and the flag keeps it alive although its last value goes.
    target.m_dying = true;
    while (target.m_valueCount > 0)
    {
        target.CompactValues();
        delete target.m_values.back();
    }
    target.m_dying = false;
    const std::vector<CategoryLabel*> values = GetValues();
    std::vector<AnnotationLabel*> users;
    for (auto v = values.rbegin(); v != values.rend(); ++v)
    {
        (*v)->GetUsers(users);
        // Each user gets its own value in the target, as CreateValue does not search: one value
        // with three users becomes three values of the same text.
        for (auto u = users.rbegin(); u != users.rend(); ++u)
        {
            const QRect rect = (*u)->GetAnnotation().GetRect();
            // Annotations are matched by rectangle. One created here gets its rectangle at once,
            // so a later label at the same place finds it and joins it.
            Annotation* annotation = other.GetContainer().FindAtRect(rect);
            if (annotation == nullptr)
            {
                annotation = Annotation::Create(other, -1);
                annotation->SetRect(rect);
            }
            (void)annotation->AddLabel(target, *target.CreateValue((*v)->GetText()));
        }
    }
}

void AnnotationCategory::FindNearestAnnotation(const QPoint& point, Annotation*& annotation,
                                               QPoint& position) const
{
    annotation = nullptr;
    // Also the search limit: when nothing is nearer than 10000, annotation comes back null and
    // position is left untouched.
    int best = 10000;
    std::vector<AnnotationLabel*> users;
    const std::vector<CategoryLabel*>& values = GetValues();
    for (auto v = values.rbegin(); v != values.rend(); ++v)
    {
        (*v)->GetUsers(users);
        for (auto u = users.rbegin(); u != users.rend(); ++u)
        {
            // A landmark takes the column of point, so in effect only its row decides how near it
            // is.
            const QRect r = (*u)->GetAnnotation().GetEffectiveRect(point);
            const QPoint size = r.GetSize();
            const QPoint c(r.left + size.x / 2, r.top + size.y / 2);
            // Steps along both axes are added: 3 across and 4 down make 7.
            const int d = std::abs(c.x - point.x) + std::abs(c.y - point.y);
            // On a tie the one met first stays, which is the later one in the list, as both walks
            // run backwards.
            if (d < best)
            {
                annotation = &(*u)->GetAnnotation();
                position = c;
                best = d;
                // Ends only the walk over this value's users. The outer loop goes on, but no
                // distance is below 0, so the result stands.
                if (d == 0)
                    break;
            }
        }
    }
}

void AnnotationCategory::AddValue(CategoryLabel& value)
{
    // An index of 0 or more means that the value is listed already; adding it twice does nothing.
    if (value.GetIndex() >= 0)
        return;
    // The index is a slot in m_values, holes included: with 5 slots of which 2 are holes, the new
    // value gets index 5 while the count goes from 3 to 4.
    value.SetIndex(int(m_values.size()));
    m_values.push_back(&value);
    ++m_valueCount;
    IndexValue(value);
    ++m_changeCount;
}

void AnnotationCategory::RemoveValue(CategoryLabel& value)
{
    const int index = value.GetIndex();
    // The slot must hold this very value; otherwise nothing is removed and the counters stay
    // right.
    if (index < 0 || std::size_t(index) >= m_values.size() || m_values[std::size_t(index)] != &value)
        return;
    UnindexValue(value, value.GetText(), value.GetNumber());
    // A hole is left instead of closing the gap, so the other values keep their indexes and a
    // removal stays cheap.
    m_values[std::size_t(index)] = nullptr;
    value.SetIndex(-1);
    ++m_holes;
    --m_valueCount;
    // No sorted view may keep a value that is gone.
    m_sorted.clear();
    ++m_changeCount;
    // With 10 slots the sixth hole sets this off, since 6 is more than 5.
    if (std::size_t(m_holes) > m_values.size() / 2)
        CompactValues();
    // This has to remain the last step, as no member may be touched once the category is deleted.
    if (m_valueCount == 0 && !m_dying &&
        !m_definition->HasAttribute(CategoryDataBase::kKeepWhenUnusedBit))
        delete this;
}

void AnnotationCategory::ValueChanged(CategoryLabel& value, const NBaseString& oldText,
                                      double oldNumber)
{
    if (value.GetIndex() < 0)
        return;
    // The value already carries its new text and number, so its old entries can be found only by
    // the old ones passed in.
    UnindexValue(value, oldText, oldNumber);
    IndexValue(value);
}

void AnnotationCategory::IndexValue(CategoryLabel& value)
{
    const NBaseString* pending = m_pendingText;
    // The stored hash serves one value only, and only if that value's text equals the pending one;
    // otherwise the text is hashed afresh.
    m_pendingText = nullptr;
    const std::string_view text = View(value.GetText());
    const std::uint64_t hash = pending != nullptr && View(*pending) == text
                                   ? m_pendingHash
                                   : ValueTextIndex::HashOf(text);
    m_byText.Add(value, hash);
    // NaN has no place in an ordered set and would upset its searches, and values without number
    // are all alike, so both kinds are merely counted.
    if (std::isnan(value.GetNumber()))
        ++m_notANumberCount;
    else if (value.GetNumber() == kNoNumber)
        ++m_noNumberCount;
    else
        m_numbers.insert(value.GetNumber());
}

// Mirrors IndexValue and must get the text and number the value was indexed with. One entry is
// erased through its iterator; erasing by key would drop both fives from 5, 5, 8.
void AnnotationCategory::UnindexValue(CategoryLabel& value, const NBaseString& text, double number)
{
    m_byText.Remove(value, ValueTextIndex::HashOf(View(text)));
    if (std::isnan(number))
        --m_notANumberCount;
    else if (number == kNoNumber)
        --m_noNumberCount;
    else if (const auto n = m_numbers.find(number); n != m_numbers.end())
        m_numbers.erase(n);
}

// The same step as AnnotationCategory::CreateCategoryLabel, with MSMSCategoryLabel as the type of
// the value.
CategoryLabel* MSMSAnnotationManager::CreateCategoryLabel(const NBaseString& text)
{
    return new MSMSCategoryLabel(text, *this);
}
