/*
 * Performs a principal component analysis with the rows as items and the MS-Runs as variables.
 * Compute centres the values on the mean of each MS-Run, takes the eigenvectors of the
 * cross-product matrix as axes and projects the items onto them. SetItems swaps in other items but
 * keeps the means and axes, so the new items are placed in the space of the earlier analysis.
 * Contribution and quality are then read from the projections, whose rows must stay in step with
 * the stored items.
 */
#include "statistics/FactorialStatisticals.h"

#include "msrun/Gel.h"
#include "msrun/GelID.h"
#include "msrun/GlobalID.h"
#include "numeric/SolveSymmetricEigen.h"
#include "statistics/GroupData.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
struct SortDouble
{
    int index;
    double value;
};

// Ascending order for qsort. The values are compared, not subtracted, because a difference such as
// 0.5 would become 0 as an int.
int CompareSortDouble(const void* a, const void* b)
{
    const double x = static_cast<const SortDouble*>(a)->value;
    const double y = static_cast<const SortDouble*>(b)->value;
    return x < y ? -1 : (x > y ? 1 : 0);
}

/// The same file: the same MS-Run, or the same identifier.
bool SameFile(const Gel* a, const Gel* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    // Nil identifiers do not count as equal; otherwise two different files without an identifier
    // would pass as the same one.
    const GlobalID& x = a->GetId().GetIdentifier();
    return !x.IsNil() && x == b->GetId().GetIdentifier();
}
} // namespace

FactorialStatisticals::FactorialStatisticals() = default;

FactorialStatisticals::~FactorialStatisticals() = default;

// The object may be gone after this call, so the caller must not use its pointer again.
void FactorialStatisticals::Release()
{
    if (--m_refCount <= 0)
        delete this;
}

void FactorialStatisticals::ClearAxes()
{
    m_significantAxisCount = 0;
    m_axisCount = 0;
    m_totalInertia = 0.0;
    m_projectionMin.SetCount(0);
    m_projectionMax.SetCount(0);
    (void)m_projections.Resize(0, 0);
}

void FactorialStatisticals::Compute(int requested, const GroupDatas& source,
                                    const NDynamicArray<int>& rows)
{
    m_datas.CopyRowsFrom(source, std::vector<int>(rows.begin(), rows.end()));
    m_stale = false;
    // Comes before the steps that can fail, so each early return below leaves an analysis with no
    // axes instead of the previous ones.
    ClearAxes();
    ComputeMeans();
    const int p = m_datas.GetGels().GetCount();
    const int n = m_datas.GetRowCount();
    NMatrix centred;
    BuildCenteredMatrix(centred);
    NMatrix cross(p, p);
    for (int r = 0; r < p; ++r)
        for (int c = 0; c < p; ++c)
            cross[r][c] = 0.0;
    // Item by item over the upper triangle: the items' rows are read in storage order.
    for (int i = 0; i < n; ++i)
    {
        const double* row = centred[i];
        for (int r = 0; r < p; ++r)
        {
            const double x = row[r];
            double* sums = cross[r];
            for (int c = r; c < p; ++c)
                sums[c] += x * row[c];
        }
    }
    bool finite = true;
    for (int r = 0; r < p; ++r)
        for (int c = r; c < p; ++c)
        {
            // Only the upper triangle was summed; the matrix is symmetric, so the lower one is a
            // copy and testing the upper one for finite values is enough.
            cross[c][r] = cross[r][c];
            finite = finite && std::isfinite(cross[r][c]);
        }
    if (!m_eigenvalues.SetCount(p, false) || !m_eigenvectors.Resize(p, p))
        return;
    // Values beyond the range of doubles have no axes; the solver would answer NaN.
    if (p == 0 || !finite ||
        !SolveSymmetricEigen(cross.GetRowPointers(), unsigned(p), m_eigenvalues.GetItems(), true,
                             m_eigenvectors.GetRowPointers()))
        return;
    // Reverses the eigenvalues together with their eigenvector columns: {1, 4, 9} becomes {9, 4,
    // 1} with columns 0 and 2 exchanged. The count below stops at the first small eigenvalue, so
    // the largest must come first.
    for (int i = 0, j = p - 1; j > i; ++i, --j)
    {
        std::swap(m_eigenvalues[i], m_eigenvalues[j]);
        for (int r = 0; r < p; ++r)
            std::swap(m_eigenvectors[r][i], m_eigenvectors[r][j]);
    }
    int k = 0;
    // The total covers every significant axis, including those that are not kept because fewer
    // were requested.
    for (; k < p && m_eigenvalues[k] >= kSmallestEigenvalue; ++k)
        m_totalInertia += m_eigenvalues[k];
    m_significantAxisCount = k;
    // With 4 significant axes a request for 2 keeps 2, a request for 10 keeps 4 and a negative one
    // keeps none.
    m_axisCount = std::max(0, std::min(k, requested));
    ComputeProjections();
}

