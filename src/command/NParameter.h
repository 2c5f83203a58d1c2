#pragma once

#include "base/NRuntimeInfo.h"
#include "base/NString.h"
#include "base/NTagName.h"

#include <limits>
#include <memory>

class NBigString;
class NFilePath;
class XMLNode;

/// The undefined whole number of a parameter.
constexpr int NUndefinedInt = 2147483647;
/// The undefined real of a parameter: the most negative finite float (bits FF7FFFFF).
constexpr float NUndefinedFloat = std::numeric_limits<float>::lowest();

/// A real rounded half away from zero (2.5 gives 3, -2.5 gives -3); the undefined real, NaN and
/// reals beyond the int range give NUndefinedInt.
[[nodiscard]] int RoundParameterReal(float value);
/// A whole number as a real; NUndefinedInt gives NUndefinedFloat.
[[nodiscard]] float ParameterIntToReal(int value);

/// A typed setting: the value half, made by and pointing to its definition (not owned).
///
/// Setters that do not belong to the kind make the value undefined; they never convert text.
class NParameter
{
public:
    class Def;

    using RuntimeClass = TRuntimeClass<NParameter>;
    static const NRuntimeInfo s_runtimeInfo;

    virtual int RuntimeDistance(const NRuntimeInfo& info) const;
    virtual void* RuntimeCast(const NRuntimeInfo& info);
    virtual const NRuntimeInfo& GetRuntimeInfo() const;

    NParameter(const NParameter&) = delete;
    NParameter& operator=(const NParameter&) = delete;
    virtual ~NParameter();

    /// Same definition and value; null for the bare base.
    [[nodiscard]] virtual std::unique_ptr<NParameter> Clone() const;
    [[nodiscard]] virtual bool IsUndefined() const;
    [[nodiscard]] virtual int GetInt() const;
    [[nodiscard]] virtual float GetFloat() const;
    [[nodiscard]] virtual const NBaseString& GetString() const;
    [[nodiscard]] virtual const NFilePath& GetFilePath() const;
    /// A list's child by key; a scalar answers itself.
    [[nodiscard]] virtual NParameter* Get(const NBaseString& name);
    /// A list's child, unchecked (0 <= index < GetCount); a scalar answers itself.
    [[nodiscard]] virtual NParameter* GetAt(int index);
    virtual void SetString(const NBaseString& text);
    virtual void SetFloat(float value);
    virtual void SetInt(int value);
    /// Takes the other's value through its getters, converting where a getter exists.
    virtual void Assign(const NParameter& other);
    virtual void SetUndefined();
    /// Back to the definition's default.
    virtual void Reset();
    [[nodiscard]] virtual int GetCount() const;
    [[nodiscard]] virtual bool IsList() const;
    /// A new element appended to a list of elements (owned by it); null elsewhere.
    virtual NParameter* AddNew();
    /// Reads the value from element node, or from its child named by the key when findChild;
    /// failures are reported under "Parsing Error" and answered false.
    virtual bool ReadXML(const XMLNode& node, bool findChild);
    /// False (value unchanged) when the text does not read as this kind.
    virtual bool FromText(const NBaseString& text);
    /// Appends the text form.
    virtual void ToText(NBigString& out) const;

    [[nodiscard]] const Def& GetDefinition() const { return *m_definition; }
    /// The message for a text that FromText refused.
    void GetTextError(const NBaseString& text, NString& out) const;

protected:
    explicit NParameter(const Def& definition) : m_definition(&definition) {}

    const Def* m_definition; // not owned; the definition outlives its values
};

/// Base of parameter definitions: name, optional flag, default, validity rule and messages.
class NParameter::Def
{
public:
    Def() = default;
    Def(const Def&) = delete;
    Def& operator=(const Def&) = delete;
    virtual ~Def();

    /// 0 whole number (and the bare base), 1 real, 2 string, 3 file path, 4 element list,
    /// 5 parameter list.
    [[nodiscard]] virtual int GetTypeCode() const;
    /// A new value holding the default; null for the bare base.
    [[nodiscard]] virtual std::unique_ptr<NParameter> NewValue() const;
    [[nodiscard]] virtual bool IsValid(const NParameter& value) const;
    /// Replaces out by the reason why value is invalid.
    virtual void GetError(const NParameter& value, NString& out) const;
    /// Replaces out by the kind's name used in messages.
    virtual void GetTypeName(NString& out) const;

    /// Sets the name and registers its key with the names manager.
    void SetName(const NBaseString& name);
    [[nodiscard]] const NTagName& GetName() const { return m_name; }
    /// The display name with ' ' and ':' replaced by '_': lookups, messages and XML use it.
    [[nodiscard]] const NString& GetKey() const { return m_name.GetKey().GetText(); }

    /// Optional items are left out of XML when undefined and may be missing when read.
    void SetOptional(bool optional) { m_optional = optional; }
    [[nodiscard]] bool IsOptional() const { return m_optional; }

private:
    NTagName m_name;
    bool m_optional = false;
};
