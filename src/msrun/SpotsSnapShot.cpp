#include "msrun/SpotsSnapShot.h"

#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/GelHost.h"
#include "msrun/GelMS.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
/// Only the lower 31 bits name a peak within its MS-Run.
std::int32_t ResolvedId(const BaseSpot& spot)
{
    return spot.GetId() & 0x7fffffff;
}

/// Makes member a member of owner, leaving any other owner first so that both sides agree.
void Join(BaseSpot& owner, BaseSpot& member)
{
    if (member.GetParent() == &owner)
        return;
    if (BaseSpot* previous = member.GetParent())
        previous->RemoveChild(&member);
    owner.AddChild(&member);
}

/// The panes of an MS-Run redraw as one batch while it lives.
class PeakChangesScope
{
public:
    explicit PeakChangesScope(Gel& gel) : m_gel(gel) { GelHost::Get().BeginPeakChanges(gel); }
    PeakChangesScope(const PeakChangesScope&) = delete;
    PeakChangesScope& operator=(const PeakChangesScope&) = delete;
    ~PeakChangesScope() { GelHost::Get().EndPeakChanges(m_gel); }

private:
    Gel& m_gel;
};

bool HasSnapShot(int kind)
{
    return kind == BaseSpot::kCharge || kind == BaseSpot::kGroupedIsotope ||
           kind == BaseSpot::kLoneIsotope;
}

// The packed state of a peak: two bytes of flags, then the fields the flags announce. Numbers
// are unsigned LEB128; signed ones zigzag first. Identifier, position, area and measures are
// written as changes from the state before in the block, links from the peak's own identifier
// and outlines from its position, so that all stay small.
enum : std::uint16_t
{
    kKindBits = 0x7, // 0, 1, 2 or 4
    kAbsent = 1 << 3,
    kEnabled = 1 << 4,
    kOwner = 1 << 5,
    kStatus = 1 << 6,
    kMembers = 1 << 7,
    kAnnotations = 1 << 8,
    kValues = 1 << 9, // a mask of the measures changed, then those
    kOneRect = 1 << 10,
    kRects = 1 << 11, // a count, then the outlines
};

/// The bits of a mask of measures.
constexpr std::uint32_t kValueMask = (1u << SpotValue::kCount) - 1;

/// The bytes a full state needs at most, besides its lists.
constexpr std::size_t kMaxFixedBytes = 2 + 6 * 10 + 2 + 2 + 4 * SpotValue::kCount + 3 * 10;
constexpr std::size_t kMaxLinkBytes = 10;
constexpr std::size_t kMaxRectBytes = 4 * 10;
/// Bytes reserved per peak before a whole capture: only the pages written get memory.
constexpr std::size_t kReservedBytesPerPeak = 48;
constexpr std::size_t kReservedBytesPerSpot = 4;

std::uint64_t Zigzag(std::int64_t value)
{
    return (std::uint64_t(value) << 1) ^ std::uint64_t(value >> 63);
}

std::int64_t Unzigzag(std::uint64_t value)
{
    return std::int64_t(value >> 1) ^ -std::int64_t(value & 1);
}

[[gnu::always_inline]] inline std::uint8_t* Put(std::uint8_t* at, std::uint64_t value)
{
    while (value >= 0x80)
    {
        *at++ = std::uint8_t(value | 0x80);
        value >>= 7;
    }
    *at++ = std::uint8_t(value);
    return at;
}

[[gnu::always_inline]] inline std::uint8_t* PutSigned(std::uint8_t* at, std::int64_t value)
{
    return Put(at, Zigzag(value));
}

[[gnu::always_inline]] inline std::uint64_t Take(const std::uint8_t*& at)
{
    // Most numbers are changes small enough for one byte; positions of scattered peaks take
    // two or three, and the changes of address between peak objects about four.
    if (at[0] < 0x80)
        return *at++;
    if (at[1] < 0x80)
    {
        const std::uint64_t value = std::uint64_t(at[0] & 0x7f) | std::uint64_t(at[1]) << 7;
        at += 2;
        return value;
    }
    if (at[2] < 0x80)
    {
        const std::uint64_t value = std::uint64_t(at[0] & 0x7f) |
                                    std::uint64_t(at[1] & 0x7f) << 7 | std::uint64_t(at[2]) << 14;
        at += 3;
        return value;
    }
    if (at[3] < 0x80)
    {
        const std::uint64_t value =
            std::uint64_t(at[0] & 0x7f) | std::uint64_t(at[1] & 0x7f) << 7 |
            std::uint64_t(at[2] & 0x7f) << 14 | std::uint64_t(at[3]) << 21;
        at += 4;
        return value;
    }
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7)
    {
        const std::uint8_t byte = *at++;
        value |= std::uint64_t(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0)
            return value;
    }
}

[[gnu::always_inline]] inline std::int64_t TakeSigned(const std::uint8_t*& at)
{
    return Unzigzag(Take(at));
}

/// The bits set in a mask of measures (fewer than 16).
inline int CountBits(std::uint32_t mask)
{
    int count = 0;
    for (; mask != 0; mask &= mask - 1)
        ++count;
    return count;
}

/// Moves at past count numbers.
void SkipNumbers(const std::uint8_t*& at, std::uint64_t count)
{
    for (; count > 0; ++at)
        count -= (*at & 0x80) == 0 ? 1 : 0;
}

std::uint8_t* PutFlags(std::uint8_t* at, std::uint16_t flags)
{
    at[0] = std::uint8_t(flags);
    at[1] = std::uint8_t(flags >> 8);
    return at + 2;
}

std::uint16_t TakeFlags(const std::uint8_t*& at)
{
    const auto flags = std::uint16_t(at[0] | (at[1] << 8));
    at += 2;
    return flags;
}

std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

/// The bits of each measure of a new value record.
struct DefaultValues
{
    DefaultValues()
    {
        const SpotValue fresh;
        for (int k = 0; k < SpotValue::kCount; ++k)
            bits[std::size_t(k)] = Bits(fresh.Get(k));
    }
    std::uint32_t bits[SpotValue::kCount];
};

const DefaultValues& Defaults()
{
    static const DefaultValues defaults;
    return defaults;
}

/// Blocks of freed byte streams kept for the next ones: a restore frees the stream of one
/// MS-Run and makes one of about the same size for the next, and memory written before costs
/// no faults. Bounded in blocks and bytes; never destroyed, so that streams freed at exit find
/// it.
class SpareBlocks
{
public:
    static SpareBlocks& Get()
    {
        static auto* spares = new SpareBlocks();
        return *spares;
    }

    /// A kept block of at least wanted bytes, the smallest, with its capacity; else null.
    std::uint8_t* Take(std::size_t wanted, std::size_t& capacity)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        int best = -1;
        for (int i = 0; i < m_count; ++i)
            if (m_blocks[i].capacity >= wanted &&
                (best < 0 || m_blocks[i].capacity < m_blocks[best].capacity))
                best = i;
        if (best < 0)
            return nullptr;
        const Block block = m_blocks[best];
        m_blocks[best] = m_blocks[--m_count];
        m_bytes -= block.capacity;
        capacity = block.capacity;
        return block.data;
    }

    /// Keeps the block, freeing the earliest kept ones beyond the bounds; a block too small or
    /// too large is freed.
    void Give(std::uint8_t* data, std::size_t capacity)
    {
        if (capacity < kSmallest || capacity > kMostBytes)
        {
            LargePageAllocator<std::uint8_t>().deallocate(data, capacity);
            return;
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        while (m_count == kMostBlocks || m_bytes + capacity > kMostBytes)
        {
            LargePageAllocator<std::uint8_t>().deallocate(m_blocks[0].data, m_blocks[0].capacity);
            m_bytes -= m_blocks[0].capacity;
            std::copy(m_blocks + 1, m_blocks + m_count, m_blocks);
            --m_count;
        }
        m_blocks[m_count++] = {data, capacity};
        m_bytes += capacity;
    }

private:
    static constexpr std::size_t kSmallest = std::size_t(64) << 10;
    static constexpr std::size_t kMostBytes = std::size_t(32) << 20;
    static constexpr int kMostBlocks = 8;

    struct Block
    {
        std::uint8_t* data;
        std::size_t capacity;
    };

    std::mutex m_mutex;
    Block m_blocks[kMostBlocks] = {};
    int m_count = 0;
    std::size_t m_bytes = 0;
};

