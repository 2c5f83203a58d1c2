#pragma once

#include "msrun/GlobalID.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace deprecated
{

/// The identity of an object of the old model in the program's memory-identity table: its index
/// there (0 = not registered).
class MemoryID
{
public:
    MemoryID() = default;
    MemoryID(const MemoryID&) = default;
    MemoryID& operator=(const MemoryID&) = default;
    virtual ~MemoryID();

    /// A new identity of the same kind, at index 0.
    [[nodiscard]] virtual std::unique_ptr<MemoryID> NewOfSameKind() const = 0;
    [[nodiscard]] virtual std::int32_t GetKind() const = 0;
    /// The object the identity designates; null for kinds that designate none.
    [[nodiscard]] virtual void* GetObject() const { return nullptr; }
    /// The registered object (class-entry identities only).
    [[nodiscard]] virtual void* GetRegisteredObject() const { return nullptr; }

    [[nodiscard]] std::int32_t GetIndex() const { return m_index; }
    void SetIndex(std::int32_t index) { m_index = index; }
    /// The identifier of the identity's element.
    [[nodiscard]] const GlobalID& GetIdentifier() const;

    /// Moves the object of the current element to the element of identifier: that element when
    /// it is registered with this kind, else a new one.
    void Bind(const GlobalID& identifier);
    /// Registers object under identifier as a newly made object does: the element found with
    /// this kind, a new element when there is none; element 0 after a kind that does not fit
    /// ("Data Corruption").
    void Register(const GlobalID& identifier, void* object);
    /// A new identifier registered with object.
    void RegisterNew(void* object);
    /// The element's object and flag cleared (its object only when it is object).
    void ReleaseObject(const void* object);
    /// The element's identifier becomes nil and its object is cleared when it is object.
    void ReleaseIdentifier(const void* object);

private:
    std::int32_t m_index = 0;
};

/// A project MS-Run's identity (kind 3).
class GelProjectID : public MemoryID
{
public:
    static constexpr std::int32_t kKind = 3;
    [[nodiscard]] std::unique_ptr<MemoryID> NewOfSameKind() const override;
    [[nodiscard]] std::int32_t GetKind() const override { return kKind; }
};

/// A match set's identity (kind 1).
class PopulationID : public MemoryID
{
public:
    static constexpr std::int32_t kKind = 1;
    [[nodiscard]] std::unique_ptr<MemoryID> NewOfSameKind() const override;
    [[nodiscard]] std::int32_t GetKind() const override { return kKind; }
};

/// A match-set entry's identity (kind 7): it designates the object registered in its element.
class GelPopulationID : public GelProjectID
{
public:
    static constexpr std::int32_t kKind = 7;
    [[nodiscard]] std::unique_ptr<MemoryID> NewOfSameKind() const override;
    [[nodiscard]] std::int32_t GetKind() const override { return kKind; }
    /// The NPop::PopGel of the element, when the element has this kind.
    [[nodiscard]] void* GetObject() const override;
};

/// A class entry's identity (kind 8): it designates the match-set entry of the class entry
/// registered in its element.
class GelClassID : public GelProjectID
{
public:
    static constexpr std::int32_t kKind = 8;
    [[nodiscard]] std::unique_ptr<MemoryID> NewOfSameKind() const override;
    [[nodiscard]] std::int32_t GetKind() const override { return kKind; }
    /// The NPop::PopGel of the registered class entry, when the element has this kind.
    [[nodiscard]] void* GetObject() const override;
    /// The NClass::ClassGel of the element, when the element has this kind.
    [[nodiscard]] void* GetRegisteredObject() const override;
};

/// The program's table of memory identities: elements are only appended and keep their index;
/// a released element keeps its place with the nil identifier. Element 0 (nil, kind 3) is
/// never found.
class MemoryIDManager
{
public:
    struct Elem
    {
        GlobalID identifier;
        std::int32_t hash = 0; // of the identifier's text
        std::int32_t kind = 0;
        void* object = nullptr; // not owned
        std::int32_t flag = 0;
    };

    MemoryIDManager();
    MemoryIDManager(const MemoryIDManager&) = delete;
    MemoryIDManager& operator=(const MemoryIDManager&) = delete;

    /// False for the nil identifier; else the last element from the end down to 1 holding it,
    /// compared by the hash of the text, then the 16 bytes.
    bool Find(const GlobalID& identifier, std::int32_t& index) const;
    /// Appends an element for identifier with the identity's kind, no object and flag 0; the
    /// identity takes its index.
    void Add(const GlobalID& identifier, MemoryID& identity);

    [[nodiscard]] std::int32_t GetCount() const { return std::int32_t(m_elems.size()); }
    /// index must lie in 0..GetCount() - 1.
    [[nodiscard]] const Elem& GetElem(std::int32_t index) const;
    void SetObject(std::int32_t index, void* object, std::int32_t flag);
    void SetIdentifier(std::int32_t index, const GlobalID& identifier);

private:
    std::vector<Elem> m_elems;
};

/// The one table of the program, made on first use.
[[nodiscard]] MemoryIDManager& GetMemoryIDManager();

/// True when the identity's element has its kind; else the "Data Corruption" box, the identity
/// goes to index 0 and the answer is false.
bool CheckMemoryIDKind(MemoryID& identity);

/// The placeholder identifier old sets give entries that stand for no MS-Run.
[[nodiscard]] const GlobalID& FixedLegacyIdentity();
[[nodiscard]] bool IsFixedLegacyIdentity(const GlobalID& identifier);

} // namespace deprecated
