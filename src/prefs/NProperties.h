#pragma once

#include "base/NModificationNotifier.h"
#include "base/NString.h"
#include "prefs/CategoryArray.h"
#include "prefs/GelCategoryData.h"

class CategoriesBaseParam;
class NInputXML;
class NOutputXML;

/// The description values of one owner: at most one value per category name (ignoring case), in
/// the order of creation, with a modified flag and a change notifier.
class NProperties
{
public:
    /// Not modified, no values; name is the root element of the XML form.
    explicit NProperties(const NBaseString& name);
    NProperties(const NProperties&) = delete;
    NProperties& operator=(const NProperties&) = delete;
    virtual ~NProperties();

    [[nodiscard]] const CategoryArray<CategoryDataValue>& GetValues() const { return m_values; }
    [[nodiscard]] const NString& GetName() const { return m_name; }
    [[nodiscard]] bool IsModified() const { return m_modified; }
    void ClearModified() { m_modified = false; }
    [[nodiscard]] NModificationNotifier::Object& GetNotifier() { return m_notifier; }

    /// The values become clones of the other's; modified; notifies.
    void CopyFrom(const NProperties& other);
    /// Sets the text of the value named name, appending one of type "Text" when there is none;
    /// modified; notifies; true.
    bool SetValue(const NBaseString& name, const NBaseString& text);
    /// The text of the category name; null when it has none.
    [[nodiscard]] const NString* FindValue(const NBaseString& name) const;
    /// False, without notice, when no value is named name; else removes it, modified, notifies.
    bool RemoveValue(const NBaseString& name);
    /// Deletes every value; modified and notifies when there was one.
    void RemoveAll();

    /// True at once for an empty text; false, values unchanged, when the text does not parse or
    /// its root is not the name; else Read.
    [[nodiscard]] bool ReadText(const CategoriesBaseParam& definition, const NBaseString& text);
    /// Replaces the values by the entries of the definition's list at the input (a later entry
    /// of a name already read is dropped). True, values kept, when the input has no such list;
    /// false, values kept, when the list does not read.
    [[nodiscard]] bool Read(const CategoriesBaseParam& definition, NInputXML& input);
    /// The definition's list with one entry per value, written into output; true.
    bool Write(const CategoriesBaseParam& definition, NOutputXML& output) const;

private:
    struct EmptyForm;

    void Changed();
    /// ReadText of a non-empty text by the XML parser.
    [[nodiscard]] bool ParseText(const CategoriesBaseParam& definition, const NBaseString& text);
    /// The empty form of definition's list under name, made once per thread.
    static const EmptyForm& EmptyFormOf(const CategoriesBaseParam& definition,
                                        const NBaseString& name);

    bool m_modified = false;
    CategoryArray<CategoryDataValue> m_values;
    NString m_name;
    NModificationNotifier::Object m_notifier;
};
