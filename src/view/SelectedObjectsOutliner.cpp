#include "view/SelectedObjectsOutliner.h"

#include "view/NVisualObject.h"
#include "view/QDrawContext.h"
#include "view/QViewServices.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

namespace
{
/// Whether the two inclusive rectangles share a pixel.
bool Meet(const QRect& a, const QRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

QRect Inflated(const QRect& rect, int margin)
{
    return QRect(rect.left - margin, rect.top - margin, rect.right + margin,
                 rect.bottom + margin);
}
} // namespace

SelectedObjectsOutliner::SelectedObjectsOutliner(NOverlayLayer* layer) : m_layer(layer)
{
    auto* block = new Box[kFirstBlock];
    (void)m_blocks.Add(block);
    for (int i = kFirstBlock - 1; i >= 0; --i)
        ReturnBox(&block[i]);
    m_total = kFirstBlock;
}

SelectedObjectsOutliner::~SelectedObjectsOutliner()
{
    for (Box* block : m_blocks)
        delete[] block;
}

SelectedObjectsOutliner::Box* SelectedObjectsOutliner::TakeBox()
{
    if (m_free == nullptr)
    {
        const int size = std::max(1, 2 * m_total);
        auto* block = new Box[std::size_t(size)];
        (void)m_blocks.Add(block);
        for (int i = size - 1; i >= 0; --i)
            ReturnBox(&block[i]);
        m_total += size;
    }
    Box* box = m_free;
    m_free = box->next;
    --m_freeCount;
    return box;
}

void SelectedObjectsOutliner::ReturnBox(Box* box)
{
    box->next = m_free;
    m_free = box;
    ++m_freeCount;
}

void SelectedObjectsOutliner::ReturnAllBoxes()
{
    while (m_list != nullptr)
    {
        Box* box = m_list;
        m_list = box->next;
        ReturnBox(box);
    }
}

void SelectedObjectsOutliner::Invalidate()
{
    ReturnAllBoxes();
    m_dirty = true;
}

bool SelectedObjectsOutliner::IsOutlined(NVisualObject& /*object*/)
{
    return true;
}

bool SelectedObjectsOutliner::Recompute()
{
    if (!m_dirty)
        return false;
    m_dirty = false;
    ReturnAllBoxes();
    m_rects.clear();
    m_keys.clear();
    for (int i = GetCount() - 1; i >= 0; --i)
    {
        NVisualObject* object = GetObject(i);
        if (object != nullptr && object->IsSelected() && IsOutlined(*object))
        {
            m_rects.push_back(Inflated(GetBounds(*object), kMargin));
            m_keys.push_back(GetKey(i));
        }
    }
    // UpdateObject finds a rectangle by its key and needs boxes that cover their rectangles.
    m_keysFall =
        std::adjacent_find(m_keys.begin(), m_keys.end(), std::less_equal<>()) == m_keys.end() &&
        std::none_of(m_rects.begin(), m_rects.end(), [](const QRect& r) { return r.IsEmpty(); });
    // The list pass is cheapest while there are few boxes; once there are many, the grid
    // takes over from the boxes the list holds.
    int boxes = 0;
    for (std::size_t i = 0; i < m_rects.size(); ++i)
    {
        if (boxes >= m_gridThreshold)
        {
            RecomputeWithGrid(i);
            break;
        }
        boxes = AddByListPass(m_list, m_rects[i], m_keys[i], boxes);
    }
    return true;
}

bool SelectedObjectsOutliner::UpdateObject(std::int64_t key, NVisualObject& object)
{
    if (m_dirty || !m_keysFall)
        return false;
    const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key, std::greater<>());
    const std::size_t position = std::size_t(at - m_keys.begin());
    const bool listed = at != m_keys.end() && *at == key;
    const bool outlined = object.IsSelected() && IsOutlined(object);
    const QRect rect = outlined ? Inflated(GetBounds(object), kMargin) : kEmptyRect;
    if (outlined ? listed && m_rects[position] == rect : !listed)
    {
        ++m_updated;
        return true;
    }
    if (outlined && rect.IsEmpty())
    {
        Invalidate();
        return false;
    }
    // Boxes never take a rectangle from a box they do not meet while growing within the
    // boxes they meet. So the boxes met by the changed rectangles, then those met by what the
    // taken ones cover, and so on, are made from the rectangles meeting that area alone; the
    // pass over those, in the same order, gives them again and leaves every other box alone.
    QRect area = outlined ? rect : m_rects[position];
    if (outlined && listed)
        area.Unite(m_rects[position]);
    m_taken.clear();
    for (bool grown = true; grown;)
    {
        grown = false;
        for (Box** link = &m_list; *link != nullptr;)
        {
            Box* box = *link;
            if (!Meet(box->rect, area))
            {
                link = &box->next;
                continue;
            }
            area.Unite(box->rect);
            *link = box->next;
            m_taken.push_back(box);
            grown = true;
        }
    }
    for (Box* box : m_taken)
        ReturnBox(box);
    if (outlined && listed)
    {
        m_rects[position] = rect;
    }
    else if (outlined)
    {
        (void)m_rects.insert(m_rects.begin() + std::ptrdiff_t(position), rect);
        (void)m_keys.insert(at, key);
    }
    else
    {
        (void)m_rects.erase(m_rects.begin() + std::ptrdiff_t(position));
        (void)m_keys.erase(at);
    }
    m_local.clear();
    for (std::size_t i = 0; i < m_rects.size(); ++i)
        if (Meet(m_rects[i], area))
            m_local.push_back(i);
    // A change reaching many rectangles is left to the full pass and its grid.
    if (m_local.size() > kLocalPassLimit)
    {
        Invalidate();
        return false;
    }
    Box* local = nullptr;
    int boxes = 0;
    for (const std::size_t i : m_local)
        boxes = AddByListPass(local, m_rects[i], m_keys[i], boxes);
    // Both lists hold the lowest key first.
    Box* merged = nullptr;
    Box** tail = &merged;
    Box* kept = m_list;
    while (kept != nullptr || local != nullptr)
    {
        Box*& from = local == nullptr || (kept != nullptr && kept->key < local->key) ? kept : local;
        Box* box = from;
        from = box->next;
        *tail = box;
        tail = &box->next;
    }
    *tail = nullptr;
    m_list = merged;
    ++m_updated;
    return true;
}

