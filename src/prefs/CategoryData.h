#pragma once

#include "base/QColor.h"
#include "prefs/CategoryDataBase.h"

#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

class AnnotationCategory;
class AnnotationManager;
class CategoryData;

/// How the categories of a definition are made in an MS-Run: the kind's class name, its save kind
/// and the factory the annotation library installs (null until then).
struct CategoryKind
{
    using Factory = AnnotationCategory* (*)(CategoryData& definition, AnnotationManager& manager);

    const char* name;
    int saveKind;
    Factory factory = nullptr;

    /// Plain categories, save kind 2.
    static CategoryKind& Default();
    /// Identification results, save kind 1.
    static CategoryKind& MSMS();
    /// Landmarks, save kind 0 (never written).
    static CategoryKind& Landmark();
    /// Categories of the 1D plots, save kind 2.
    static CategoryKind& Plot1d();
};

/// An annotation category definition: the base, then colour, hidden by default, unique labels and
/// the external-engine text.
class CategoryData : public CategoryDataBase
{
public:
    using RuntimeClass = TRuntimeClass<CategoryData, CategoryDataBase>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

    class CheckConstraint;

    /// A new category's colour is colour-table entry 17.
    CategoryData();
    /// Every member of other, its attribute word too.
    CategoryData(const CategoryData& other) = default;
    CategoryData& operator=(const CategoryData& other) = default;

    [[nodiscard]] std::unique_ptr<CategoryDataBase> Clone() const override;
    /// The base entry with "Is Unique" and "External Engine"; colour and hidden flag keep the
    /// schema's defaults (Write gives the whole entry).
    void SaveToParameters(NParameter& entries) const override;

    /// other's members, keeping this definition's attribute word; the persistent bit then
    /// follows the copied flag.
    void AssignKeepingAttributes(const CategoryData& other);
    /// False exactly when unique, engine (ignoring case), colour and hidden flag are equal.
    [[nodiscard]] bool Differs(const CategoryData& other) const;
    /// The seven items of a "Category" list of an annotation category.
    void Write(NParameter& list) const;
    void Read(NParameter& list);

    QColor color;
    bool hiddenByDefault = false;
    bool unique = false;
    NString externalEngine;
    /// The engine came from the user's own settings (the preferences or a category dialog), not
    /// from a data file; never written.
    bool engineFromSettings = false;
    /// The name written to annotation files; empty: the name.
    NString storedName;
    /// The label text entered last for this category; the default of the next question.
    NString lastLabelText;

    [[nodiscard]] const NString& GetStoredName() const
    {
        return storedName.IsEmpty() ? GetName() : storedName;
    }
    [[nodiscard]] const CategoryKind& GetKind() const { return *m_registry.kind; }
    /// Index in the program-wide registry; -1 outside it.
    [[nodiscard]] int GetRegistryIndex() const { return m_registry.index; }
    /// Categories of this definition in all MS-Runs.
    [[nodiscard]] int GetCategoryCount() const { return m_registry.categories; }

private:
    friend class SharedCategoryData;

    /// Registry state, never copied: a copy is a definition outside the registry.
    struct RegistrySlot
    {
        RegistrySlot() = default;
        RegistrySlot(const RegistrySlot&) {}
        RegistrySlot& operator=(const RegistrySlot&) { return *this; }

        int index = -1;
        int categories = 0;
        const CategoryKind* kind = &CategoryKind::Default();
    };
    RegistrySlot m_registry;
};

/// The check of new label texts against one definition, with the labels it already has.
class CategoryData::CheckConstraint
{
public:
    /// The existing labels as a caller keeps them indexed, in place of those loaded here.
    class Seen
    {
    public:
        virtual ~Seen() = default;
        /// A label's text equals text (ASCII letters in lower case).
        [[nodiscard]] virtual bool HasText(const std::string& folded) const = 0;
        /// A label's value (no number counting as 0) is equal to value within 1e-8.
        [[nodiscard]] virtual bool HasValueNear(double value) const = 0;
    };

    /// Judges against definition, which the caller keeps alive and unchanged meanwhile.
    explicit CheckConstraint(const CategoryData& definition) : m_definition(definition) {}
    /// Judges against its own copy of definition.
    explicit CheckConstraint(CategoryData&& definition)
        : m_own(std::move(definition)), m_definition(*m_own)
    {
    }
    CheckConstraint(const CheckConstraint&) = delete;
    CheckConstraint& operator=(const CheckConstraint&) = delete;

    /// Judges against seen (not owned; null: the labels loaded here) from now on.
    void UseSeen(const Seen* seen) { m_seen = seen; }

    void Reset();
    /// Records an existing label: its value for the numerical types (kNoNumber counts as 0), its
    /// text for "Text", nothing for "Set".
    void LoadLabel(const NBaseString& text, double value);
    /// Whether text may be a new label; when interactive a refusal shows its message.
    [[nodiscard]] bool CheckText(const NBaseString& text, bool interactive);

private:
    std::optional<CategoryData> m_own;
    const CategoryData& m_definition;
    /// ASCII-lower-case texts and values; lookups stay logarithmic for imports of many labels.
    std::unordered_set<std::string> m_seenTexts;
    std::multiset<double> m_seenValues;
    bool m_seenNotANumber = false;
    const Seen* m_seen = nullptr;
};

/// The box listing the counts of labels breaking their categories' constraints; nothing when
/// show is false or both counts are 0.
void ReportConstraintViolations(int wrongTypeCount, int notUniqueCount, bool show);
