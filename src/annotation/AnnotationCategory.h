#pragma once

#include "base/NModificationNotifier.h"
#include "base/NRuntimeInfo.h"
#include "base/NTime.h"
#include "base/QRect.h"
#include "annotation/ValueTextIndex.h"
#include "prefs/SharedCategoryData.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class Annotation;
class AnnotationLabel;
class AnnotationManager;
class CategoryLabel;
class Gel;
class GelPane;
class NBaseString;
class NString;

/// One category in one MS-Run: its distinct values, made and normalised by the category's kind,
/// over the program-wide definition of its name. Values are indexed by text (case folded) and
/// by numeric value, so that finding and checking a value stays logarithmic.
class AnnotationCategory
{
public:
    using RuntimeClass = TRuntimeClass<AnnotationCategory>;
    static const NRuntimeInfo s_runtimeInfo;
    virtual int RuntimeDistance(const NRuntimeInfo& info) const
    {
        return RuntimeClass::Distance(this, info);
    }
    virtual void* RuntimeCast(const NRuntimeInfo& info) { return RuntimeClass::Cast(this, info); }
    virtual const NRuntimeInfo& GetRuntimeInfo() const { return s_runtimeInfo; }

    static constexpr int kDefaultMaxDisplayLength = 128;
    /// Save kinds: landmarks (never written), identification results, ordinary categories.
    static constexpr int kSaveNever = 0;
    static constexpr int kSaveResults = 1;
    static constexpr int kSaveOrdinary = 2;

    /// Joins the definition's users and the manager's categories (the panes' overlays follow).
    AnnotationCategory(CategoryData& definition, AnnotationManager& manager, int saveKind);
    AnnotationCategory(const AnnotationCategory&) = delete;
    AnnotationCategory& operator=(const AnnotationCategory&) = delete;
    /// Leaves the manager (the overlays go) and releases the definition.
    virtual ~AnnotationCategory();

    /// A label of annotation for value; the base makes a plain AnnotationLabel.
    virtual AnnotationLabel* CreateAnnotationLabel(Annotation& annotation, CategoryLabel& value);
    /// A new value of text; the base makes a CategoryLabel.
    virtual CategoryLabel* CreateCategoryLabel(const NBaseString& text);
    /// The text normalised by the type ("Set": the name; "Auto-Numbering": the next free number;
    /// otherwise trimmed); the base always accepts.
    virtual bool CheckLabelText(const NBaseString& text, NString& normalised);
    /// Stamps a change: listeners are told and the MS-Run's annotations count as modified
    /// (except for "Landmark").
    virtual void Touch();
    /// After a batch of touches (AnnotationManager::TouchBatch): stamps the category and tells
    /// its listeners once when it was touched meanwhile; answers whether it was.
    bool EndTouchBatch();
    /// Opens each value, from the last; each refusal is told as an invalid link.
    virtual void OpenLink(const std::vector<CategoryLabel*>& values);

    [[nodiscard]] const NString& GetName() const;
    [[nodiscard]] CategoryData& GetDefinition() const { return *m_definition; }
    /// The counted reference that keeps the definition.
    [[nodiscard]] const SharedCategoryData::Ptr& GetDefinitionReference() const
    {
        return m_definition;
    }
    [[nodiscard]] AnnotationManager& GetManager() const { return m_manager; }
    [[nodiscard]] Gel& GetGel() const;
    [[nodiscard]] bool HasName(const NBaseString& name) const;
    [[nodiscard]] bool IsSameCategory(const AnnotationCategory& other) const;
    [[nodiscard]] int GetSaveKind() const { return m_saveKind; }
    [[nodiscard]] int GetMaxDisplayLength() const { return m_maxDisplayLength; }
    [[nodiscard]] const NTime& GetModificationTime() const { return m_modificationTime; }
    [[nodiscard]] NModificationNotifier::Object& GetNotifier() { return m_notifier; }

