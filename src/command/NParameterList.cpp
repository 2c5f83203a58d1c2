/*
 * Builds, copies, searches and checks trees of parameter values that mirror trees of definitions.
 * A plain list gets one child per item of its definition, while a list of elements starts empty
 * and makes each new child from its single item. Values own their children and definitions own
 * their items, but a value only points to its definition, so definitions must outlive the values
 * made from them. Assign replaces both children and definition, which is why later calls go by the
 * definition the list holds now. New children and items pass through Append and AddItem, which
 * take ownership only once the array has accepted the pointer.
 */
#include "command/NParameterList.h"

#include "base/NException.h"
#include "base/NHashString.h"
#include "base/NStringArray.h"
#include "base/ReportAssertion.h"

#include <cassert>
#include <utility>

const NRuntimeInfo NParameterList::s_runtimeInfo("NParameterList");
const NRuntimeInfo Values::s_runtimeInfo("Values");

int NParameterList::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NParameterList::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NParameterList::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NParameterList::NParameterList(const Def& definition) : NParameter(definition)
{
    // Null keeps the definition the base constructor has just stored. Items that are lists build
    // their own children in NewValue, so the whole tree arises here.
    Rebuild(nullptr);
}

// Values needs this way in: Rebuild would turn its definition's single item into a first element,
// but a new list of elements must be empty.
NParameterList::NParameterList(const Def& definition, EmptyTag) : NParameter(definition) {}

NParameterList::~NParameterList()
{
    m_children.DeleteAll();
}

const NParameterList::Def& NParameterList::GetListDef() const
{
    // Lists are only ever made by, or assigned from, list definitions.
    return static_cast<const Def&>(*m_definition);
}

std::unique_ptr<NParameter> NParameterList::Clone() const
{
    // Starting from the empty definition avoids building defaults that Assign would delete at
    // once; Assign then brings in the real definition along with the children.
    auto copy = std::make_unique<NParameterList>(Def::GetEmpty());
    copy->Assign(*this);
    return copy;
}

bool NParameterList::IsUndefined() const
{
    return m_children.GetCount() == 0;
}

NParameter* NParameterList::Get(const NBaseString& name)
{
    const int index = IndexOf(name);
    if (index < 0)
        ReportAssertion("NParameterList::Get", "Vexo/BaseCommand/NParameter", __DATE__, __LINE__);
    return m_children[index];
}

NParameter* NParameterList::GetAt(int index)
{
    return m_children[index];
}

void NParameterList::Assign(const NParameter& other)
{
    if (&other == this)
        return;
    if (!other.IsList())
    {
        SetUndefined();
        return;
    }
    // Copied before the old children go: other may be one of them.
    const NParameter::Def& definition = other.GetDefinition();
    // The copies are gathered apart from m_children, so running out of memory while copying leaves
    // this list as it was.
    NDynamicArray<NParameter*> copies;
    NParameter& source = const_cast<NParameter&>(other); // GetAt only reads
    for (int i = 0; i < other.GetCount(); ++i)
    {
        std::unique_ptr<NParameter> copy = source.GetAt(i)->Clone();
        // A child whose Clone answers null is left out, so the copy can hold fewer children than
        // the source.
        if (copy == nullptr)
            continue;
        if (!copies.Add(copy.get()))
        {
            copies.DeleteAll();
            throw QMemoryException();
        }
        copy.release();
    }
    m_children.DeleteAll();
    m_children.Swap(copies);
    // Uses the reference taken before the deletion, because other may have been one of the deleted
    // children. The definition itself belongs to no value and is still there.
    m_definition = &definition;
}

void NParameterList::SetUndefined()
{
    m_children.DeleteAll();
}

void NParameterList::Reset()
{
    Rebuild(nullptr);
}

int NParameterList::GetCount() const
{
    return m_children.GetCount();
}

bool NParameterList::IsList() const
{
    return true;
}

void NParameterList::Rebuild(const Def* definition)
{
    m_children.DeleteAll();
    if (definition != nullptr)
        m_definition = definition;
    // Read only after m_definition was replaced, so the items come from the new definition.
    const Def& listDef = GetListDef();
    for (int i = 0; i < listDef.GetItemCount(); ++i)
        Append(listDef.GetItem(i).NewValue());
}