/// Has the system provide the pages of a large scratch list about to be written in one call:
/// a page fault costs far more than writing the page.
void PreparePages(void* data, std::size_t bytes)
{
    constexpr std::size_t kFewestBytes = std::size_t(64) << 10;
    if (data != nullptr && bytes >= kFewestBytes)
        (void)PrepareLargePages(data, bytes);
}

template <class T> void PrepareList(NDynamicArray<T>& list)
{
    PreparePages(list.GetItems(), std::size_t(list.GetCapacity()) * sizeof(T));
}

template <class T> void PrepareList(std::vector<T>& list, std::size_t count)
{
    list.reserve(count);
    PreparePages(list.data(), count * sizeof(T));
}

/// The mask of the measures whose bits differ between now and before.
inline std::uint32_t ChangedMeasures(const std::uint32_t* now, const std::uint32_t* before)
{
    static_assert(SpotValue::kCount == 10);
#if defined(__SSE2__)
    // Four measures per comparison; the last two with two lanes that compare equal.
    const auto same = [](__m128i a, __m128i b)
    { return std::uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, b)))); };
    const auto load = [](const std::uint32_t* at)
    { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    const auto loadTwo = [](const std::uint32_t* at)
    { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)); };
    const std::uint32_t equal = same(load(now), load(before)) |
                                same(load(now + 4), load(before + 4)) << 4 |
                                same(loadTwo(now + 8), loadTwo(before + 8)) << 8;
    return ~equal & kValueMask;
#else
    std::uint32_t mask = 0;
    for (int k = 0; k < SpotValue::kCount; ++k)
        mask |= std::uint32_t(now[k] != before[k]) << k;
    return mask;
#endif
}

/// An entry of the open-addressing table of re-created peaks.
struct CreatedEntry
{
    std::int32_t id = 0;
    int index = 0; // in the list of peaks, plus one; 0 for a free slot
};

/// Room for at least count items; new storage has its pages provided at once.
template <class T> void Fit(std::vector<T>& list, std::size_t count)
{
    if (list.capacity() < count)
    {
        list.clear();
        PrepareList(list, count);
    }
}

/// NDynamicArray's Fit.
template <class T> void Fit(NDynamicArray<T>& list, int count)
{
    if (list.GetCapacity() < count)
    {
        list.RemoveLast(list.GetCount());
        if (!list.SetCapacity(count, false))
            throw std::bad_alloc();
        PrepareList(list);
    }
}

/// The large lists of a restore, kept for the next one: freed, their memory may go back to the
/// system, and the next restore of a large MS-Run would fault its pages in again. Each list
/// is emptied when taken; only their room carries over.
struct RestoreLists
{
    std::vector<BaseSpot*> found;
    std::vector<BaseSpot*> peaks;
    NDynamicArray<BaseSpot*> removed;
    NDynamicArray<BaseSpot*> created;
    std::vector<int> direct;
    std::vector<CreatedEntry> slots;
    std::vector<std::pair<BaseSpot*, QPoint>> groups;
    std::vector<Charge*> madeGroups;
    std::vector<std::uint64_t> filter;

    void Clear()
    {
        found.clear();
        peaks.clear();
        removed.RemoveLast(removed.GetCount());
        created.RemoveLast(created.GetCount());
        direct.clear();
        slots.clear();
        groups.clear();
        madeGroups.clear();
        filter.clear();
    }

    [[nodiscard]] std::size_t GetBytes() const
    {
        return (found.capacity() + peaks.capacity() + madeGroups.capacity() +
                std::size_t(removed.GetCapacity()) + std::size_t(created.GetCapacity())) *
                   sizeof(void*) +
               direct.capacity() * sizeof(int) + slots.capacity() * sizeof(CreatedEntry) +
               groups.capacity() * sizeof(groups[0]) + filter.capacity() * sizeof(std::uint64_t);
    }
};

/// The lists of one restore, taken from those kept (or new) and kept again after it, within a
/// bound; a restore run meanwhile makes its own.
class KeptRestoreLists
{
public:
    KeptRestoreLists()
    {
        {
            const std::lock_guard<std::mutex> lock(Mutex());
            m_lists = std::move(Kept());
        }
        if (m_lists == nullptr)
            m_lists = std::make_unique<RestoreLists>();
        m_lists->Clear();
    }
    KeptRestoreLists(const KeptRestoreLists&) = delete;
    KeptRestoreLists& operator=(const KeptRestoreLists&) = delete;
    ~KeptRestoreLists()
    {
        m_lists->Clear();
        if (m_lists->GetBytes() > kMostBytes)
            return;
        const std::lock_guard<std::mutex> lock(Mutex());
        if (Kept() == nullptr)
            Kept() = std::move(m_lists);
    }

    RestoreLists* operator->() const { return m_lists.get(); }
    RestoreLists& operator*() const { return *m_lists; }

private:
    static constexpr std::size_t kMostBytes = std::size_t(64) << 20;

    // Never destroyed, so that a restore during the program's exit finds them.
    static std::mutex& Mutex()
    {
        static auto* mutex = new std::mutex();
        return *mutex;
    }
    static std::unique_ptr<RestoreLists>& Kept()
    {
        static auto* kept = new std::unique_ptr<RestoreLists>();
        return *kept;
    }

    std::unique_ptr<RestoreLists> m_lists;
};

/// QRect::Unite, inline: the restores unite the boxes of every peak.
inline void Unite(QRect& bounds, const QRect& rect)
{
    if (rect.IsEmpty())
        return;
    if (bounds.IsEmpty())
    {
        bounds = rect;
        return;
    }
    bounds.left = std::min(bounds.left, rect.left);
    bounds.top = std::min(bounds.top, rect.top);
    bounds.right = std::max(bounds.right, rect.right);
    bounds.bottom = std::max(bounds.bottom, rect.bottom);
}

/// The kind a snapshot reports: an isotope's follows its owner.
int KindOf(std::uint16_t flags)
{
    const int stored = flags & kKindBits;
    if (stored != BaseSpot::kCharge && stored != 0 && (flags & kAbsent) == 0)
        return (flags & kOwner) != 0 ? BaseSpot::kGroupedIsotope : BaseSpot::kLoneIsotope;
    return stored;
}
} // namespace

/// The peaks a restore has re-created so far, by identifier: a table made at its first peak,
/// direct by identifier when the identifiers of the restore lie close together, else open
/// addressing; a restore in place makes none. The first peak of an identifier is kept.
class SpotsSnapShot::CreatedSpots
{
public:
    /// For at most count peaks, held in spots (which the table indexes), their identifiers
    /// within [low, high].
    CreatedSpots(int count, const NDynamicArray<BaseSpot*>& spots, std::int32_t low,
                 std::int32_t high, RestoreLists& lists)
        : m_spots(spots), m_count(count), m_low(low), m_direct(lists.direct),
          m_slots(lists.slots)
    {
        m_direct.clear();
        m_slots.clear();
        // Four bytes per identifier in the range against at least sixteen per peak.
        if (low <= high && std::int64_t(high) - low < 4 * std::int64_t(count))
            m_range = std::size_t(std::int64_t(high) - low + 1);
    }

