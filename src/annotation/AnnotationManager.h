#pragma once

#include "base/ArrayWithIndexedElements.h"
#include "base/NModificationNotifier.h"

#include <memory>

class AnnotationCategory;
class AnnotationContainer;
class CategoryData;
class Gel;
class NBaseString;
class NFilePath;

/// The annotations and annotation categories of one MS-Run, owned by the MS-Run.
class AnnotationManager
{
public:
    explicit AnnotationManager(Gel& gel);
    AnnotationManager(const AnnotationManager&) = delete;
    AnnotationManager& operator=(const AnnotationManager&) = delete;
    /// The annotations first (their values and emptied categories go with them), then the
    /// categories left, from the last.
    ~AnnotationManager();

    [[nodiscard]] Gel& GetGel() const { return m_gel; }
    [[nodiscard]] AnnotationContainer& GetContainer() const { return *m_container; }
    [[nodiscard]] NModificationNotifier::Object& GetNotifier() { return m_notifier; }

    [[nodiscard]] int GetCategoryCount() const { return m_categories.GetCount(); }
    [[nodiscard]] AnnotationCategory* GetCategory(int index) const { return m_categories[index]; }
    /// The category of that name (ignoring case), searched from the last; null when absent.
    [[nodiscard]] AnnotationCategory* FindCategory(const NBaseString& name) const;
    /// FindCategory, else a category made by the factory of the program-wide definition of the
    /// name (made when absent).
    AnnotationCategory& FindOrCreateCategory(const NBaseString& name);
    /// Whether text may be a new label of the named category: the category's check (reported),
    /// else the definition's alone; false when neither exists.
    [[nodiscard]] bool CheckValue(const NBaseString& name, const NBaseString& text);

private:
    friend class AnnotationCategory;

    Gel& m_gel;
    NModificationNotifier::Object m_notifier;
    ArrayWithIndexedElements<AnnotationCategory> m_categories; // owned
    std::unique_ptr<AnnotationContainer> m_container;
};

/// Installs the category kinds' factories and the MS-Runs' annotation managers; folder is the
/// user's "Annotations folder" that file links open in (not owned; null: none).
void InstallAnnotationModel(const NFilePath* annotationsFolder);
/// The folder installed with the model; an empty path when none.
[[nodiscard]] const NFilePath& GetAnnotationsFolder();
