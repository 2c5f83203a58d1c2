#pragma once

#include "base/NRuntimeInfo.h"
#include "base/NString.h"

#include <cstdint>
#include <memory>

class NParameter;

/// The base of every category definition: name (compared ignoring case), data type
/// (0 "Set", 1 "Auto-Numbering", 2 "Text", 3 "Number"), attribute word and persistence flag.
class CategoryDataBase
{
public:
    using RuntimeClass = TRuntimeClass<CategoryDataBase>;
    static const NRuntimeInfo s_runtimeInfo;
    virtual int RuntimeDistance(const NRuntimeInfo& info) const
    {
        return RuntimeClass::Distance(this, info);
    }
    virtual void* RuntimeCast(const NRuntimeInfo& info) { return RuntimeClass::Cast(this, info); }
    virtual const NRuntimeInfo& GetRuntimeInfo() const { return s_runtimeInfo; }

    enum Type : int
    {
        kSet = 0,
        kAutoNumbering = 1,
        kText = 2,
        kNumber = 3,
    };

    /// Bits of the attribute word: each allows one operation.
    static constexpr std::uint32_t kEditDefinitionBit = 1u << 0;
    static constexpr std::uint32_t kDeleteBit = 1u << 1;
    static constexpr std::uint32_t kRenameBit = 1u << 2;
    static constexpr std::uint32_t kAddLabelsBit = 1u << 3;
    static constexpr std::uint32_t kEditLabelsBit = 1u << 4;
    static constexpr std::uint32_t kDeleteLabelsBit = 1u << 5;
    static constexpr std::uint32_t kCopyLabelsBit = 1u << 6;
    static constexpr std::uint32_t kMoveAnnotationsBit = 1u << 7;
    /// Kept by an MS-Run without labels; a word with it makes the definition persistent.
    static constexpr std::uint32_t kKeepWhenUnusedBit = 1u << 8;
    /// Mirrors the persistence flag.
    static constexpr std::uint32_t kPersistentBit = 1u << 9;
    /// The word of the categories the user makes and of the built-in ones.
    static constexpr std::uint32_t kUserAttributes = 0xFFFFFEFFu;
    static constexpr std::uint32_t kBuiltInAttributes = 0xFFFFFFF8u;

    /// Type "Text", the user word without the persistent bit.
    CategoryDataBase();
    CategoryDataBase(const NBaseString& name, int type);
    CategoryDataBase(const CategoryDataBase& other) = default;
    CategoryDataBase& operator=(const CategoryDataBase& other) = default;
    virtual ~CategoryDataBase() = default;

    /// A new object of the same kind with equal fields (a plain base for a description category).
    [[nodiscard]] virtual std::unique_ptr<CategoryDataBase> Clone() const;
    /// Appends one entry describing the definition to a list of "Category" entries.
    virtual void SaveToParameters(NParameter& entries) const;

    void SetNameAndType(const NBaseString& name, int type);
    /// Sets the flag and the matching bit of the attribute word.
    void SetPersistent(bool persistent);
    [[nodiscard]] bool IsPersistent() const { return m_persistent; }
    [[nodiscard]] const NString& GetName() const { return m_name; }
    [[nodiscard]] int GetType() const { return m_type; }
    [[nodiscard]] bool IsNumerical() const { return m_type == kAutoNumbering || m_type == kNumber; }
    [[nodiscard]] std::uint32_t GetAttributes() const { return m_attributes; }
    /// A word holding kKeepWhenUnusedBit also makes the definition persistent; a word without it
    /// leaves the flag as it is.
    void SetAttributes(std::uint32_t attributes);
    /// The word without kEditLabelsBit for "Set" and "Auto-Numbering", whose labels are never
    /// edited.
    [[nodiscard]] std::uint32_t GetEffectiveAttributes() const;
    /// Every bit of mask set in the effective word.
    [[nodiscard]] bool HasAttribute(std::uint32_t mask) const
    {
        return (GetEffectiveAttributes() & mask) == mask;
    }
    /// The name compares ignoring case.
    [[nodiscard]] bool HasName(const NBaseString& name) const;

    /// "Label", "Type", "Is Persistent" of a "Category" list from this definition.
    void WriteBase(NParameter& list) const;
    /// The three items of a "Category" list into this definition; the attribute word stays.
    void ReadBase(NParameter& list);

protected:
    /// The word as given, without the persistence rule of SetAttributes.
    void RestoreAttributes(std::uint32_t attributes) { m_attributes = attributes; }

private:
    NString m_name;
    int m_type = kText;
    std::uint32_t m_attributes = kUserAttributes;
    bool m_persistent = false;
};

/// The name of a type: "Set", "Auto-Numbering", "Text", "Number"; empty for any other value.
[[nodiscard]] NString GetCategoryTypeName(int type);