    /// After spot was appended to the list of peaks.
    void Add(BaseSpot* spot)
    {
        if (const std::size_t at = Direct(spot->GetId()); at < m_range)
        {
            if (m_direct.empty())
            {
                Fit(m_direct, m_range);
                m_direct.resize(m_range);
            }
            if (m_direct[at] == 0)
            {
                m_direct[at] = m_spots.GetCount();
                ++m_used;
            }
            return;
        }
        if (m_slots.empty())
        {
            std::size_t size = 16;
            while (size < 2 * std::size_t(m_count))
                size *= 2;
            Fit(m_slots, size);
            m_slots.resize(size);
            m_mask = size - 1;
        }
        if (2 * (m_used + 1) > m_slots.size())
            Grow();
        if (Put(spot->GetId(), m_spots.GetCount()))
            ++m_used;
    }

    [[nodiscard]] BaseSpot* Find(std::int32_t id) const
    {
        if (m_used == 0)
            return nullptr;
        if (const std::size_t at = Direct(id); at < m_range)
            return m_direct.empty() || m_direct[at] == 0 ? nullptr : m_spots[m_direct[at] - 1];
        if (m_slots.empty())
            return nullptr;
        for (std::size_t at = Slot(id);; at = (at + 1) & m_mask)
        {
            const Entry& entry = m_slots[at];
            if (entry.index == 0)
                return nullptr;
            if (entry.id == id)
                return m_spots[entry.index - 1];
        }
    }

private:
    using Entry = CreatedEntry;

    /// The direct table's entry of id; m_range or more outside the range.
    [[nodiscard]] std::size_t Direct(std::int32_t id) const
    {
        return std::size_t(std::int64_t(id) - m_low);
    }

    [[nodiscard]] std::size_t Slot(std::int32_t id) const
    {
        return std::size_t(std::uint32_t(id) * 2654435761u) & m_mask;
    }

    /// False when id is there already.
    bool Put(std::int32_t id, int index)
    {
        for (std::size_t at = Slot(id);; at = (at + 1) & m_mask)
        {
            Entry& entry = m_slots[at];
            if (entry.index == 0)
            {
                entry = {id, index};
                return true;
            }
            if (entry.id == id)
                return false;
        }
    }

    /// Twice the room, for more peaks than the table was made for.
    void Grow()
    {
        std::vector<Entry> old(2 * m_slots.size());
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        for (const Entry& entry : old)
            if (entry.index != 0)
                (void)Put(entry.id, entry.index);
    }

    const NDynamicArray<BaseSpot*>& m_spots;
    int m_count;
    std::int32_t m_low;
    std::size_t m_range = 0;    // identifiers the direct table covers; 0 without it
    std::vector<int>& m_direct;  // index in the list of peaks plus one, by identifier - m_low
    std::vector<Entry>& m_slots; // at most half full
    std::size_t m_mask = 0;
    std::size_t m_used = 0;
};

/// The state of one snapshot, unpacked.
struct SpotsSnapShot::PeakState
{
    BaseSpot* spot = nullptr;
    std::int32_t id = 0;
    int kind = 0; // as GetKind answers
    bool absent = true;
    bool enabled = true;
    bool hasOwner = false;
    std::uint8_t firstStatus = 0;
    std::uint8_t secondStatus = 0;
    std::int32_t charge = -1;
    QPoint position;
    std::int32_t area = 0;
    std::int32_t owner = 0;
    SpotValue values;
    std::vector<std::int32_t> members;
    std::vector<int> annotations;
    std::vector<QRect> rects;

    /// Reads the flags, kind, whether absent and identifier of the state at, written against
    /// last, and moves at and last's identifier past them.
    std::uint16_t TakeHead(const std::uint8_t*& at, Last& last)
    {
        const std::uint16_t flags = TakeFlags(at);
        kind = KindOf(flags);
        absent = (flags & kAbsent) != 0;
        id = std::int32_t(last.id + TakeSigned(at));
        last.id = id;
        return flags;
    }

    /// Reads only the identifier, kind and whether absent of the state at, written against
    /// last, and moves at and last's identifier past it; the other fields are left as they are.
    void Skim(const std::uint8_t*& at, Last& last)
    {
        const std::uint16_t flags = TakeHead(at, last);
        if (absent)
            return;
        SkipNumbers(at, 3); // position and area
        if ((flags & kStatus) != 0)
            at += 2;
        if ((flags & kValues) != 0)
        {
            const auto mask = std::uint32_t(Take(at)) & kValueMask;
            at += sizeof(std::uint32_t) * std::size_t(CountBits(mask));
        }
        if ((flags & kOwner) != 0)
            SkipNumbers(at, 1);
        if ((flags & kMembers) != 0)
            SkipNumbers(at, Take(at));
        if ((flags & kAnnotations) != 0)
            SkipNumbers(at, Take(at));
        if (kind == BaseSpot::kCharge)
        {
            SkipNumbers(at, 1);
            return;
        }
        std::uint64_t count = (flags & kOneRect) != 0 ? 1 : 0;
        if ((flags & kRects) != 0)
            count = Take(at);
        SkipNumbers(at, 4 * count);
    }

    /// Unpacks the state at, written against last, and moves at and last past it.
    void Read(const std::uint8_t*& at, Last& last)
    {
        const std::uint16_t flags = TakeHead(at, last);
        if (!absent)
            ReadPresent(flags, at, last);
    }

    /// The rest of Read for a state that is not absent.
    void ReadPresent(std::uint16_t flags, const std::uint8_t*& at, Last& last)
    {
        enabled = (flags & kEnabled) != 0;
        hasOwner = (flags & kOwner) != 0;
        position.x = std::int32_t(last.position.x + TakeSigned(at));
        position.y = std::int32_t(last.position.y + TakeSigned(at));
        area = std::int32_t(last.area + TakeSigned(at));
        last.position = position;
        last.area = area;
        firstStatus = 0;
        secondStatus = 0;
        if ((flags & kStatus) != 0)
        {
            firstStatus = *at++;
            secondStatus = *at++;
        }
        if ((flags & kValues) != 0)
            for (std::uint32_t rest = std::uint32_t(Take(at)) & kValueMask; rest != 0;
                 rest &= rest - 1)
            {
                const auto k = std::size_t(std::countr_zero(rest));
                std::memcpy(&last.values[k], at, sizeof(std::uint32_t));
                at += sizeof(std::uint32_t);
            }
        static_assert(sizeof last.values == sizeof values);
        std::memcpy(&values, last.values, sizeof values);
        owner = 0;
        if (hasOwner)
            owner = std::int32_t(id + TakeSigned(at));
        members.clear();
        if ((flags & kMembers) != 0)
            for (std::uint64_t n = Take(at); n > 0; --n)
                members.push_back(std::int32_t(id + TakeSigned(at)));
        annotations.clear();
        if ((flags & kAnnotations) != 0)
            for (std::uint64_t n = Take(at); n > 0; --n)
                annotations.push_back(int(TakeSigned(at)));
        charge = -1;
        rects.clear();
        if (kind == BaseSpot::kCharge)
        {
            charge = std::int32_t(TakeSigned(at));
            return;
        }
        std::uint64_t count = (flags & kOneRect) != 0 ? 1 : 0;
        if ((flags & kRects) != 0)
            count = Take(at);
        for (; count > 0; --count)
        {
            QRect rect;
            rect.left = std::int32_t(position.x + TakeSigned(at));
            rect.top = std::int32_t(position.y + TakeSigned(at));
            rect.right = std::int32_t(rect.left + TakeSigned(at));
            rect.bottom = std::int32_t(rect.top + TakeSigned(at));
            rects.push_back(rect);
        }
    }
};

