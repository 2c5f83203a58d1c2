#pragma once

#include "base/NRuntimeInfo.h"

#include <memory>
#include <vector>

class NBaseString;
class NString;
class NSubDescription;
class NTagName;
class XMLNode;

/// What a saved table or file is: named groups (NSubDescription) of key/value texts, written and
/// read as XML. Groups match by tag form ignoring letter case, keys by tag form exactly.
class NDescription
{
public:
    static const NRuntimeInfo s_runtimeInfo;

    NDescription();
    NDescription(const NDescription&) = delete;
    NDescription& operator=(const NDescription&) = delete;
    virtual ~NDescription();

    /// Into the first group named group (appended when missing): replaces key's value or
    /// appends key and text.
    void SetText(const NTagName& group, const NTagName& key, const NBaseString& text);
    /// SetText with value as a decimal text.
    void SetInt(const NTagName& group, const NTagName& key, int value);
    /// false, out emptied, when the group or the key is missing.
    bool GetText(const NTagName& group, const NTagName& key, NString& out) const;
    /// The first group named group; null when there is none. Owned by the description.
    [[nodiscard]] NSubDescription* FindGroup(const NTagName& group) const;
    void Clear();

    [[nodiscard]] int GetGroupCount() const { return int(m_groups.size()); }
    [[nodiscard]] const NSubDescription& GetGroup(int i) const { return *m_groups[std::size_t(i)]; }

    /// Nothing without groups. Otherwise each group with keys, in order, under a new child
    /// "Description" of node (inDescriptionElement) or under node itself; false only when that
    /// element cannot be made. Throws NXMLException for a group or key that is no XML name.
    bool WriteXml(XMLNode& node, bool inDescriptionElement) const;
    /// Replaces the groups by those under node's child "Description" (inDescriptionElement; false
    /// when there is none) or under node itself: one group per child element, in order.
    bool ReadXml(const XMLNode& node, bool inDescriptionElement);

private:
    std::vector<std::unique_ptr<NSubDescription>> m_groups; // insertion order
};