int NParameterList::IndexOf(const NBaseString& name) const
{
    const NHashString key(name);
    // Searching from the end lets the last of several equal keys win: with the keys A, B, A, the
    // name "a" gives 2.
    for (int i = m_children.GetCount() - 1; i >= 0; --i)
        if (m_children[i]->GetDefinition().GetName().GetKey().IsEqual(key))
            return i;
    return -1;
}

void NParameterList::AddCopy(const NParameter& parameter)
{
    Append(parameter.Clone());
}

void NParameterList::GetStrings(NStringArray& out) const
{
    out.DeleteAll();
    if (!out.Reserve(m_children.GetCount()))
        throw QMemoryException();
    for (int i = 0; i < m_children.GetCount(); ++i)
        if (!out.Add(m_children[i]->GetString()))
            throw QMemoryException();
}

void NParameterList::SetStrings(const NStringArray& strings)
{
    // The old children go first, even when nothing can be added: a list of named items given
    // strings ends up empty.
    SetUndefined();
    for (int i = 0; i < strings.GetCount(); ++i)
    {
        NParameter* element = AddNew();
        // A list of named items has no elements to add.
        if (element == nullptr)
            return;
        element->SetString(*strings[i]);
    }
}

void NParameterList::Append(std::unique_ptr<NParameter> child)
{
    // Null is accepted and ignored, so the results of NewValue and Clone can be passed on
    // unchecked.
    if (child == nullptr)
        return;
    if (!m_children.Add(child.get()))
        throw QMemoryException();
    child.release();
}

NParameterList::Def::~Def()
{
    // Values made from these items still point to them, so they must be destroyed before this
    // definition is.
    m_items.DeleteAll();
}

const NParameterList::Def& NParameterList::Def::GetEmpty()
{
    static const Def empty;
    return empty;
}

int NParameterList::Def::GetTypeCode() const
{
    return 5;
}

std::unique_ptr<NParameter> NParameterList::Def::NewValue() const
{
    return NewList();
}

std::unique_ptr<NParameterList> NParameterList::Def::NewList() const
{
    return std::make_unique<NParameterList>(*this);
}

// Each child is judged by its own definition rather than by the item at its index, so this also
// works for lists of elements, whose child count differs from their item count. Nested lists are
// checked recursively, and an empty list is valid.
bool NParameterList::Def::IsValid(const NParameter& list) const
{
    NParameter& children = const_cast<NParameter&>(list); // GetAt only reads
    for (int i = 0; i < list.GetCount(); ++i)
    {
        const NParameter& child = *children.GetAt(i);
        if (!child.GetDefinition().IsValid(child))
            return false;
    }
    return true;
}

void NParameterList::Def::GetError(const NParameter& list, NString& out) const
{
    NParameter& children = const_cast<NParameter&>(list); // GetAt only reads
    for (int i = 0; i < list.GetCount(); ++i)
    {
        const NParameter& child = *children.GetAt(i);
        if (!child.GetDefinition().IsValid(child))
        {
            NString message;
            child.GetDefinition().GetError(child, message);
            // Every level of nesting adds its own line break: a message "X" from a child of an
            // inner list leaves that list as "X\n" and the outer one as "X\n\n".
            out.AssignConcat(message, NStr("\n"));
            return;
        }
    }
}

void NParameterList::Def::GetTypeName(NString&) const {}

// Answers the item in its own type, so that the caller can go on setting it up, for example with
// SetOptional. The pointer stays owned by m_items. A null item adds nothing and answers null.
template <class T> T* NParameterList::Def::AddItem(std::unique_ptr<T> item)
{
    if (item == nullptr)
        return nullptr;
    if (!m_items.Add(item.get()))
        throw QMemoryException();
    return item.release();
}

IntValue::Def* NParameterList::Def::AddInt(const NBaseString& name, int defaultValue, int minimum,
                                           int maximum)
{
    return AddItem(std::make_unique<IntValue::Def>(name, defaultValue, minimum, maximum));
}