void FactorialStatisticals::ComputeMeans()
{
    const int p = m_datas.GetGels().GetCount();
    const int n = m_datas.GetRowCount();
    (void)m_means.SetCount(p, false);
    for (int j = 0; j < p; ++j)
        m_means[j] = 0.0;
    // A row with too few values counts as 0 for the rest, since the sum is divided by the number
    // of all rows: 2, 4 and a missing value give a mean of 2. Without rows the means stay 0.
    for (int i = 0; i < n; ++i)
    {
        const ValueRow values = m_datas.GetRow(i).GetValues();
        for (int j = 0; j < p && j < int(values.size()); ++j)
            m_means[j] += values[std::size_t(j)];
    }
    if (n > 0)
        for (int j = 0; j < p; ++j)
            m_means[j] /= n;
}

// Takes its width from m_means, so the means must be there first. After SetItems these are still
// the means of the analysed items, not of the new ones.
void FactorialStatisticals::BuildCenteredMatrix(NMatrix& centred) const
{
    const int p = m_means.GetCount();
    const int n = m_datas.GetRowCount();
    // Resize takes the columns first and then the rows, the reverse of the indexing
    // centred[row][column].
    if (!centred.Resize(p, n))
        return;
    for (int i = 0; i < n; ++i)
    {
        const ValueRow values = m_datas.GetRow(i).GetValues();
        for (int j = 0; j < p; ++j)
            centred[i][j] =
                (j < int(values.size()) ? double(values[std::size_t(j)]) : 0.0) - m_means[j];
    }
}

void FactorialStatisticals::ComputeProjections()
{
    NMatrix centred;
    BuildCenteredMatrix(centred);
    const int n = centred.GetRows();
    const int p = centred.GetColumns();
    if (!m_projections.Resize(m_axisCount, n) || !m_projectionMin.SetCount(m_axisCount, false) ||
        !m_projectionMax.SetCount(m_axisCount, false))
        return;
    for (int k = 0; k < m_axisCount; ++k)
    {
        // Start values that the first item replaces. When there are no items they remain, and the
        // minimum is then greater than the maximum.
        double low = DBL_MAX;
        double high = -DBL_MAX;
        for (int i = n - 1; i >= 0; --i)
        {
            double s = 0.0;
            // The coordinate is the dot product of the centred item with the axis: (1, -1) on the
            // axis (0.6, 0.8) gives -0.2.
            for (int j = 0; j < p; ++j)
                s += centred[i][j] * m_eigenvectors[j][k];
            m_projections[i][k] = s;
            low = std::min(low, s);
            high = std::max(high, s);
        }
        m_projectionMin[k] = low;
        m_projectionMax[k] = high;
    }
}

// The array copies stop at the first one that fails, so after false the later arrays still hold
// their earlier contents.
bool FactorialStatisticals::CopyFrom(const FactorialStatisticals& other)
{
    m_datas.CopyFrom(other.m_datas);
    m_significantAxisCount = other.m_significantAxisCount;
    m_axisCount = other.m_axisCount;
    m_totalInertia = other.m_totalInertia;
    m_stale = other.m_stale;
    return m_projectionMin.CopyFrom(other.m_projectionMin) &&
           m_projectionMax.CopyFrom(other.m_projectionMax) &&
           m_projections.CopyFrom(other.m_projections) && m_means.CopyFrom(other.m_means) &&
           m_eigenvalues.CopyFrom(other.m_eigenvalues) &&
           m_eigenvectors.CopyFrom(other.m_eigenvectors);
}