int SelectedObjectsOutliner::AddByListPass(Box*& list, QRect rect, std::int64_t key, int boxes)
{
    Box** link = &list;
    while (*link != nullptr)
    {
        Box* box = *link;
        if (Meet(box->rect, rect))
        {
            rect.Unite(box->rect);
            *link = box->next;
            ReturnBox(box);
            --boxes;
        }
        else
            link = &box->next;
    }
    Box* box = TakeBox();
    box->rect = rect;
    box->key = key;
    box->next = list;
    list = box;
    return boxes + 1;
}

void SelectedObjectsOutliner::RecomputeWithGrid(std::size_t first)
{
    const std::vector<QRect>& rects = m_rects;
    // The list pass meets the boxes newest first and unites each one the growing rectangle
    // meets at that moment. So the next box it takes is the newest one, older than the last
    // taken, that meets the rectangle now: that is what the grid is asked for.
    QRect area = rects.front();
    for (const QRect& rect : rects)
        area.Unite(rect);
    const QPoint size = area.GetSize();
    const double cellArea = double(size.x) * double(size.y) / double(rects.size());
    const int cell = std::max(16, int(std::ceil(std::sqrt(cellArea))));
    const int columns = size.x / cell + 1;
    const int rows = size.y / cell + 1;
    const std::size_t cellCount = std::size_t(columns) * std::size_t(rows);
    if (m_cells.size() < cellCount)
        m_cells.resize(cellCount);
    for (std::size_t i = 0; i < cellCount; ++i)
        m_cells[i].clear();

    const auto cellRange = [&](const QRect& rect, int& c0, int& r0, int& c1, int& r1)
    {
        c0 = std::clamp((rect.left - area.left) / cell, 0, columns - 1);
        r0 = std::clamp((rect.top - area.top) / cell, 0, rows - 1);
        c1 = std::clamp((rect.right - area.left) / cell, 0, columns - 1);
        r1 = std::clamp((rect.bottom - area.top) / cell, 0, rows - 1);
    };
    // The boxes so far, the oldest first, as if the grid had made them.
    m_bySequence.clear();
    for (Box* box = m_list; box != nullptr; box = box->next)
        m_bySequence.push_back(box);
    std::reverse(m_bySequence.begin(), m_bySequence.end());
    for (std::size_t sequence = 0; sequence < m_bySequence.size(); ++sequence)
    {
        int c0 = 0;
        int r0 = 0;
        int c1 = 0;
        int r1 = 0;
        cellRange(m_bySequence[sequence]->rect, c0, r0, c1, r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                m_cells[std::size_t(r) * std::size_t(columns) + std::size_t(c)].push_back(
                    int(sequence));
    }
    for (std::size_t i = first; i < rects.size(); ++i)
    {
        QRect rect = rects[i];
        int below = int(m_bySequence.size()); // boxes older than this may still be taken
        for (;;)
        {
            int c0 = 0;
            int r0 = 0;
            int c1 = 0;
            int r1 = 0;
            cellRange(rect, c0, r0, c1, r1);
            int best = -1;
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c)
                {
                    // Merged boxes leave the cell as it is searched.
                    std::vector<int>& entries =
                        m_cells[std::size_t(r) * std::size_t(columns) + std::size_t(c)];
                    std::size_t kept = 0;
                    for (const int sequence : entries)
                    {
                        const Box* box = m_bySequence[std::size_t(sequence)];
                        if (box == nullptr)
                            continue;
                        entries[kept++] = sequence;
                        if (sequence < below && sequence > best && Meet(box->rect, rect))
                            best = sequence;
                    }
                    entries.resize(kept);
                }
            if (best < 0)
                break;
            Box* box = m_bySequence[std::size_t(best)];
            rect.Unite(box->rect);
            m_bySequence[std::size_t(best)] = nullptr;
            ReturnBox(box);
            below = best;
        }
        Box* box = TakeBox();
        box->rect = rect;
        box->key = m_keys[i];
        const int sequence = int(m_bySequence.size());
        m_bySequence.push_back(box);
        int c0 = 0;
        int r0 = 0;
        int c1 = 0;
        int r1 = 0;
        cellRange(rect, c0, r0, c1, r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                m_cells[std::size_t(r) * std::size_t(columns) + std::size_t(c)].push_back(
                    sequence);
    }
    // The list holds the newest box first.
    m_list = nullptr;
    for (Box* box : m_bySequence)
        if (box != nullptr)
        {
            box->next = m_list;
            m_list = box;
        }
}

void SelectedObjectsOutliner::Draw(QDrawContext& context)
{
    if (!IsSelectionOutlinerOn())
        return;
    (void)Recompute();
    context.SetPen(kOutlineColor, kOutlineWidth);
    for (const Box* box = m_list; box != nullptr; box = box->next)
        context.DrawRectangle(box->rect);
}

void SelectedObjectsOutliner::GetBoxes(std::vector<QRect>& boxes) const
{
    boxes.clear();
    for (const Box* box = m_list; box != nullptr; box = box->next)
        boxes.push_back(box->rect);
}

void SelectedObjectsOutliner::GetKeyedBoxes(std::vector<KeyedBox>& boxes) const
{
    boxes.clear();
    for (const Box* box = m_list; box != nullptr; box = box->next)
        boxes.push_back({box->key, box->rect});
}
