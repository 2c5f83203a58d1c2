#pragma once

#include "statistics/GroupHistoData.h"

#include <cstdint>
#include <memory>
#include <vector>

class ClassDatas;
class GroupData;

/// One class-analysis row: a GroupData per class and one displayed value per class: 0
/// "Center", 1 "Dispersion", 2 "Gap", 3 "Ratio", 4 "Normalized".
class ClassData : public GroupHistoData
{
public:
    /// classes holds the row's GroupData of every class, in class order; shown as "Center".
    ClassData(ClassDatas* owner, int rowMatch, bool ratio,
              std::vector<std::unique_ptr<GroupData>> classes);
    ~ClassData() override;

    void SetValueType(int type) override;
    void GetRange(float& low, float& high) const override;
    /// All values: each class as its GroupData, separated; else one bar per class.
    void Draw(QDrawContext& context, const BarPlot& plot) const override;
    void GetLabel(int index, NString& text) const override;
    void GetColor(int index, int count, QColor& colour) const override;
    /// The MS-Runs of all classes in all-values mode, else the classes.
    [[nodiscard]] int GetCount() const override;
    /// In all-values mode with sorted: the MS-Run position of the index-th value with the
    /// classes in ascending location and each class's values ascending.
    [[nodiscard]] int GetSortedIndex(int index, bool sorted) const override;

    [[nodiscard]] int GetClassCount() const { return int(m_classes.size()); }
    [[nodiscard]] GroupData& GetClass(int c) const { return *m_classes[std::size_t(c)]; }
    /// Class indexes by ascending location.
    [[nodiscard]] const std::vector<int>& GetClassOrder() const { return m_order; }

private:
    void ComputeGaps(std::vector<float>& gaps) const;
    void ComputeRatios(std::vector<float>& ratios) const;
    /// The class of MS-Run position index and the position within it; false out of range.
    bool FindRun(int index, int& cls, int& within) const;

    ClassDatas* m_owner; // not owned
    std::vector<int> m_order;
    std::vector<std::unique_ptr<GroupData>> m_classes;
    /// Distinguishes this object from any earlier one, even one at the same address.
    std::uint64_t m_generation;
};
