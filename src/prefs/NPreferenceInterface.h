#pragma once

class NInputXML;
class NOutputXML;
class NParameter;

/// A group of preferences that writes and reads itself as one list.
class NPreferenceInterface
{
public:
    NPreferenceInterface() = default;
    NPreferenceInterface(const NPreferenceInterface&) = default;
    NPreferenceInterface& operator=(const NPreferenceInterface&) = default;
    virtual ~NPreferenceInterface() = default;

    virtual void Write(NOutputXML& writer) const = 0;
    /// False, every member unchanged, when the group does not read.
    virtual bool Read(NInputXML& reader) = 0;
    virtual void ResetToDefaults() = 0;
    /// toList: members into list; else list into members.
    virtual void ExchangeParameters(NParameter& list, bool toList) = 0;
};