/// What the restore of every peak knows of the peaks it removes.
struct SpotsSnapShot::WholeRun
{
    WholeRun(std::vector<BaseSpot*>& list, std::vector<std::uint64_t>& words)
        : peaks(list), filter(words)
    {
    }

    bool on = false;
    bool live = false; // the peaks of the MS-Run are taken out as they are, not packed
    std::int32_t low = INT32_MAX; // the identifiers of the peaks of the MS-Run
    std::int32_t high = INT32_MIN;
    // The peaks of the MS-Run in the order read: those with members, then the others, as
    // SpotsManager::RemoveSpots deletes them.
    std::vector<BaseSpot*>& peaks;
    std::size_t groups = 0;
    std::vector<std::uint64_t>& filter; // the room of TakeWholeRun's filter of peaks

    [[nodiscard]] std::span<BaseSpot* const> GetGroups() const
    {
        return std::span<BaseSpot* const>(peaks).first(groups);
    }
    [[nodiscard]] std::span<BaseSpot* const> GetOthers() const
    {
        return std::span<BaseSpot* const>(peaks).subspan(groups);
    }
};

SpotsSnapShot::Bytes::~Bytes()
{
    if (m_data != nullptr)
        SpareBlocks::Get().Give(m_data, m_capacity);
}

void SpotsSnapShot::ReservePacked(SpotsSnapShot& replaced) const
{
    replaced.m_bytes.Reserve(m_bytes.GetSize() + std::size_t(m_count) * 8);
    replaced.m_spots.Reserve(m_spots.GetSize() + std::size_t(m_count) * 2);
}

void SpotsSnapShot::Bytes::Reserve(std::size_t capacity, bool prepare)
{
    if (capacity <= m_capacity)
        return;
    std::uint8_t* data = SpareBlocks::Get().Take(capacity, capacity);
    if (data == nullptr)
    {
        data = LargePageAllocator<std::uint8_t>().allocate(capacity);
        if (prepare)
            PreparePages(data, capacity);
    }
    if (m_size > 0)
        std::memcpy(data, m_data, m_size);
    if (m_data != nullptr)
        SpareBlocks::Get().Give(m_data, m_capacity);
    m_data = data;
    m_capacity = capacity;
}

inline std::uint8_t* SpotsSnapShot::Bytes::Room(std::size_t bytes)
{
    if (m_capacity - m_size < bytes)
        Reserve(std::max(2 * m_capacity, m_size + bytes));
    return m_data + m_size;
}

void SpotsSnapShot::Bytes::Swap(Bytes& other) noexcept
{
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
}

BaseSpotSnapShot BaseSpotSnapShot::CreateAbsent(std::int32_t id, int kind, BaseSpot* spot)
{
    return BaseSpotSnapShot(spot, id, HasSnapShot(kind) ? kind : 0, true);
}

SpotsSnapShot::~SpotsSnapShot()
{
    if (m_whole)
    {
        // The peaks taken out let go of each other before any of them may go.
        const Entry* kept = Kept();
        for (int i = 0; i < m_present; ++i)
            kept[i].spot->CutLinks();
        for (int i = 0; i < m_present; ++i)
            kept[i].spot->Release();
        const Entry* made = Made();
        for (int i = 0; i < m_count - m_present; ++i)
            if (made[i].spot != nullptr)
                made[i].spot->Release();
        return;
    }
    const std::uint8_t* at = m_spots.GetData();
    for (int i = 0; i < m_count; i += kBlock)
    {
        std::uintptr_t last = 0;
        for (int j = i; j < std::min(m_count, i + kBlock); ++j)
        {
            last += std::uintptr_t(TakeSigned(at));
            if (last != 0)
                reinterpret_cast<BaseSpot*>(last)->Release();
        }
    }
}

int SpotsSnapShot::ReadBlock(int block, std::vector<PeakState>& states, bool whole) const
{
    const int count = std::min(kBlock, GetCount() - block * kBlock);
    if (states.size() < std::size_t(count))
        states.resize(std::size_t(kBlock));
    const Block& where = m_blocks[std::size_t(block)];
    const std::uint8_t* at = m_bytes.GetData() + where.bytes;
    const std::uint8_t* spotAt = m_spots.GetData() + where.spots;
    Last last;
    std::copy_n(Defaults().bits, SpotValue::kCount, last.values);
    for (int j = 0; j < count; ++j)
    {
        PeakState& state = states[std::size_t(j)];
        if (whole)
            state.Read(at, last);
        else
            state.Skim(at, last);
        last.spot += std::uintptr_t(TakeSigned(spotAt));
        state.spot = reinterpret_cast<BaseSpot*>(last.spot);
    }
    return count;
}

BaseSpotSnapShot SpotsSnapShot::Get(int index) const
{
    if (m_whole)
    {
        if (index < m_present)
        {
            BaseSpot* spot = Kept()[index].spot;
            return BaseSpotSnapShot(spot, spot->GetId(), spot->GetKind(), false);
        }
        const Entry& entry = Made()[index - m_present];
        return BaseSpotSnapShot(entry.spot, entry.id, entry.kind, true);
    }
    std::vector<PeakState> states;
    (void)ReadBlock(index / kBlock, states);
    const PeakState& state = states[std::size_t(index % kBlock)];
    return BaseSpotSnapShot(state.spot, state.id, state.kind, state.absent);
}

void SpotsSnapShot::Capture(const NDynamicArray<BaseSpot*>& spots)
{
    SpotsSnapShot empty;
    Swap(empty);
    m_bytes.Reserve(std::size_t(spots.GetCount()) * kReservedBytesPerPeak);
    m_spots.Reserve(std::size_t(spots.GetCount()) * kReservedBytesPerSpot);
    for (int i = spots.GetCount() - 1; i >= 0; --i)
        (void)AddFull(*spots[i]);
}

void SpotsSnapShot::Add(const BaseSpotSnapShot& snapshot)
{
    if (snapshot.GetKind() == 0)
        return;
    if (m_whole)
        Pack();
    AddAbsent(snapshot.m_id, snapshot.m_kind, snapshot.m_spot);
}

void SpotsSnapShot::StartBlock()
{
    m_blocks.push_back({std::uint32_t(m_bytes.GetSize()), std::uint32_t(m_spots.GetSize())});
    m_last = Last();
    std::copy_n(Defaults().bits, SpotValue::kCount, m_last.values);
}

inline std::uint8_t* SpotsSnapShot::BeginItem(std::size_t bytes)
{
    if (m_count % kBlock == 0)
        StartBlock();
    return m_bytes.Room(bytes);
}

inline void SpotsSnapShot::EndItem(BaseSpot* spot, bool counted)
{
    if (spot != nullptr && counted)
        spot->AddRef();
    const auto address = reinterpret_cast<std::uintptr_t>(spot);
    std::uint8_t* at = m_spots.Room(10);
    m_spots.Commit(PutSigned(at, std::int64_t(address - m_last.spot)));
    m_last.spot = address;
    ++m_count;
}

void SpotsSnapShot::AddAbsent(std::int32_t id, int kind, BaseSpot* spot, bool counted)
{
    std::uint8_t* at = BeginItem(2 + 10);
    at = PutFlags(at, std::uint16_t((kind & kKindBits) | kAbsent));
    at = PutSigned(at, std::int64_t(id) - m_last.id);
    m_last.id = id;
    m_bytes.Commit(at);
    EndItem(spot, counted);
}

