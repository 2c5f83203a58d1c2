/*
 * Flattens local maxima and minima of a signal by region growing on a priority heap. Run lets
 * BuildRegions label the starting plateaus and MergeRegions widen them, then reads the result
 * through ValueAt. The steps share m_labels, m_regions and m_data: a sample's label leads to a
 * region, and Root leads from there to the region that has absorbed it. Queue and ChooseGrowSide
 * settle a region's next step and heap key, and a heap entry counts only while its key equals the
 * region's heapKey.
 */
#include "numeric/ExtremaFilter1D.h"

#include "base/NException.h"

#include <cmath>

namespace
{
constexpr int kPoolBlock = 1024;
constexpr std::uint32_t kLeftBorder = 1;
constexpr std::uint32_t kRightBorder = 2;
constexpr int kHeapStart = 4096;
} // namespace

double ExtremaFilter1D::Region::Cost(float x) const
{
    const float difference = x - level;
    return volume + double(size) * double(std::fabs(difference));
}

void ExtremaFilter1D::Region::AddSample(float x)
{
    volume = Cost(x);
    ++size;
    level = x;
}

void ExtremaFilter1D::Region::Absorb(Region& o)
{
    // The volume must be computed first, since Cost reads the old size and level. With volume 0,
    // size 2 and level 3, taking over a region of volume 4, size 1 and level 2 gives 0 + 2 x 1 + 4
    // = 6, then size 3 and level 2.
    volume = Cost(o.level) + o.volume;
    size += o.size;
    level = o.level;
    o.parent = this;
}

ExtremaFilter1D::~ExtremaFilter1D()
{
    for (Region* block : m_pool)
        delete[] block;
}

void ExtremaFilter1D::Run(int mode, NVector<float>& data, double threshold,
                          NVector<float>& out)
{
    m_kinds = mode & 3;
    m_volumeMeasure = mode >= 17;
    const int n = data.GetCount();
    NVector<float>* input = &data;
    if (data.GetLeft() < 1 || data.GetRight() < 1)
    {
        // The borders are read one sample beyond each end: work on a copy that has them.
        if (!m_padded.SetCount(n, 1) || (n > 0 && !m_padded.Copy(data, false)))
            throw QMemoryException();
        input = &m_padded;
    }
    input->FillMargins(0.0f);
    BuildRegions(*input);
    MergeRegions(*input, threshold);
    if (!out.SetCount(n))
        throw QMemoryException();
    // Each pass reads the input at index i at most, so writing out[i] destroys no sample still
    // needed when out is data itself.
    for (int i = n - 1; i >= 0; --i)
        out[i] = ValueAt(i);
}

float ExtremaFilter1D::ValueAt(int i)
{
    const std::uint32_t label = m_labels[i];
    if (label < kFirstLabel)
        return (*m_data)[i];
    return Root(m_regions[int(label)])->level;
}

// Hands out the next pool slot. Blocks do not move, so pointers to regions stay valid while more
// are appended. A reused slot still holds the previous run's values, hence the reset.
ExtremaFilter1D::Region& ExtremaFilter1D::AppendRegion(int first, int last, float level)
{
    const int block = m_poolUsed / kPoolBlock;
    if (block == m_pool.GetCount())
    {
        if (!m_pool.Reserve(block + 1))
            throw QMemoryException();
        Region* regions = new (std::nothrow) Region[kPoolBlock];
        if (regions == nullptr)
            throw QMemoryException();
        m_pool.Add(regions);
    }
    if (!m_regions.Reserve(m_regions.GetCount() + 1))
        throw QMemoryException();
    Region& r = m_pool[block][m_poolUsed++ % kPoolBlock];
    r = Region();
    r.label = std::uint32_t(m_regions.GetCount());
    r.left = first - 1;
    r.right = last + 1;
    r.size = last - first + 1;
    r.level = level;
    r.parent = &r;
    m_regions.Add(&r);
    return r;
}

void ExtremaFilter1D::BuildRegions(const NVector<float>& data)
{
    const int n = data.GetCount();
    m_data = &data;
    m_regions.SetCount(0);
    m_results.SetCount(0);
    m_poolUsed = 0;
    // These three take indices 0 to 2, so that the first real region gets index and label
    // kFirstLabel.
    AppendRegion(-1, -1, 0.0f);
    AppendRegion(-1, -1, data[-1]);
    AppendRegion(n, n, data[n]);

    if (!m_labels.SetCount(n, 2))
        throw QMemoryException();
    m_labels.Fill(0);
    m_labels[-2] = m_labels[-1] = kLeftBorder;
    m_labels[n] = m_labels[n + 1] = kRightBorder;

    float prev = data[-1];
    int i = 0;
    // Samples equal to the left border give no direction yet; the first one that differs decides
    // whether the signal starts out rising. If none differs, i reaches n and no region is formed.
    while (i < n && data[i] == prev)
        ++i;
    bool rising = data[i] > prev;
    int start = i;
    prev = data[i];
    const auto plateau = [&](int last, int state)
    {
        Region& r = AppendRegion(start, last, prev);
        r.state = state;
        for (int j = start; j <= last; ++j)
            m_labels[j] = r.label;
    };
    // The loop runs on to the border sample n so that a plateau at the end can be closed. For 1 3
    // 3 2 with maxima selected, start becomes 1 at the first 3, and the fall to 2 at i = 3 makes
    // samples 1 to 2 a region with label 3.
    for (; i <= n; ++i)
    {
        const float cur = data[i];
        if (rising)
        {
            if (cur < prev)
            {
                if ((m_kinds & 1) != 0)
                    plateau(i - 1, 1);
                rising = false;
                start = i;
            }
            else if (cur > prev)
            {
                start = i;
            }
        }
        else
        {
            if (cur > prev)
            {
                if ((m_kinds & 2) != 0)
                    plateau(i - 1, 2);
                rising = true;
                start = i;
            }
            else if (cur < prev)
            {
                start = i;
            }
        }
        prev = cur;
    }
}

