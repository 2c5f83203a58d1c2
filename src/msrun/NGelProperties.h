#pragma once

#include "base/NModificationNotifier.h"
#include "base/NString.h"

#include <vector>

class NOutputXML;

/// The description values of an MS-Run: one text per description category name (names compared
/// ignoring case), in the order of creation, with a modified flag and a change notifier.
class NGelProperties
{
public:
    /// The text type of description categories.
    static constexpr int kTextType = 2;

    struct Value
    {
        NString name;
        int type = kTextType;
        bool persistent = false;
        NString text;
    };

    /// Named "Gel", the root element of the XML form.
    NGelProperties();
    NGelProperties(const NGelProperties&) = delete;
    NGelProperties& operator=(const NGelProperties&) = delete;

    [[nodiscard]] const std::vector<Value>& GetValues() const { return m_values; }
    [[nodiscard]] const NString& GetName() const { return m_name; }
    [[nodiscard]] bool IsModified() const { return m_modified; }
    void ClearModified() { m_modified = false; }
    [[nodiscard]] NModificationNotifier::Object& GetNotifier() { return m_notifier; }

    /// The values become copies of the other's; modified; notifies.
    void CopyFrom(const NGelProperties& other);
    /// Sets the text of the value named name, appending one when there is none; modified;
    /// notifies; true.
    bool SetValue(const NBaseString& name, const NBaseString& text);
    /// The text of the category name; null when it has none.
    [[nodiscard]] const NString* FindValue(const NBaseString& name) const;
    /// False, without notice, when no value is named name; else removes it, modified, notifies.
    bool RemoveValue(const NBaseString& name);

    /// Reads the XML form: true at once for an empty text; false, values unchanged, when the text
    /// does not parse or its root is not the name. Without a "Gel Properties" list the values
    /// stay; else they are replaced (a later entry of a name already read is dropped).
    [[nodiscard]] bool ReadText(const NBaseString& text);
    /// The XML form: the root element named by the name holding the "Gel Properties" list.
    [[nodiscard]] NString WriteText() const;

private:
    [[nodiscard]] int Find(const NBaseString& name) const;
    void Changed();

    bool m_modified = false;
    std::vector<Value> m_values;
    NString m_name;
    NModificationNotifier::Object m_notifier;
};
