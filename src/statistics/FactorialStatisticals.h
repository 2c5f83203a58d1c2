#pragma once

#include "base/NDynamicArray.h"
#include "statistics/GroupDatas.h"
#include "statistics/NMatrix.h"

/// A principal-component analysis of matched peaks (items) over the MS-Runs of an MS-Run
/// analysis (variables): values centred on the MS-Run means, eigen axes of their cross
/// products, and the items' coordinates on the kept axes. Shared by reference count.
class FactorialStatisticals
{
public:
    /// Eigenvalues below this carry no axis.
    static constexpr double kSmallestEigenvalue = 1e-8;

    /// One reference, held by the creator.
    FactorialStatisticals();
    FactorialStatisticals(const FactorialStatisticals&) = delete;
    FactorialStatisticals& operator=(const FactorialStatisticals&) = delete;

    void AddRef() { ++m_refCount; }
    /// Drops one reference; the last destroys the object.
    void Release();

    /// Analyses copies of the listed rows of source with at most requested axes.
    void Compute(int requested, const GroupDatas& source, const NDynamicArray<int>& rows);
    /// The other's items, axes and projections (not its reference count).
    [[nodiscard]] bool CopyFrom(const FactorialStatisticals& other);
    /// Projects copies of all source's items onto the stored axes. Only when the source's
    /// MS-Runs are the analysed ones (same files, same order): otherwise the items are cleared,
    /// the analysis reports itself stale and false is answered.
    bool SetItems(const GroupDatas& source);
    /// Deletes the items.
    void ClearItems();

    /// projection(i, k)^2 / eigenvalue k; 0 outside the items and kept axes.
    [[nodiscard]] double GetContribution(int item, int axis) const;
    /// The share of item i's squared distance to the centroid that axes a and b (once when
    /// equal) represent; 0 for an item at the centroid.
    [[nodiscard]] double GetQuality(int item, int a, int b) const;
    /// Items by decreasing larger contribution to axis a or b.
    void GetItemsByContribution(int a, int b, NDynamicArray<int>& out) const;

    [[nodiscard]] int GetAxisCount() const { return m_axisCount; }
    [[nodiscard]] int GetSignificantAxisCount() const { return m_significantAxisCount; }
    [[nodiscard]] double GetEigenvalue(int k) const { return m_eigenvalues[k]; }
    [[nodiscard]] double GetTotalInertia() const { return m_totalInertia; }
    [[nodiscard]] double GetEigenvector(int run, int axis) const
    {
        return m_eigenvectors[run][axis];
    }
    [[nodiscard]] double GetProjection(int item, int axis) const
    {
        return m_projections[item][axis];
    }
    [[nodiscard]] double GetProjectionMin(int axis) const { return m_projectionMin[axis]; }
    [[nodiscard]] double GetProjectionMax(int axis) const { return m_projectionMax[axis]; }
    [[nodiscard]] double GetMean(int run) const { return m_means[run]; }
    [[nodiscard]] int GetItemCount() const { return m_datas.GetRowCount(); }
    [[nodiscard]] const GroupDatas& GetDatas() const { return m_datas; }
    [[nodiscard]] const NDynamicArray<Gel*>& GetGels() const { return m_datas.GetGels(); }
    /// Whether the last SetItems met other MS-Runs than the analysed ones.
    [[nodiscard]] bool IsStale() const { return m_stale; }

private:
    ~FactorialStatisticals();
    void ComputeMeans();
    /// Items' values minus the means: runs columns x items rows.
    void BuildCenteredMatrix(NMatrix& centred) const;
    void ComputeProjections();
    /// Clears axes and projections.
    void ClearAxes();

    int m_refCount = 1;
    GroupDatas m_datas;
    int m_significantAxisCount = 0;
    int m_axisCount = 0;
    NDynamicArray<double> m_projectionMin;
    NDynamicArray<double> m_projectionMax;
    NMatrix m_projections;
    NDynamicArray<double> m_means;
    NDynamicArray<double> m_eigenvalues;
    NMatrix m_eigenvectors;
    double m_totalInertia = 0.0;
    bool m_stale = false;
};
