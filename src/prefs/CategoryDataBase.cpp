/*
 * Holds the common part of a category definition and moves it to and from parameter lists. Saving
 * appends an entry and lets WriteBase fill items 0 to 2; ReadBase takes the same items back
 * through the setters. Whatever changes the persistence flag goes through SetPersistent, which
 * changes the matching attribute bit with it.
 */
#include "prefs/CategoryDataBase.h"

#include "command/NParameter.h"

#include <iterator>

#include <strings.h>

namespace
{
constexpr int kLabelItem = 0;
constexpr int kTypeItem = 1;
constexpr int kPersistentItem = 2;
} // namespace

const NRuntimeInfo CategoryDataBase::s_runtimeInfo("CategoryDataBase");

CategoryDataBase::CategoryDataBase()
{
    // The initial word 0xFFFFFEFF has the persistent bit (0x200) set; clearing it gives
    // 0xFFFFFCFF, in line with the false flag.
    SetPersistent(false);
}

CategoryDataBase::CategoryDataBase(const NBaseString& name, int type) : CategoryDataBase()
{
    SetNameAndType(name, type);
}

std::unique_ptr<CategoryDataBase> CategoryDataBase::Clone() const
{
    return std::make_unique<CategoryDataBase>(*this);
}

void CategoryDataBase::SaveToParameters(NParameter& entries) const
{
    WriteBase(*entries.AddNew());
}

void CategoryDataBase::SetNameAndType(const NBaseString& name, int type)
{
    m_name = name;
    m_type = type;
}

void CategoryDataBase::SetPersistent(bool persistent)
{
    m_persistent = persistent;
    if (persistent)
        m_attributes |= kPersistentBit;
    else
        m_attributes &= ~kPersistentBit;
}

void CategoryDataBase::SetAttributes(std::uint32_t attributes)
{
    m_attributes = attributes;
    // The word must be stored before this, because SetPersistent adds the persistent bit to the
    // stored word.
    if ((attributes & kKeepWhenUnusedBit) != 0)
        SetPersistent(true);
}

std::uint32_t CategoryDataBase::GetEffectiveAttributes() const
{
    // Only the returned word loses the bit, so changing the type to "Text" later brings label
    // editing back.
    if (m_type == kSet || m_type == kAutoNumbering)
        return m_attributes & ~kEditLabelsBit;
    return m_attributes;
}

bool CategoryDataBase::HasName(const NBaseString& name) const
{
    // The lengths are compared first, since strncasecmp over the argument's length alone would
    // match the name "Textual" with "Text".
    return m_name.GetLength() == name.GetLength() &&
           strncasecmp(m_name.GetText(), name.GetText(), std::size_t(name.GetLength())) == 0;
}

void CategoryDataBase::WriteBase(NParameter& list) const
{
    list.GetAt(kLabelItem)->SetString(m_name);
    list.GetAt(kTypeItem)->SetInt(m_type);
    list.GetAt(kPersistentItem)->SetInt(m_persistent ? 1 : 0);
}

void CategoryDataBase::ReadBase(NParameter& list)
{
    SetNameAndType(list.GetAt(kLabelItem)->GetString(), list.GetAt(kTypeItem)->GetInt());
    SetPersistent(list.GetAt(kPersistentItem)->GetInt() != 0);
}

NString GetCategoryTypeName(int type)
{
    static const char* const names[] = {"Set", "Auto-Numbering", "Text", "Number"};
    if (type < 0 || type >= int(std::size(names)))
        return NString();
    return NString(names[type]);
}