inline bool SpotsSnapShot::AddFullWith(BaseSpot& spot, bool counted,
                                       const std::vector<std::int32_t>* annotationIds)
{
    const int kind = spot.GetKind();
    if (!HasSnapShot(kind))
        return false;
    const std::int32_t id = spot.GetId();
    if (m_count != m_present)
        m_fullsFirst = false;
    const auto named = [this](std::int32_t named)
    {
        m_fullLow = std::min(m_fullLow, named);
        m_fullHigh = std::max(m_fullHigh, named);
    };
    named(id);
    const std::vector<Annotation*>& annotations = spot.GetLinkedAnnotations();
    const NDynamicArray<BaseSpot*>& children = spot.GetChildren();
    const std::vector<QRect>* rects =
        kind == BaseSpot::kCharge ? nullptr : &static_cast<const Isotope&>(spot).GetRects();
    const std::size_t linkCount =
        annotationIds != nullptr ? annotationIds->size() : annotations.size();
    const std::size_t most =
        kMaxFixedBytes + kMaxLinkBytes * (linkCount + std::size_t(children.GetCount())) +
        kMaxRectBytes * (rects != nullptr ? rects->size() : 0);
    std::uint8_t* const begin = BeginItem(most);
    std::uint8_t* at = begin + 2;

    std::uint16_t flags = std::uint16_t(kind);
    if (spot.IsEnabled())
        flags |= kEnabled;
    at = PutSigned(at, std::int64_t(id) - m_last.id);
    const QPoint position = spot.GetPosition();
    at = PutSigned(at, std::int64_t(position.x) - m_last.position.x);
    at = PutSigned(at, std::int64_t(position.y) - m_last.position.y);
    at = PutSigned(at, std::int64_t(spot.GetArea()) - m_last.area);
    m_last.id = id;
    m_last.position = position;
    m_last.area = spot.GetArea();
    if (spot.GetFirstStatus() != 0 || spot.GetSecondStatus() != 0)
    {
        flags |= kStatus;
        *at++ = spot.GetFirstStatus();
        *at++ = spot.GetSecondStatus();
    }
    // The measures' bits as they lie in the record.
    static_assert(sizeof(SpotValue) == SpotValue::kCount * sizeof(std::uint32_t));
    std::uint32_t bits[SpotValue::kCount];
    std::memcpy(bits, &spot.GetValues(), sizeof bits);
    const std::uint32_t mask = ChangedMeasures(bits, m_last.values);
    if (mask != 0)
    {
        flags |= kValues;
        at = Put(at, mask);
        for (std::uint32_t rest = mask; rest != 0; rest &= rest - 1)
        {
            const auto k = std::size_t(std::countr_zero(rest));
            std::memcpy(at, &bits[k], sizeof(std::uint32_t));
            at += sizeof(std::uint32_t);
            m_last.values[k] = bits[k];
        }
    }
    if (const BaseSpot* owner = spot.GetParent())
    {
        flags |= kOwner;
        named(ResolvedId(*owner));
        at = PutSigned(at, std::int64_t(ResolvedId(*owner)) - id);
    }
    if (children.GetCount() > 0)
    {
        flags |= kMembers;
        at = Put(at, std::uint64_t(children.GetCount()));
        for (const BaseSpot* member : children)
        {
            named(ResolvedId(*member));
            at = PutSigned(at, std::int64_t(ResolvedId(*member)) - id);
        }
    }
    if (annotationIds != nullptr)
    {
        if (!annotationIds->empty())
        {
            flags |= kAnnotations;
            at = Put(at, annotationIds->size());
            for (const std::int32_t annotationId : *annotationIds)
                at = PutSigned(at, annotationId);
        }
    }
    else if (!annotations.empty())
    {
        GelHost& host = GelHost::Get();
        std::size_t linked = 0;
        for (Annotation* annotation : annotations)
            linked += host.GetAnnotationId(*annotation) >= 0 ? 1 : 0;
        if (linked > 0)
        {
            flags |= kAnnotations;
            at = Put(at, linked);
            for (Annotation* annotation : annotations)
            {
                const int annotationId = host.GetAnnotationId(*annotation);
                if (annotationId >= 0)
                    at = PutSigned(at, annotationId);
            }
        }
    }
    if (rects == nullptr)
        at = PutSigned(at, static_cast<const Charge&>(spot).GetCharge());
    else
    {
        if (rects->size() == 1)
            flags |= kOneRect;
        else if (!rects->empty())
        {
            flags |= kRects;
            at = Put(at, rects->size());
        }
        for (const QRect& rect : *rects)
        {
            at = PutSigned(at, std::int64_t(rect.left) - position.x);
            at = PutSigned(at, std::int64_t(rect.top) - position.y);
            at = PutSigned(at, std::int64_t(rect.right) - rect.left);
            at = PutSigned(at, std::int64_t(rect.bottom) - rect.top);
        }
    }
    (void)PutFlags(begin, flags);
    m_bytes.Commit(at);
    EndItem(&spot, counted);
    ++m_present;
    return true;
}

bool SpotsSnapShot::AddFull(BaseSpot& spot, bool counted)
{
    return AddFullWith(spot, counted, nullptr);
}

void SpotsSnapShot::RestoreItem(const PeakState& state, Gel& gel, BaseSpot& spot,
                                const CreatedSpots& created, const WholeRun& whole, int& hint,
                                std::vector<BaseSpot*>& members)
{
    SpotsManager& manager = *gel.GetSpotsManager();
    // Links name peaks of the MS-Run or peaks this restore created (never both). The
    // whole-run path knows that none of its links names a peak of the MS-Run.
    const auto resolve = [&](std::int32_t wanted) -> BaseSpot*
    {
        if (BaseSpot* made = created.Find(wanted))
            return made;
        if (whole.on)
            return nullptr;
        return manager.FindSpotNear(wanted, hint);
    };

    if (state.kind == BaseSpot::kCharge)
        static_cast<Charge&>(spot).SetCharge(state.charge);
    spot.SetEnabled(state.enabled);
    spot.SetPosition(state.position.x, state.position.y);
    spot.GetValues() = state.values;
    spot.SetArea(state.area);
    if (!state.annotations.empty())
    {
        NDynamicArray<int> ids(int(state.annotations.size()));
        for (int id : state.annotations)
            (void)ids.Add(id);
        GelHost::Get().LinkAnnotations(gel, spot, ids);
    }

    BaseSpot* owner = state.hasOwner ? resolve(state.owner) : nullptr;
    if (owner != spot.GetParent())
    {
        if (BaseSpot* present = spot.GetParent())
            present->RemoveChild(&spot);
        if (owner != nullptr)
            Join(*owner, spot);
    }

    // Most peaks have no members to restore nor any to drop.
    if (!state.members.empty() || spot.GetChildren().GetCount() > 0)
    {
        members.clear();
        for (std::int32_t id : state.members)
            if (BaseSpot* member = resolve(id))
            {
                members.push_back(member);
                Join(spot, *member);
            }
        // From the last: a removal moves only the members already looked at.
        const NDynamicArray<BaseSpot*>& present = spot.GetChildren();
        for (int i = present.GetCount() - 1; i >= 0; --i)
            if (std::find(members.begin(), members.end(), present[i]) == members.end())
                spot.RemoveChild(present[i]);
    }

    // The setters take flags; the stored bytes are put back as they were.
    spot.SetFirstStatus(state.firstStatus != 0);
    spot.SetSecondStatus(state.secondStatus != 0);
    // After the position, so that an empty outline becomes the restored position's pixel.
    if (state.kind == BaseSpot::kCharge)
        return;
    // An outline in place already (a peak put back as it was taken away) stays: setting it
    // again would change nothing.
    auto& isotope = static_cast<Isotope&>(spot);
    const std::vector<QRect>& rects = state.rects;
    if (!rects.empty() && std::equal(rects.begin(), rects.end(), isotope.GetRects().begin(),
                                     isotope.GetRects().end()))
    {
        QRect bounds = kEmptyRect;
        for (const QRect& rect : rects)
            Unite(bounds, rect);
        if (bounds == isotope.GetBounds())
            return;
    }
    isotope.SetRectsFrom(rects);
}

