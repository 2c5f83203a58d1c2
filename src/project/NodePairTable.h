#pragma once

#include <cstdint>
#include <memory>
#include <span>

class NPopulation;
class XMLNode;

/// The stored matches of one match-set node while its matches are loaded. The match storage
/// implements it and installs the maker; the tree owns, writes and asks it.
class NodePairTable
{
public:
    /// A table for node with no rows; its columns are node's children (a leaf: the leaf).
    using Maker = std::unique_ptr<NodePairTable> (*)(NPopulation& node);

    virtual ~NodePairTable() = default;

    /// Appends the node's stored element under nodeElement and clears the modified mark.
    virtual void Write(XMLNode& nodeElement) = 0;
    /// Adds what the node's stored element under nodeElement holds; false for a damaged one.
    [[nodiscard]] virtual bool Read(const XMLNode& nodeElement) = 0;
    [[nodiscard]] virtual bool IsModified() const = 0;
    virtual void SetModified(bool modified) = 0;
    /// Whether the rows and columns are exactly what the last Read found in its element (its
    /// columns those of the table, in order, and every entry read), nothing changed or handed
    /// out for change since: writing the table again would store what that element holds.
    [[nodiscard]] virtual bool HoldsWhatWasRead() const = 0;
    /// The columns follow the owner's children: new children get empty columns, the columns of
    /// nodes that are no longer children go with their entries.
    virtual void FollowChildren() = 0;

    [[nodiscard]] virtual int GetRowCount() const = 0;
    [[nodiscard]] virtual int GetColumnCount() const = 0;
    /// Column of child, searched from the last; -1 when absent.
    [[nodiscard]] virtual int FindGelColumn(const NPopulation* child) const = 0;
    /// Rows with entries in both columns; 0 for a column outside the table.
    [[nodiscard]] virtual int CountCommonPairs(int columnA, int columnB) const = 0;
    /// Rows with an entry in the column; 0 for a column outside the table.
    [[nodiscard]] virtual int CountFilledRows(int column) const = 0;
    /// The entries of a cell (rows of the column's table, peak positions for an MS-Run leaf);
    /// empty outside the table.
    [[nodiscard]] virtual std::span<const std::int32_t> GetEntries(int row, int column) const = 0;

    /// Installs maker (null for none) and answers the one it replaces.
    static Maker Install(Maker maker);
    /// The installed maker, or null.
    [[nodiscard]] static Maker Get();
};