// Needs the same MS-Runs in the same order as the analysis, because means and eigenvector entries
// are matched to values by position alone. On a mismatch the items are emptied and the result is
// marked stale until a later Compute or a matching SetItems.
bool FactorialStatisticals::SetItems(const GroupDatas& source)
{
    const NDynamicArray<Gel*>& analysed = m_datas.GetGels();
    const NDynamicArray<Gel*>& given = source.GetGels();
    bool same =
        analysed.GetCount() == given.GetCount() && analysed.GetCount() == m_means.GetCount();
    for (int j = 0; same && j < given.GetCount(); ++j)
        same = SameFile(analysed[j], given[j]);
    if (!same)
    {
        // The stored means and axes belong to other MS-Runs: projecting would pair values
        // with the wrong MS-Runs, or read past them.
        ClearItems();
        ComputeProjections();
        m_stale = true;
        return false;
    }
    std::vector<int> all;
    for (int i = 0; i < source.GetRowCount(); ++i)
        all.push_back(i);
    m_datas.CopyRowsFrom(source, all);
    m_stale = false;
    ComputeProjections();
    return true;
}

// Drops the rows but leaves the projections, which is why SetItems calls ComputeProjections
// straight afterwards.
void FactorialStatisticals::ClearItems()
{
    m_datas.ClearRows();
}

// The item's share of the axis. The eigenvalue is the sum of the squared projections of the
// analysed items, so their shares add up to 1: projections 2, -1 and -1 have eigenvalue 6 and give
// 4/6, 1/6 and 1/6. Items brought in by SetItems need not add up to 1.
double FactorialStatisticals::GetContribution(int item, int axis) const
{
    if (item < 0 || item >= m_projections.GetRows() || axis < 0 || axis >= m_axisCount)
        return 0.0;
    const double s = m_projections[item][axis];
    return s * s / m_eigenvalues[axis];
}

// The part of the item's squared distance to the centroid that the plane of axes a and b shows:
// with a squared distance of 25, projections 3 and 4 give 1, while 3 and 0 give 0.36.
double FactorialStatisticals::GetQuality(int item, int a, int b) const
{
    if (item < 0 || item >= m_projections.GetRows() || a < 0 || a >= m_axisCount || b < 0 ||
        b >= m_axisCount)
        return 0.0;
    // The squared distance to the centroid equals the sum over every axis, kept or not.
    const ValueRow values = m_datas.GetRow(item).GetValues();
    double distance = 0.0;
    for (int j = 0; j < m_means.GetCount() && j < int(values.size()); ++j)
    {
        const double d = double(values[std::size_t(j)]) - m_means[j];
        distance += d * d;
    }
    // Written as a negation so that NaN also ends here, along with an item lying exactly on the
    // centroid.
    if (!(distance > 0.0))
        return 0.0;
    double represented = m_projections[item][a] * m_projections[item][a];
    // With the same axis given twice its share is counted once; otherwise the quality could exceed
    // 1.
    if (a != b)
        represented += m_projections[item][b] * m_projections[item][b];
    return represented / distance;
}

// Ranks each item by the larger of its two contributions, largest first. Contributions {0.1, 0.5,
// 0.2} on a and {0.4, 0.1, 0.3} on b give the keys 0.4, 0.5 and 0.3, hence the order 1, 0, 2.
void FactorialStatisticals::GetItemsByContribution(int a, int b, NDynamicArray<int>& out) const
{
    std::vector<SortDouble> records;
    for (int i = 0; i < GetItemCount(); ++i)
        records.push_back({i, std::max(GetContribution(i, b), GetContribution(i, a))});
    if (!records.empty())
        std::qsort(records.data(), records.size(), sizeof(SortDouble), CompareSortDouble);
    out.SetCount(0);
    // The records are sorted in ascending order, so they are read from the back.
    for (auto record = records.rbegin(); record != records.rend(); ++record)
        out.Add(record->index);
}
