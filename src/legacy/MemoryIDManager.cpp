/*
 * Keeps a single program-wide table that ties identifiers to live objects, and small handle
 * objects that hold only an index into it. A handle asks the table to find or append an element,
 * takes over that index, then stores the object pointer there. Later lookups go through the index
 * and, for some kinds, compare the element's kind first. Elements are not removed, so an index
 * stays valid; releasing one only blanks its contents.
 */
#include "legacy/MemoryIDManager.h"

#include "base/MessageBox.h"
#include "base/NHashString.h"
#include "base/NStr.h"
#include "base/NString.h"

namespace deprecated
{

namespace
{

std::int32_t HashOf(const GlobalID& identifier)
{
    return NHashString(identifier.GetText()).GetHash();
}

} // namespace

MemoryID::~MemoryID() = default;

// Gives a reference into the table's vector, so it must not be held across a call that appends an
// element.
const GlobalID& MemoryID::GetIdentifier() const
{
    return GetMemoryIDManager().GetElem(m_index).identifier;
}

void MemoryID::Bind(const GlobalID& identifier)
{
    MemoryIDManager& manager = GetMemoryIDManager();
    // The pointer is copied out before m_index changes, because afterwards the old element can no
    // longer be reached from here.
    void* object = manager.GetElem(m_index).object;
    std::int32_t found = 0;
    if (identifier.IsNil() || !manager.Find(identifier, found) ||
        manager.GetElem(found).kind != GetKind())
        manager.Add(identifier, *this);
    else
        m_index = found;
    // By now m_index names the target element, set either by Add through SetIndex or from found.
    manager.SetObject(m_index, object, 0);
}

void MemoryID::Register(const GlobalID& identifier, void* object)
{
    MemoryIDManager& manager = GetMemoryIDManager();
    std::int32_t found = 0;
    if (manager.Find(identifier, found))
    {
        // The index must be set before the kind check, which reads the element through it and may
        // put it back to 0.
        m_index = found;
        (void)CheckMemoryIDKind(*this);
    }
    else
    {
        manager.Add(identifier, *this);
    }
    manager.SetObject(m_index, object, 0);
}

void MemoryID::RegisterNew(void* object)
{
    GlobalID identifier;
    identifier.Generate();
    Register(identifier, object);
}

void MemoryID::ReleaseObject(const void* object)
{
    MemoryIDManager& manager = GetMemoryIDManager();
    if (manager.GetElem(m_index).object == object)
        manager.SetObject(m_index, nullptr, 0);
}

void MemoryID::ReleaseIdentifier(const void* object)
{
    MemoryIDManager& manager = GetMemoryIDManager();
    // Element 0 keeps its nil identifier whatever is released into it.
    if (m_index != 0)
        manager.SetIdentifier(m_index, GlobalID());
    // The pointer comparison in ReleaseObject leaves the element's object alone when another
    // object has since been stored there.
    ReleaseObject(object);
}

std::unique_ptr<MemoryID> GelProjectID::NewOfSameKind() const
{
    return std::make_unique<GelProjectID>();
}

std::unique_ptr<MemoryID> PopulationID::NewOfSameKind() const
{
    return std::make_unique<PopulationID>();
}

std::unique_ptr<MemoryID> GelPopulationID::NewOfSameKind() const
{
    return std::make_unique<GelPopulationID>();
}

void* GelPopulationID::GetObject() const
{
    const MemoryIDManager::Elem& elem = GetMemoryIDManager().GetElem(GetIndex());
    // kKind here is 7, hiding the inherited 3. An unregistered identity sits at element 0, whose
    // kind is 3, and so yields null.
    return elem.kind == kKind ? elem.object : nullptr;
}

std::unique_ptr<MemoryID> GelClassID::NewOfSameKind() const
{
    return std::make_unique<GelClassID>();
}

void* GelClassID::GetRegisteredObject() const
{
    const MemoryIDManager::Elem& elem = GetMemoryIDManager().GetElem(GetIndex());
    return elem.kind == kKind ? elem.object : nullptr;
}

MemoryIDManager::MemoryIDManager()
{
    m_elems.reserve(128);
    Elem nil;
    // The nil element carries kind 3, so a default GelProjectID at index 0 passes
    // CheckMemoryIDKind, while a PopulationID (kind 1) there does not.
    nil.hash = HashOf(nil.identifier);
    nil.kind = GelProjectID::kKind;
    m_elems.push_back(nil);
}

bool MemoryIDManager::Find(const GlobalID& identifier, std::int32_t& index) const
{
    if (identifier.IsNil())
        return false;
    const std::int32_t hash = HashOf(identifier);
    // Searching from the end makes the newest duplicate win: if Bind adds element 5 for an
    // identifier that element 4 holds with another kind, Find returns 5. With only element 0
    // present, the loop does not run.
    for (std::int32_t i = GetCount() - 1; i >= 1; --i)
    {
        const Elem& elem = m_elems[std::size_t(i)];
        if (elem.hash == hash && elem.identifier == identifier)
        {
            index = i;
            return true;
        }
    }
    return false;
}

void MemoryIDManager::Add(const GlobalID& identifier, MemoryID& identity)
{
    Elem elem;
    elem.identifier = identifier;
    elem.hash = HashOf(identifier);
    elem.kind = identity.GetKind();
    // The count before the append is the new element's index: with elements 0 to 4 present, the
    // identity gets 5.
    identity.SetIndex(GetCount());
    m_elems.push_back(elem);
}

const MemoryIDManager::Elem& MemoryIDManager::GetElem(std::int32_t index) const
{
    // There is no range check, and a later Add may reallocate the vector and invalidate the
    // reference.
    return m_elems[std::size_t(index)];
}

void MemoryIDManager::SetObject(std::int32_t index, void* object, std::int32_t flag)
{
    Elem& elem = m_elems[std::size_t(index)];
    elem.object = object;
    elem.flag = flag;
}

void MemoryIDManager::SetIdentifier(std::int32_t index, const GlobalID& identifier)
{
    Elem& elem = m_elems[std::size_t(index)];
    elem.identifier = identifier;
    // The hash must follow the identifier, since Find rejects an element on its hash before
    // comparing identifiers.
    elem.hash = HashOf(identifier);
}

MemoryIDManager& GetMemoryIDManager()
{
    static MemoryIDManager manager;
    return manager;
}

bool CheckMemoryIDKind(MemoryID& identity)
{
    const MemoryIDManager::Elem& elem = GetMemoryIDManager().GetElem(identity.GetIndex());
    if (elem.kind == identity.GetKind())
        return true;
    ShowMessage(nullptr, NMessageKind::Error, NStr("Data Corruption"),
                NString(NStr("The object '"), elem.identifier.GetText(), NStr("' has a bad type !!!")),
                NStr(""), -1);
    identity.SetIndex(0);
    return false;
}

const GlobalID& FixedLegacyIdentity()
{
    static const GlobalID identifier(NStr("718C757B-2EFE-445c-B43B-0366E067F531"));
    return identifier;
}

bool IsFixedLegacyIdentity(const GlobalID& identifier)
{
    return !identifier.IsNil() && identifier == FixedLegacyIdentity();
}

} // namespace deprecated