ExtremaFilter1D::Region* ExtremaFilter1D::Root(Region* r)
{
    // Each lookup moves r's parent pointer up to the root, shortening later lookups.
    while (r->parent->parent != r->parent)
        r->parent = r->parent->parent;
    return r->parent;
}

ExtremaFilter1D::Side ExtremaFilter1D::ChooseGrowSide(Region& r)
{
    if (r.parent != &r || (r.leftBlocked && r.rightBlocked))
        return Side::None;
    // A positive difference means the neighbour is lower. A maximum grows towards the smaller
    // drop: with neighbours 1 and 2 around level 3, l is 2 and rr is 1, so it goes right.
    float l = r.level - ValueAt(r.left);
    float rr = r.level - ValueAt(r.right);
    // A border never decides.
    if (m_labels[r.left] == kLeftBorder && r.state != 3)
        l = rr;
    if (m_labels[r.right] == kRightBorder && r.state != 3)
        rr = l;
    Side side = Side::None;
    if (m_kinds == 2)
    {
        if (l > 0 || rr > 0)
            return Side::None;
        side = rr < l ? Side::Left : Side::Right;
    }
    else if (m_kinds == 1)
    {
        if (l < 0 || rr < 0)
            return Side::None;
        side = rr > l ? Side::Left : Side::Right;
    }
    else if (l > 0)
    {
        if (rr < 0)
        {
            r.state = 0;
            return Side::None;
        }
        r.state = rr > 0 ? 1 : 3;
        side = rr > l ? Side::Left : Side::Right;
    }
    else if (l < 0)
    {
        if (rr > 0)
        {
            r.state = 0;
            return Side::None;
        }
        r.state = rr < 0 ? 2 : 3;
        side = rr < l ? Side::Left : Side::Right;
    }
    else
    {
        r.state = 3;
        side = Side::Left;
    }
    if (side == Side::Left && r.leftBlocked)
        return Side::Right;
    if (side == Side::Right && r.rightBlocked)
        return Side::Left;
    return side;
}

void ExtremaFilter1D::Queue(Region& r)
{
    const Side side = ChooseGrowSide(r);
    if (side == Side::None)
        return;
    const int next = side == Side::Left ? r.left : r.right;
    const double key = r.state == 3 ? 0.0 : r.Cost(ValueAt(next));
    // An entry with this key is already waiting. When the key has changed, a second entry is
    // pushed and the older one is skipped on popping, because heapKey no longer matches it.
    if (key == r.heapKey)
        return;
    // A lost push only loses that step.
    if (m_heap.Push(RegionHeapElem{key, &r}) != nullptr)
        r.heapKey = key;
}

void ExtremaFilter1D::MergeRegions(const NVector<float>& data, double threshold)
{
    m_data = &data;
    m_heap.Init(kHeapStart);
    for (int label = m_regions.GetCount() - 1; label >= int(kFirstLabel); --label)
        Queue(*m_regions[label]);
    if (!m_results.ClearAndReserve(m_regions.GetCount()))
        throw QMemoryException();

    RegionHeapElem entry;
    while (m_heap.PopMin(entry))
    {
        Region& r = *entry.region;
        if (entry.key != r.heapKey)
            continue; // stale
        r.heapKey = -1.0;
        const Side side = ChooseGrowSide(r);
        if (side == Side::None)
            continue;
        const bool left = side == Side::Left;
        const int next = left ? r.left : r.right;
        (left ? r.leftBlocked : r.rightBlocked) = true;
        // The side was blocked just above and reopens only after a successful step, so reaching a
        // border or the threshold closes it for the rest of the run. A cost equal to the threshold
        // still passes.
        if (r.state != 3 && threshold < r.Cost(ValueAt(next)))
        {
            m_results.Add(&r);
            continue;
        }
        const std::uint32_t label = m_labels[next];
        if (label == 0)
        {
            m_labels[next] = r.label;
            r.AddSample(data[next]);
            if (left)
            {
                r.left = next - 1;
                r.leftBlocked = false;
            }
            else
            {
                r.right = next + 1;
                r.rightBlocked = false;
            }
        }
        else if (label >= kFirstLabel)
        {
            Region* o = Root(m_regions[int(label)]);
            if (o != &r)
            {
                r.Absorb(*o);
                if (left)
                {
                    r.left = o->left;
                    r.leftBlocked = false;
                }
                else
                {
                    r.right = o->right;
                    r.rightBlocked = false;
                }
                if (o->state != 0)
                {
                    o->state = 0;
                    o->heapKey = -1.0;
                }
                if (m_kinds == 3)
                {
                    // The region beyond o's far side may now grow differently.
                    const int beyond = left ? o->left - 1 : o->right + 1;
                    // o->left is at least -1 and o->right at most n, so beyond stays within -2 to
                    // n + 1, which the two margin labels on each side cover.
                    const std::uint32_t beyondLabel = m_labels[beyond];
                    if (beyondLabel >= kFirstLabel)
                        Queue(*Root(m_regions[int(beyondLabel)]));
                }
            }
        }
        // Also reached when next was a border: that side stays blocked and the other one is tried.
        Queue(r);
    }
}