FloatValue::Def* NParameterList::Def::AddFloat(const NBaseString& name, double defaultValue,
                                               float minimum, float maximum)
{
    return AddItem(std::make_unique<FloatValue::Def>(name, defaultValue, minimum, maximum));
}

StrValue::Def* NParameterList::Def::AddString(const NBaseString& name,
                                              const NBaseString& defaultValue, bool allowEmpty)
{
    return AddItem(std::make_unique<StrValue::Def>(name, defaultValue, allowEmpty));
}

FilePathValue::Def* NParameterList::Def::AddFilePath(const NBaseString& name,
                                                     const NFilePath& defaultValue, bool allowEmpty)
{
    return AddItem(std::make_unique<FilePathValue::Def>(name, defaultValue, allowEmpty));
}

NParameter::Def* NParameterList::Def::AddDef(Factory factory)
{
    return AddItem(factory());
}

NParameter::Def* NParameterList::Def::AddNamedDef(const NBaseString& name, Factory factory)
{
    NParameter::Def* item = AddDef(factory);
    // The name given here replaces one the factory may have set. A factory that answers null adds
    // no item, hence the test.
    if (item != nullptr)
        item->SetName(name);
    return item;
}

Values::Def* NParameterList::Def::AddValues(std::unique_ptr<NParameter::Def> definition)
{
    return AddItem(std::make_unique<Values::Def>(std::move(definition)));
}

Values::Def* NParameterList::Def::AddValuesDef(Factory factory)
{
    return AddValues(factory());
}

Values::Def* NParameterList::Def::AddNamedValuesDef(const NBaseString& name, Factory factory)
{
    Values::Def* item = AddValuesDef(factory);
    // The name goes to the list, not to its elements. No null test is needed, since AddValues
    // either answers an item or throws.
    item->SetName(name);
    return item;
}

Values::Def* NParameterList::Def::AddStringValues(const NBaseString& name,
                                                  const NBaseString& defaultValue, bool allowEmpty)
{
    // Here the name goes to the element definition and the list stays unnamed, the reverse of
    // AddNamedValuesDef.
    return AddValues(std::make_unique<StrValue::Def>(name, defaultValue, allowEmpty));
}

int Values::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* Values::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& Values::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

Values::Values(const Def& definition) : NParameterList(definition, EmptyTag{}) {}

const Values::Def& Values::GetValuesDef() const
{
    // Assign keeps the definition a list of elements.
    return static_cast<const Def&>(*m_definition);
}

std::unique_ptr<NParameter> Values::Clone() const
{
    // Must make a Values, not a plain list, or the copy would lose AddNew and the check in Assign.
    auto copy = std::make_unique<Values>(GetValuesDef());
    copy->Assign(*this);
    return copy;
}

// On success the other's definition is taken over too, even when it has no elements, so AddNew
// then makes elements of the other's kind. On refusal this list is emptied but keeps its own
// definition.
void Values::Assign(const NParameter& other)
{
    // Elements must keep coming from an element definition.
    if (other.IsList() && other.GetDefinition().GetTypeCode() == 4)
        NParameterList::Assign(other);
    else
        SetUndefined();
}

NParameter* Values::AddNew()
{
    std::unique_ptr<NParameter> element = GetValuesDef().GetElementDef().NewValue();
    // Kept before the move empties element. When the element definition makes no value, this is
    // null and Append adds nothing.
    NParameter* added = element.get();
    Append(std::move(element));
    return added;
}

Values::Def::Def(std::unique_ptr<NParameter::Def> elementDef)
{
    // GetElementDef reads item 0 unchecked and AddItem skips null, so a list of elements cannot
    // work without an element definition.
    assert(elementDef != nullptr);
    AddItem(std::move(elementDef));
}

int Values::Def::GetTypeCode() const
{
    // Values::Assign tests for this code before adopting a definition, and the cast in
    // GetValuesDef depends on that. A definition answering 4 must therefore be a Values::Def.
    return 4;
}

std::unique_ptr<NParameter> Values::Def::NewValue() const
{
    // Overrides the plain list's version, so that a list of elements nested in another list also
    // starts empty and can grow through AddNew.
    return std::make_unique<Values>(*this);
}
