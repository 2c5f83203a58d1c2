#pragma once

#include "base/NDynamicArray.h"
#include "command/FilePathValue.h"
#include "command/FloatValue.h"
#include "command/IntValue.h"
#include "command/NParameter.h"
#include "command/StrValue.h"

class NInputXML;
class NStringArray;

/// A parameter whose children are parameters, built from a list definition.
class NParameterList : public NParameter
{
public:
    class Def;

    using RuntimeClass = TRuntimeClass<NParameterList, NParameter>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The whole tree of defaults of definition.
    explicit NParameterList(const Def& definition);
    ~NParameterList() override;

    /// A list with copies of the children (a new list over the same definition).
    [[nodiscard]] std::unique_ptr<NParameter> Clone() const override;
    /// True without children.
    [[nodiscard]] bool IsUndefined() const override;
    /// The child whose key is name (key form, any letter case); an unknown name is a
    /// programming error and raises an assertion (never null).
    [[nodiscard]] NParameter* Get(const NBaseString& name) override;
    [[nodiscard]] NParameter* GetAt(int index) override;
    /// Copies of the other list's children and its definition; a parameter that is no list
    /// empties this one.
    void Assign(const NParameter& other) override;
    /// Deletes the children.
    void SetUndefined() override;
    /// Every child rebuilt with its default.
    void Reset() override;
    [[nodiscard]] int GetCount() const override;
    [[nodiscard]] bool IsList() const override;
    bool ReadXML(const XMLNode& node, bool findChild) override;

    [[nodiscard]] const Def& GetListDef() const;
    /// Deletes the children; definition (when not null) becomes the list's; then one default
    /// value per item of the definition, in order.
    void Rebuild(const Def* definition);
    /// Index of the last child whose key equals name ignoring case; -1 when none.
    [[nodiscard]] int IndexOf(const NBaseString& name) const;
    [[nodiscard]] const NParameter* GetChild(int index) const { return m_children[index]; }
    /// Appends a copy of parameter.
    void AddCopy(const NParameter& parameter);
    /// Copies of the children's texts, in order.
    void GetStrings(NStringArray& out) const;
    /// One new element per string (for a list of string elements).
    void SetStrings(const NStringArray& strings);

protected:
    /// Takes ownership of child and appends it.
    void Append(std::unique_ptr<NParameter> child);
    /// Only the definition: no children yet.
    struct EmptyTag
    {
    };
    NParameterList(const Def& definition, EmptyTag);

    NDynamicArray<NParameter*> m_children; // owned
};

/// A list of any number of elements, all made by one element definition; a new one is empty.
class Values : public NParameterList
{
public:
    class Def;

    using RuntimeClass = TRuntimeClass<Values, NParameterList>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    explicit Values(const Def& definition);

    [[nodiscard]] std::unique_ptr<NParameter> Clone() const override;
    /// Copies of the other's elements; anything but another list of elements empties this one.
    void Assign(const NParameter& other) override;
    /// A new element with the element definition's default, appended.
    NParameter* AddNew() override;
    bool ReadXML(const XMLNode& node, bool findChild) override;

    [[nodiscard]] const Def& GetValuesDef() const;
};

/// Definition of a parameter list: its items, in the order of the children and their elements.
///
/// Groups of settings derive from it; their constructor names the list and adds the items.
class NParameterList::Def : public NParameter::Def
{
public:
    using Factory = std::unique_ptr<NParameter::Def> (*)();

    /// Unnamed and without items.
    Def() = default;
    ~Def() override;

    /// The shared list definition without name and items.
    static const Def& GetEmpty();

    [[nodiscard]] int GetTypeCode() const override;
    [[nodiscard]] std::unique_ptr<NParameter> NewValue() const override;
    /// True when every child is valid by its own definition.
    [[nodiscard]] bool IsValid(const NParameter& list) const override;
    /// The first invalid child's message and "\n"; out unchanged when every child is valid.
    void GetError(const NParameter& list, NString& out) const override;
    /// Lists have no kind name: out is left unchanged.
    void GetTypeName(NString& out) const override;

    [[nodiscard]] std::unique_ptr<NParameterList> NewList() const;

    // Each declaring operation appends an item and returns it (the list keeps it).
    IntValue::Def* AddInt(const NBaseString& name, int defaultValue, int minimum, int maximum);
    FloatValue::Def* AddFloat(const NBaseString& name, double defaultValue, float minimum,
                              float maximum);
    StrValue::Def* AddString(const NBaseString& name, const NBaseString& defaultValue,
                             bool allowEmpty);
    FilePathValue::Def* AddFilePath(const NBaseString& name, const NFilePath& defaultValue,
                                    bool allowEmpty);
    NParameter::Def* AddDef(Factory factory);
    NParameter::Def* AddNamedDef(const NBaseString& name, Factory factory);
    /// An unnamed list of elements of definition, whose elements stand directly in the element
    /// of the list that holds it.
    Values::Def* AddValues(std::unique_ptr<NParameter::Def> definition);
    Values::Def* AddValuesDef(Factory factory);
    Values::Def* AddNamedValuesDef(const NBaseString& name, Factory factory);
    /// Unnamed list of string elements named name.
    Values::Def* AddStringValues(const NBaseString& name, const NBaseString& defaultValue,
                                 bool allowEmpty);

    /// Whether the reader's current element holds this list: the element named by the key, or
    /// for an unnamed list one element per item. Shows nothing.
    [[nodiscard]] bool IsPresentIn(const NInputXML& reader) const;

    [[nodiscard]] int GetItemCount() const { return m_items.GetCount(); }
    [[nodiscard]] const NParameter::Def& GetItem(int index) const { return *m_items[index]; }

protected:
    /// Takes ownership of item and appends it.
    template <class T> T* AddItem(std::unique_ptr<T> item);

private:
    NDynamicArray<NParameter::Def*> m_items; // owned; deleted last first
};

/// Definition of a list of elements: its one item is the element definition.
class Values::Def : public NParameterList::Def
{
public:
    /// Unnamed; owns the element definition.
    explicit Def(std::unique_ptr<NParameter::Def> elementDef);

    [[nodiscard]] int GetTypeCode() const override;
    /// A new, empty list.
    [[nodiscard]] std::unique_ptr<NParameter> NewValue() const override;

    [[nodiscard]] const NParameter::Def& GetElementDef() const { return GetItem(0); }
};