void SpotsSnapShot::Swap(SpotsSnapShot& other) noexcept
{
    m_bytes.Swap(other.m_bytes);
    m_spots.Swap(other.m_spots);
    m_blocks.swap(other.m_blocks);
    std::swap(m_last, other.m_last);
    std::swap(m_count, other.m_count);
    std::swap(m_present, other.m_present);
    std::swap(m_fullsFirst, other.m_fullsFirst);
    std::swap(m_fullLow, other.m_fullLow);
    std::swap(m_fullHigh, other.m_fullHigh);
    std::swap(m_whole, other.m_whole);
    m_annotations.swap(other.m_annotations);
}

namespace
{
bool s_wholeRunPath = true;
int s_wholeRunRestores = 0;
int s_wholeFormRestores = 0;

/// How many peaks ahead a restore asks for the next peak objects: peaks lie anywhere in
/// memory, and each is touched whole.
constexpr int kAhead = 8;

/// Asks for every line of the peak object at spot; a prefetch of null does nothing.
inline void Prefetch(const BaseSpot* spot)
{
    // Written out and unconditional: the compiler drops a loop or a branch that only
    // prefetches.
    static_assert(sizeof(Isotope) <= 4 * 64 && sizeof(Charge) <= 4 * 64);
    const auto* bytes = reinterpret_cast<const char*>(spot);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 64);
    __builtin_prefetch(bytes + 128);
    __builtin_prefetch(bytes + 192);
}

/// A filter of peak objects by address: a peak added is always found, one not added
/// seldom (then its owner must tell).
class SpotFilter
{
public:
    /// Over words, emptied and sized here.
    explicit SpotFilter(std::vector<std::uint64_t>& words) : m_words(words)
    {
        constexpr std::size_t kWords = std::size_t(1) << (kBits - 6);
        Fit(m_words, kWords);
        m_words.assign(kWords, 0);
    }

    void Add(const BaseSpot* spot)
    {
        const std::size_t bit = Bit(spot);
        m_words[bit / 64] |= std::uint64_t(1) << (bit % 64);
    }
    [[nodiscard]] bool MayHave(const BaseSpot* spot) const
    {
        const std::size_t bit = Bit(spot);
        return (m_words[bit / 64] >> (bit % 64) & 1) != 0;
    }

private:
    static constexpr int kBits = 20;

    static std::size_t Bit(const BaseSpot* spot)
    {
        const auto key = reinterpret_cast<std::uintptr_t>(spot) >> 4;
        return std::size_t(key * 0x9e3779b97f4a7c15ull >> (64 - kBits));
    }

    std::vector<std::uint64_t>& m_words;
};
} // namespace

void SpotsSnapShot::SetWholeRunPath(bool on)
{
    s_wholeRunPath = on;
}

int SpotsSnapShot::GetWholeRunRestores()
{
    return s_wholeRunRestores;
}

int SpotsSnapShot::GetWholeFormRestores()
{
    return s_wholeFormRestores;
}

bool SpotsSnapShot::TakeWholeRun(SpotsManager& manager, SpotsSnapShot& replaced,
                                 WholeRun& whole, std::vector<BaseSpot*>& taken) const
{
    const int absent = m_count - m_present;
    if (!m_fullsFirst || m_count == 0 || absent != manager.GetCount())
        return false;
    const int stamp = NextSpotVisitEpoch();
    const NDynamicArray<BaseSpot*>& spots = manager.GetSpots();
    for (int i = 0; i < spots.GetCount(); ++i)
    {
        if (i + 4 * kAhead < spots.GetCount())
            __builtin_prefetch(spots[i + 4 * kAhead]);
        spots[i]->SetVisitStamp(stamp);
    }
    SpotFilter present(whole.filter);
    // Groups from the front, the others from the back (turned round at the end).
    Fit(whole.peaks, std::size_t(absent));
    whole.peaks.assign(std::size_t(absent), nullptr);
    Fit(taken, std::size_t(absent));
    taken.clear();
    std::size_t othersFrom = whole.peaks.size();
    std::int32_t previous = 0;
    std::vector<PeakState> states;
    std::vector<std::int32_t> annotations;
    int members = 0;
    int owned = 0;
    bool keep = m_present > 0;
    bool rising = true;
    bool ok = true;
    int at = 0;
    for (int block = int(m_blocks.size()) - 1; block >= 0 && at < absent && ok; --block)
    {
        const int inBlock = ReadBlock(block, states, false);
        for (int j = inBlock - 1; j >= std::max(0, inBlock - kAhead); --j)
            Prefetch(states[std::size_t(j)].spot);
        for (int j = inBlock - 1; j >= 0 && at < absent; --j, ++at)
        {
            if (j >= kAhead)
                Prefetch(states[std::size_t(j - kAhead)].spot);
            const PeakState& state = states[std::size_t(j)];
            BaseSpot* spot = state.spot;
            // Every peak of the MS-Run once, under its identifier, its owner among them.
            if (!state.absent || spot == nullptr || spot->GetVisitStamp() != stamp ||
                spot->GetId() != state.id ||
                (spot->GetParent() != nullptr && spot->GetParent()->GetVisitStamp() != stamp) ||
                !HasSnapShot(spot->GetKind()))
            {
                ok = false;
                break;
            }
            // Identifiers strictly rising or falling are each one once: a lookup would find
            // the same peak.
            if (at > 0)
            {
                if (at == 1)
                    rising = state.id > previous;
                if (rising ? state.id <= previous : state.id >= previous)
                {
                    ok = false;
                    break;
                }
            }
            keep = keep && MayKeepWhole(*spot, at, members, owned, annotations);
            taken.push_back(spot);
            previous = state.id;
            present.Add(spot);
            whole.low = std::min(whole.low, state.id);
            whole.high = std::max(whole.high, state.id);
            if (spot->GetChildren().GetCount() > 0)
                whole.peaks[whole.groups++] = spot;
            else
                whole.peaks[--othersFrom] = spot;
        }
    }
    // No full snapshot names a peak of the MS-Run, by identifier, link or object.
    if (ok && absent > 0 && m_fullLow <= m_fullHigh &&
        !(m_fullHigh < whole.low || m_fullLow > whole.high))
        ok = false;
    // The full snapshots come first in the stream.
    if (ok && absent > 0)
        for (std::size_t block = 0; block * kBlock < std::size_t(m_present) && ok; ++block)
        {
            const std::uint8_t* spotAt = m_spots.GetData() + m_blocks[block].spots;
            const int count = std::min(kBlock, m_present - int(block) * kBlock);
            std::uintptr_t spot = 0;
            for (int j = 0; j < count && ok; ++j)
            {
                spot += std::uintptr_t(TakeSigned(spotAt));
                const auto* peak = reinterpret_cast<const BaseSpot*>(spot);
                ok = peak == nullptr || !present.MayHave(peak) || peak->GetVisitStamp() != stamp;
            }
        }
    if (!ok)
    {
        whole.peaks.clear();
        whole.groups = 0;
        taken.clear();
        return false;
    }
    if (keep && members == owned)
    {
        // Taken out as they are: the replaced snapshot lists them in the order read.
        whole.live = true;
        replaced.m_whole = true;
        // Filled in full at once: fresh pages are provided in one call.
        replaced.m_bytes.Reserve(taken.size() * sizeof(Entry), true);
        replaced.m_spots.Reserve(std::size_t(m_present) * sizeof(Entry), true);
        for (BaseSpot* spot : taken)
            Append(replaced.m_bytes, {spot, 0, 0});
        replaced.m_count = absent;
        replaced.m_present = absent;
        replaced.m_annotations.swap(annotations);
        replaced.m_fullLow = whole.low;
        replaced.m_fullHigh = whole.high;
    }
    else
    {
        ReservePacked(replaced);
        for (BaseSpot* spot : taken)
            (void)replaced.AddFull(*spot, false);
    }
    std::reverse(whole.peaks.begin() + std::ptrdiff_t(othersFrom), whole.peaks.end());
    whole.on = true;
    ++s_wholeRunRestores;
    return true;
}

