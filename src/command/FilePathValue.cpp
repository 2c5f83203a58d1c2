/*
 * Implements a parameter that holds a file path, together with its definition. A new value starts
 * with the definition's default and returns to it through Reset. Text enters through SetString or,
 * for stored text, through FromText, and leaves through ToText. None of the setters refuses an
 * empty path; whether one is acceptable is decided by Def::IsValid.
 */
#include "command/FilePathValue.h"

#include "base/NBigString.h"
#include "base/SystemHelpers.h"

const NRuntimeInfo FilePathValue::s_runtimeInfo("FilePathValue");

int FilePathValue::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* FilePathValue::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& FilePathValue::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

FilePathValue::FilePathValue(const Def& definition, const NFilePath& value)
    : NParameter(definition), m_value(value)
{
}

std::unique_ptr<NParameter> FilePathValue::Clone() const
{
    // The cast holds because the constructor takes only this class's Def. The copy gets the
    // current path, not the default.
    return std::make_unique<FilePathValue>(static_cast<const Def&>(*m_definition), m_value);
}

bool FilePathValue::IsUndefined() const
{
    return m_value.IsEmpty();
}

const NFilePath& FilePathValue::GetFilePath() const
{
    return m_value;
}

void FilePathValue::SetString(const NBaseString& text)
{
    m_value.Set(NFilePath::Empty(), text);
}

void FilePathValue::Assign(const NParameter& other)
{
    m_value.Assign(other.GetFilePath());
}

void FilePathValue::SetUndefined()
{
    m_value = NFilePath();
}

void FilePathValue::Reset()
{
    // Unlike SetUndefined, this can leave a path in place, namely the definition's default.
    m_value.Assign(static_cast<const Def&>(*m_definition).GetDefault());
}

bool FilePathValue::FromText(const NBaseString& text)
{
    // Files written elsewhere may hold '\' separators.
    m_value.SetStoredText(text);
    // No text is refused, so success here does not mean that the value is valid.
    return true;
}

void FilePathValue::ToText(NBigString& out) const
{
    NFilePath universal;
    (void)ToUniversalPath(m_value, universal);
    // Appends, so whatever the caller has already written to out stays.
    out.Append(universal.GetString());
}

FilePathValue::Def::Def(const NBaseString& name, const NFilePath& defaultValue, bool allowEmpty)
    : m_default(defaultValue), m_allowEmpty(allowEmpty)
{
    SetName(name);
}

int FilePathValue::Def::GetTypeCode() const
{
    return 3;
}

std::unique_ptr<NParameter> FilePathValue::Def::NewValue() const
{
    return std::make_unique<FilePathValue>(*this, m_default);
}

bool FilePathValue::Def::IsValid(const NParameter& value) const
{
    // A path that is not empty passes as it is; neither its form nor the file's existence is
    // looked at.
    return m_allowEmpty || !value.GetFilePath().IsEmpty();
}

void FilePathValue::Def::GetError(const NParameter&, NString& out) const
{
    // An empty path is the sole reason for refusal, so the message does not need the value.
    out.AssignConcat(NStr("The parameter '"), GetKey(), NStr("'\nshould not be an empty path"));
}

void FilePathValue::Def::GetTypeName(NString& out) const
{
    out = "file path";
}
