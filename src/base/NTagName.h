#pragma once

#include "base/NHashString.h"
#include "base/NString.h"

/// A display name with the key it is compared by: ' ', ':' and '/' become '_' in the key, so
/// that names like "Show/Hide Grid Lines" make valid XML element names.
class NTagName
{
public:
    NTagName() = default;
    explicit NTagName(const NBaseString& displayName);

    void Set(const NBaseString& displayName);
    /// A name whose key is an XML element name even when the display name starts with a digit,
    /// '-' or '.' (such a key starts with '_': "3D View" is <_3D_View>); other keys as Set makes
    /// them.
    [[nodiscard]] static NTagName ForElement(const NBaseString& displayName);

    /// Names are compared through the key (NHashString::IsEqual); XML element names use it too.
    [[nodiscard]] const NHashString& GetKey() const { return m_key; }
    [[nodiscard]] const NString& GetName() const { return m_name; }

private:
    NHashString m_key;
    NString m_name;
};