inline void SpotsSnapShot::Append(Bytes& entries, const Entry& entry)
{
    std::uint8_t* at = entries.Room(sizeof(Entry));
    std::memcpy(at, &entry, sizeof(Entry));
    entries.Commit(at + sizeof(Entry));
}

inline bool SpotsSnapShot::MayKeepWhole(BaseSpot& peak, int index, int& members, int& owned,
                                 std::vector<std::int32_t>& annotations)
{
    const int kind = peak.GetKind();
    const NDynamicArray<BaseSpot*>& children = peak.GetChildren();
    if (kind == BaseSpot::kCharge)
    {
        if (peak.GetParent() != nullptr)
            return false;
        for (int i = 0; i < children.GetCount(); ++i)
            if (children[i]->GetParent() != &peak ||
                (i > 0 && children[i]->GetX() <= children[i - 1]->GetX()))
                return false;
        members += children.GetCount();
    }
    else if (kind == BaseSpot::kGroupedIsotope || kind == BaseSpot::kLoneIsotope)
    {
        if (children.GetCount() > 0)
            return false;
        if (peak.GetParent() != nullptr)
            ++owned;
        const auto& isotope = static_cast<const Isotope&>(peak);
        QRect bounds = kEmptyRect;
        for (const QRect& rect : isotope.GetRects())
            Unite(bounds, rect);
        if (bounds.IsEmpty() || bounds != isotope.GetBounds())
            return false;
    }
    else
        return false;
    if (!peak.GetLinkedAnnotations().empty())
        NoteAnnotations(peak, index, annotations);
    return true;
}

void SpotsSnapShot::NoteAnnotations(const BaseSpot& peak, int index,
                                    std::vector<std::int32_t>& annotations)
{
    GelHost& host = GelHost::Get();
    const std::size_t head = annotations.size();
    annotations.push_back(index);
    annotations.push_back(0);
    for (Annotation* annotation : peak.GetLinkedAnnotations())
        if (const int id = host.GetAnnotationId(*annotation); id >= 0)
        {
            annotations.push_back(id);
            ++annotations[head + 1];
        }
    if (annotations[head + 1] == 0)
        annotations.resize(head);
}

std::vector<std::pair<int, std::size_t>> SpotsSnapShot::IndexAnnotations() const
{
    std::vector<std::pair<int, std::size_t>> index;
    for (std::size_t at = 0; at + 1 < m_annotations.size();
         at += 2 + std::size_t(m_annotations[at + 1]))
        index.emplace_back(m_annotations[at], at + 1);
    return index;
}

void SpotsSnapShot::PutBack(BaseSpot& spot, Gel& gel, std::span<const std::int32_t> ids)
{
    spot.Attach();
    spot.SetGel(&gel);
    if (!ids.empty())
    {
        NDynamicArray<int> list(int(ids.size()));
        for (const std::int32_t id : ids)
            (void)list.Add(id);
        GelHost::Get().LinkAnnotations(gel, spot, list);
    }
    if (spot.GetKind() == BaseSpot::kCharge)
        static_cast<Charge&>(spot).UpdateFromMembers();
}

void SpotsSnapShot::Pack()
{
    SpotsSnapShot packed;
    packed.m_bytes.Reserve(std::size_t(m_present) * kReservedBytesPerPeak);
    packed.m_spots.Reserve(std::size_t(m_count) * kReservedBytesPerSpot);
    const Entry* kept = Kept();
    const std::vector<std::pair<int, std::size_t>> index = IndexAnnotations();
    auto next = index.begin();
    std::vector<std::int32_t> ids;
    for (int i = 0; i < m_present; ++i)
    {
        ids.clear();
        if (next != index.end() && next->first == i)
        {
            const auto* count = m_annotations.data() + next->second;
            ids.assign(count + 1, count + 1 + *count);
            ++next;
        }
        (void)packed.AddFullWith(*kept[i].spot, false, &ids);
    }
    const Entry* made = Made();
    for (int i = 0; i < m_count - m_present; ++i)
        packed.AddAbsent(made[i].id, made[i].kind, made[i].spot, false);
    // Now packed, the peaks taken out are left as a deletion leaves them.
    for (int i = 0; i < m_present; ++i)
        kept[i].spot->CutLinks();
    HandOverReferences();
    m_whole = false;
    m_annotations.clear();
    Swap(packed);
}

bool SpotsSnapShot::RestoreWhole(Gel& gel)
{
    SpotsManager& manager = *gel.GetSpotsManager();
    const int kept = m_present;
    const int made = m_count - m_present;
    if (kept == 0 || made != manager.GetCount())
        return false;
    // The peaks stated absent are those of the MS-Run, in its list's order one way or the
    // other.
    const NDynamicArray<BaseSpot*>& spots = manager.GetSpots();
    Entry* absent = Made();
    const bool rising = made < 2 || spots[0] == absent[0].spot;
    for (int i = 0; i < made; ++i)
        if (spots[i] != absent[rising ? i : made - 1 - i].spot)
            return false;

    // Each may be taken out as it is; the order read is the stream's from the last.
    const KeptRestoreLists lists;
    std::vector<BaseSpot*>& peaks = lists->peaks;
    Fit(peaks, std::size_t(made));
    peaks.assign(std::size_t(made), nullptr);
    std::size_t groups = 0;
    std::size_t othersFrom = peaks.size();
    std::vector<std::int32_t> annotations;
    int members = 0;
    int owned = 0;
    std::int32_t low = INT32_MAX;
    std::int32_t high = INT32_MIN;
    const bool risingIds = made < 2 || absent[made - 2].id > absent[made - 1].id;
    for (int j = made - 1, at = 0; j >= 0; --j, ++at)
    {
        if (j >= kAhead)
            Prefetch(absent[j - kAhead].spot);
        BaseSpot& spot = *absent[j].spot;
        // Under its identifier, the identifiers strictly rising or falling: each one once.
        const std::int32_t id = absent[j].id;
        if (spot.GetId() != id ||
            (j + 1 < made && (risingIds ? id <= absent[j + 1].id : id >= absent[j + 1].id)) ||
            !MayKeepWhole(spot, at, members, owned, annotations))
            return false;
        low = std::min(low, id);
        high = std::max(high, id);
        if (spot.GetChildren().GetCount() > 0)
            peaks[groups++] = &spot;
        else
            peaks[--othersFrom] = &spot;
    }
    // No peak taken out shares an identifier with a peak of the MS-Run.
    if (members != owned ||
        (made > 0 && m_fullLow <= m_fullHigh && !(m_fullHigh < low || m_fullLow > high)))
        return false;
    std::reverse(peaks.begin() + std::ptrdiff_t(othersFrom), peaks.end());

    // The peaks taken out go back in the order read, and are stated absent in that order.
    Entry* back = Kept();
    std::reverse(back, back + kept);
    const std::vector<std::pair<int, std::size_t>> index = IndexAnnotations();
    auto next = index.rbegin();
    NDynamicArray<BaseSpot*>& created = lists->created;
    Fit(created, kept);
    for (int j = 0; j < kept; ++j)
    {
        if (j + kAhead < kept)
            Prefetch(back[j + kAhead].spot);
        Entry& entry = back[j];
        std::span<const std::int32_t> ids;
        if (next != index.rend() && next->first == kept - 1 - j)
        {
            const std::int32_t* count = m_annotations.data() + next->second;
            ids = std::span<const std::int32_t>(count + 1, std::size_t(*count));
            ++next;
        }
        PutBack(*entry.spot, gel, ids);
        entry.id = entry.spot->GetId();
        entry.kind = entry.spot->GetKind();
        (void)created.Add(entry.spot);
    }
    manager.DeleteEvery(std::span<BaseSpot* const>(peaks).first(groups),
                        std::span<BaseSpot* const>(peaks).subspan(groups), true);
    gel.AddSpots(nullptr, created, false, false);

    // The peaks of the MS-Run are now those taken out, in the order read.
    std::reverse(absent, absent + made);
    m_bytes.Swap(m_spots);
    m_present = made;
    m_annotations.swap(annotations);
    m_fullLow = low;
    m_fullHigh = high;
    ++s_wholeRunRestores;
    ++s_wholeFormRestores;
    GelHost::Get().SelectSpotsInSheet(gel, created);
    return true;
}