    // Values.
    [[nodiscard]] int GetValueCount() const { return m_valueCount; }
    /// The values in creation order.
    [[nodiscard]] const std::vector<CategoryLabel*>& GetValues() const;
    /// The value whose text equals text ignoring case, the last such one; null when none.
    [[nodiscard]] CategoryLabel* FindValue(const NBaseString& text) const;
    /// Room for count more values in the indexes, before making many.
    void ReserveValues(int count);
    /// A new value of text, without search or check.
    CategoryLabel* CreateValue(const NBaseString& text);
    /// The value of the normalised text, made when absent; null when the kind refuses the text.
    CategoryLabel* FindOrCreateValue(const NBaseString& text);
    /// A hint before FindOrCreateValue(text) a few steps later: starts loading what its search
    /// reads first. Changes nothing.
    void PrefetchValue(std::string_view text) const;
    /// The values by number (numerical types) or natural text order; sorted again only after a
    /// change.
    const std::vector<CategoryLabel*>& GetSortedValues();
    /// Whether text may be a new label given the other values (all but replaced, which may be
    /// null); a refusal is shown when report.
    [[nodiscard]] bool CheckValue(const NBaseString& text, bool report,
                                  const CategoryLabel* replaced) const;
    /// Deletes every value and thereby their labels; without values the category deletes itself
    /// unless persistent. The category may be gone afterwards.
    void DeleteAllValues();
    /// Replaces the values of the category of this name in other by copies of this one's, on the
    /// annotations at the same rectangles (made when absent).
    void CopyTo(AnnotationManager& other);
    /// The annotation with a label of this category whose effective centre is nearest to point
    /// (city-block distance below 10000); annotation null when none.
    void FindNearestAnnotation(const QPoint& point, Annotation*& annotation,
                               QPoint& position) const;

    // Called by the values.
    /// Joins value (once) and its text to the indexes.
    void AddValue(CategoryLabel& value);
    /// Takes value out; the category deletes itself when left without values unless its
    /// definition keeps empty categories.
    void RemoveValue(CategoryLabel& value);
    /// The value's text or number changed from oldText/oldNumber: the indexes follow.
    void ValueChanged(CategoryLabel& value, const NBaseString& oldText, double oldNumber);

    [[nodiscard]] int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    /// Rises with each category made in the program: tells a category made again under a name
    /// from the one it replaces.
    [[nodiscard]] std::uint64_t GetSerial() const { return m_serial; }
    [[nodiscard]] int GetVisitStamp() const { return m_visitStamp; }
    void SetVisitStamp(int stamp) { m_visitStamp = stamp; }

private:
    /// The MS-Run's annotations count as modified, unless this is the landmark category.
    void MarkAnnotationsModified();
    void IndexValue(CategoryLabel& value);
    void UnindexValue(CategoryLabel& value, const NBaseString& text, double number);
    void CompactValues() const;

    static std::uint64_t s_lastSerial; // user-interface thread only

    int m_index = -1;
    AnnotationManager& m_manager;
    int m_saveKind;
    int m_maxDisplayLength = kDefaultMaxDisplayLength;
    NTime m_modificationTime;
    NModificationNotifier::Object m_notifier;
    SharedCategoryData::Ptr m_definition; // keeps the definition while the category lives
    int m_visitStamp;
    std::uint64_t m_serial;

    // Values in creation order; a removed value leaves a hole until the next compaction.
    mutable std::vector<CategoryLabel*> m_values;
    mutable int m_holes = 0;
    int m_valueCount = 0;
    // Text ignoring case -> values of that text, in creation order.
    ValueTextIndex m_byText;
    // While FindOrCreateValue makes a value: its text and that text's hash, which the index
    // takes instead of hashing the text again.
    const NBaseString* m_pendingText = nullptr;
    std::uint64_t m_pendingHash = 0;
    // Numbers of the values, for the tolerance check of unique numbers; values without a number
    // count as 0 and are only counted.
    std::multiset<double> m_numbers;
    int m_noNumberCount = 0;
    int m_notANumberCount = 0;
    // Re-sorted when the change count moved since the last sort.
    std::vector<CategoryLabel*> m_sorted;
    std::uint64_t m_changeCount = 0;
    std::uint64_t m_sortedAt = 0;
    bool m_dying = false;
    bool m_touchPending = false; // touched during a batch
};

/// The category kind of the identification results (the "MS/MS" definition): save kind 1, its
/// values are MSMSCategoryLabels.
class MSMSAnnotationManager : public AnnotationCategory
{
public:
    using RuntimeClass = TRuntimeClass<MSMSAnnotationManager, AnnotationCategory>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

    MSMSAnnotationManager(CategoryData& definition, AnnotationManager& manager)
        : AnnotationCategory(definition, manager, kSaveResults)
    {
    }

    CategoryLabel* CreateCategoryLabel(const NBaseString& text) override;
};
