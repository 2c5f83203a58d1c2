#pragma once

class XMLNode;

/// The stored matches of one match-set node while its matches are loaded. The match storage
/// implements it; the tree only owns, writes and asks it.
class NodePairTable
{
public:
    virtual ~NodePairTable() = default;

    /// Appends the node's stored element under nodeElement and clears the modified mark.
    virtual void Write(XMLNode& nodeElement) = 0;
    /// Adds what the node's stored element under nodeElement holds; false for a damaged one.
    [[nodiscard]] virtual bool Read(const XMLNode& nodeElement) = 0;
    [[nodiscard]] virtual bool IsModified() const = 0;
    virtual void SetModified(bool modified) = 0;
};
