#pragma once

#include "base/ArrayWithIndexedElements.h"
#include "base/NModificationNotifier.h"

#include <memory>
#include <string>
#include <vector>

class Annotation;
class AnnotationCategory;
class AnnotationContainer;
class CategoryData;
class CategoryLabel;
class NString;
class NInputXML;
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
    /// CheckValue with the value being replaced left out of the category's check.
    [[nodiscard]] bool CheckLabel(const NBaseString& name, const NBaseString& text,
                                  const CategoryLabel* replaced);

    /// A category (definition in/out: a copy of it is asked about; null: chosen or defined by the
    /// user) and a label text for it; definition becomes the registered one of that name, which
    /// remembers the text. False when cancelled.
    bool AskCategoryAndLabelText(const NBaseString& title, Annotation* annotation,
                                 CategoryData*& definition, NString& text);
    /// A label text for definition: its name for "Set", "0" for "Auto-Numbering", else the
    /// description dialog under AcceptLabelText, starting with annotation's label of it or the
    /// definition's last text. False when cancelled.
    bool AskLabelText(const NBaseString& title, Annotation* annotation,
                      const CategoryData& definition, NString& text);

    /// Puts category at index of the categories (the panes' overlays follow); the others keep
    /// their order.
    void MoveCategory(AnnotationCategory& category, int index);
    /// Empties the category of that name (it may go), when present.
    void DeleteCategory(const NBaseString& name);
    /// DeleteCategory of every category, from the last.
    void DeleteAllCategories();
    /// The definition of the old name takes the new one (program-wide); a "Set" category's
    /// values follow the name.
    void RenameCategory(const NBaseString& oldName, const NBaseString& newName);
    void NotifyChanged() { m_notifier.Notify(); }

    /// While one lives, the categories' changes count at once but are stamped and told once,
    /// when the outermost ends: an import that makes many values notifies once.
    class TouchBatch
    {
    public:
        explicit TouchBatch(AnnotationManager& manager);
        TouchBatch(const TouchBatch&) = delete;
        TouchBatch& operator=(const TouchBatch&) = delete;
        ~TouchBatch();

    private:
        AnnotationManager& m_manager;
    };
    [[nodiscard]] bool IsBatchingTouches() const { return m_touchBatches > 0; }

    // The annotation text.
    /// Category selection bits of Save: identification results, ordinary categories.
    static constexpr int kSelectResults = 1;
    static constexpr int kSelectOrdinary = 2;
    /// Replaces text by the XML document of the categories whose save kind meets mask and of
    /// the annotations with a label of them.
    void Save(std::string& text, int mask) const;
    /// Adds the content of text: the XML form from data version 73 on, the older form before.
    /// False on a text that does not read; what was added before the failure stays.
    bool Load(const std::string& text, int version);
    /// The program-wide definition that a category read from a file stands for (made when
    /// absent; renamed with "[n]" when the name exists only with other types).
    static CategoryData& ResolveDefinition(const CategoryData& read);

private:
    friend class AnnotationCategory;

    struct Renames
    {
        std::vector<std::string> oldNames;
        std::vector<std::string> newNames;
        /// The new name of name, or name itself.
        [[nodiscard]] const std::string& Apply(const std::string& name) const;
    };
    bool ReadCategories(NInputXML& input, Renames& renames);
    bool ReadAnnotations(NInputXML& input, const Renames& renames);
    bool LoadOlderForm(const std::string& text, int version);

    Gel& m_gel;
    NModificationNotifier::Object m_notifier;
    ArrayWithIndexedElements<AnnotationCategory> m_categories; // owned
    std::unique_ptr<AnnotationContainer> m_container;
    int m_touchBatches = 0;
};

/// Installs the category kinds' factories and the MS-Runs' annotation managers; folder is the
/// user's "Annotations folder" that file links open in (not owned; null: none).
void InstallAnnotationModel(const NFilePath* annotationsFolder);
/// The folder installed with the model; an empty path when none.
[[nodiscard]] const NFilePath& GetAnnotationsFolder();
