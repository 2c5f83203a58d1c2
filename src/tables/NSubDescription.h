#pragma once

#include "base/NRuntimeInfo.h"
#include "base/NStringArray.h"
#include "base/NTagName.h"

class XMLNode;

/// One named group of a description: keys in tag form with their values, in insertion order.
class NSubDescription
{
public:
    static const NRuntimeInfo s_runtimeInfo;

    explicit NSubDescription(const NTagName& name);
    NSubDescription(const NSubDescription&) = delete;
    NSubDescription& operator=(const NSubDescription&) = delete;
    virtual ~NSubDescription();

    [[nodiscard]] const NTagName& GetName() const { return m_name; }
    [[nodiscard]] int GetCount() const { return m_keys.GetCount(); }
    [[nodiscard]] const NString& GetKey(int i) const { return *m_keys[i]; }
    [[nodiscard]] const NString& GetValue(int i) const { return *m_values[i]; }

    /// Replaces the value of key (its tag form, letter case exact), or appends key and text.
    void SetText(const NTagName& key, const NBaseString& text);
    /// The value of the last entry with key's tag form; false, out emptied, when there is none.
    bool GetText(const NTagName& key, NString& out) const;

    /// Fills the group from parent's first child element named by the group's tag: each child
    /// element's name is a key, its text the value. false, group unchanged, without that element.
    bool ReadXml(const XMLNode& parent);
    /// A child element of parent named by the group's tag, with one element per key holding its
    /// value. Throws NXMLException for a key that is no XML name.
    bool WriteXml(XMLNode& parent) const;

private:
    NTagName m_name;
    NStringArray m_keys;   // tag form
    NStringArray m_values; // parallel to m_keys
};