void SpotsSnapShot::Restore(Gel& gel)
{
    GelHost& host = GelHost::Get();
    host.ClearSheetSelectionShowing(gel);
    const PeakChangesScope batch(gel);
    SpotsManager& manager = *gel.GetSpotsManager();
    if (m_whole)
    {
        if (s_wholeRunPath && RestoreWhole(gel))
            return;
        Pack();
    }

    const int count = GetCount();
    SpotsSnapShot replaced;
    // The peaks found, in the order read; the whole-run path finds every peak of the MS-Run
    // for the snapshots stating peaks absent, and none for the others.
    const KeptRestoreLists lists;
    std::vector<BaseSpot*>& found = lists->found;
    std::vector<PeakState> states;
    WholeRun whole(lists->peaks, lists->filter);
    if (!s_wholeRunPath || !TakeWholeRun(manager, replaced, whole, found))
    {
        ReservePacked(replaced);
        Fit(found, std::size_t(count));
        found.assign(std::size_t(count), nullptr);
        // The replaced state is taken whole before anything changes: restoring a peak also
        // links its owner and members, which may come later. The peaks found, in the order
        // read. Identifiers outside those of the MS-Run need no search.
        std::int32_t low = 0;
        std::int32_t high = -1;
        if (count > 0)
            manager.GetIdRange(low, high);
        // Snapshots list their peaks in order of identifiers, mostly: each search starts where
        // the previous one ended.
        int hint = 0;
        std::size_t at = 0;
        for (int block = int(m_blocks.size()) - 1; block >= 0; --block)
        {
            const int inBlock = ReadBlock(block, states, false);
            for (int j = inBlock - 1; j >= 0; --j, ++at)
            {
                const PeakState& state = states[std::size_t(j)];
                BaseSpot* spot = state.id >= low && state.id <= high
                                     ? manager.FindSpotNear(state.id, hint)
                                     : nullptr;
                if (spot != nullptr)
                {
                    (void)replaced.AddFull(*spot);
                    found[at] = spot;
                }
                else
                    replaced.AddAbsent(state.id, state.kind, state.spot);
            }
        }
    }

    NDynamicArray<BaseSpot*>& removed = lists->removed;
    NDynamicArray<BaseSpot*>& created = lists->created;
    Fit(removed, whole.on ? 0 : m_count - m_present);
    Fit(created, m_present);
    CreatedSpots createdById(m_present, created, m_fullLow, m_fullHigh, *lists);
    std::vector<BaseSpot*> members;
    int linkHint = 0;
    // A group without a main isotope moves to the centre of its members as they join it: the
    // groups' positions are put back once all links are.
    std::vector<std::pair<BaseSpot*, QPoint>>& groups = lists->groups;
    // The groups made, in the order of created, for their recompute.
    std::vector<Charge*>& madeGroups = lists->madeGroups;
    // Groups have two or more members.
    Fit(groups, std::size_t(m_present / 3));
    Fit(madeGroups, std::size_t(m_present / 3));
    std::size_t at = 0;
    for (int block = int(m_blocks.size()) - 1; block >= 0; --block)
    {
        // On the whole-run path a block of snapshots stating peaks absent leaves nothing to do:
        // TakeWholeRun took their peaks.
        if (whole.on && block * kBlock >= m_present)
        {
            at += std::size_t(std::min(kBlock, count - block * kBlock));
            continue;
        }
        const int inBlock = ReadBlock(block, states);
        // The peaks made are touched whole; those found were when their state was taken.
        for (int j = inBlock - 1; j >= std::max(0, inBlock - kAhead); --j)
            if (!states[std::size_t(j)].absent)
                Prefetch(states[std::size_t(j)].spot);
        for (int j = inBlock - 1; j >= 0; --j, ++at)
        {
            if (j >= kAhead && !states[std::size_t(j - kAhead)].absent)
                Prefetch(states[std::size_t(j - kAhead)].spot);
            const PeakState& state = states[std::size_t(j)];
            if (state.absent)
            {
                if (!whole.on && found[at] != nullptr)
                    (void)removed.Add(found[at]);
                continue;
            }
            BaseSpot* spot = whole.on ? nullptr : found[at];
            const bool make = spot == nullptr;
            if (make)
            {
                // The whole-run path states the peaks it makes absent as it goes, taking over
                // this snapshot's reference.
                if (whole.live)
                {
                    Append(replaced.m_spots, {state.spot, state.id, state.kind});
                    ++replaced.m_count;
                }
                else if (whole.on)
                    replaced.AddAbsent(state.id, state.kind, state.spot, false);
                spot = state.spot;
                if (spot != nullptr)
                    spot->Attach();
                else
                    spot = GelMS::CreateSpot(state.kind);
                if (spot == nullptr)
                    continue;
                spot->SetGel(&gel);
                spot->SetId(state.id);
            }
            RestoreItem(state, gel, *spot, createdById, whole, linkHint, members);
            if (state.kind == BaseSpot::kCharge)
                groups.emplace_back(spot, state.position);
            if (make && created.Add(spot))
            {
                createdById.Add(spot);
                if (state.kind == BaseSpot::kCharge)
                    madeGroups.push_back(static_cast<Charge*>(spot));
            }
        }
    }
    for (const auto& [group, position] : groups)
        group->SetPosition(position.x, position.y);
    // The held references go with the old snapshots, or over to the new ones.
    Swap(replaced);
    if (whole.on)
        replaced.HandOverReferences();

    if (whole.on && (created.GetCount() > 0 || whole.live) && !whole.peaks.empty())
    {
        manager.DeleteEvery(whole.GetGroups(), whole.GetOthers(), whole.live);
        gel.AddSpots(nullptr, created, false, false);
    }
    else
    {
        // The groups first, as RemoveSpots takes them anyway.
        for (BaseSpot* spot : whole.peaks)
            (void)removed.Add(spot);
        gel.AddSpots(&removed, created, false, false);
    }

    // Each group reads its members: those of a group a few places ahead are asked for once
    // the group itself is at hand.
    for (std::size_t i = 0; i < madeGroups.size(); ++i)
    {
        if (i + 2 * kAhead < madeGroups.size())
            Prefetch(madeGroups[i + 2 * kAhead]);
        if (i + kAhead < madeGroups.size())
            for (const BaseSpot* member : madeGroups[i + kAhead]->GetChildren())
                __builtin_prefetch(member);
        madeGroups[i]->UpdateFromIsotopes();
    }
    host.SelectSpotsInSheet(gel, created);
}
