#pragma once

#include "base/QRect.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class XBufferDrawContext;
class XPixelBuffer;

/// The pixels one drawing of a layer wrote over a pane, kept per row as runs of colour-table
/// indices (up to 256 colours) and written again into another buffer. Kept drawings are exact
/// only for drawings whose pixels do not depend on what lies under them (copy-mode pens, fills
/// and text on opaque boxes). User-interface thread only.
class KeptLayerDrawing
{
public:
    /// Value of a scratch pixel no drawing wrote: drawing clears the top byte of each pixel.
    static constexpr std::uint32_t kUnwritten = 0xFF000000;

    /// Starts again with nothing kept over size pixels.
    void Reset(const QPoint& size);
    /// The rows of area (pane pixels, inside the size) take the written pixels of scratch,
    /// whose pixel (0, 0) stands at pane pixel at; in a row, the kept pixels outside area stay.
    /// False (and nothing kept) past 256 colours.
    bool Take(const XPixelBuffer& scratch, const QPoint& at, const QRect& area);
    /// Writes the kept pixels into target: pane pixel (0, 0) at its origin, under its clip.
    void Replay(XBufferDrawContext& target) const;
    /// Writes kept row y into out (a buffer row): pane pixel (0, 0) at origin, under clip.
    void ReplayRow(int y, std::uint32_t* out, const QPoint& origin, const QRect& clip) const;
    /// The kept rows under clip with pane pixel (0, 0) at origin, as buffer rows (first, last).
    [[nodiscard]] std::pair<int, int> GetRowSpan(const QPoint& origin, const QRect& clip) const;
    /// Forgets the pixels and frees their memory.
    void Clear();

    [[nodiscard]] bool IsKept() const { return m_kept; }
    /// Bytes held.
    [[nodiscard]] std::size_t GetBytes() const { return m_bytes; }
    /// Pixels kept.
    [[nodiscard]] std::size_t GetPixelCount() const;

private:
    /// A row: long runs of written pixels (x in the high 16 bits, count in the low ones) with
    /// the colour index of each of their pixels, and the pixels of short runs one by one, each
    /// the step from the last one's x (low byte; 0: a step of 255 writing nothing) and its
    /// colour index (high byte). Outlines are mostly short runs.
    struct Row
    {
        std::vector<std::uint32_t> runs;
        std::vector<std::uint8_t> colours;
        std::vector<std::uint16_t> singles;
    };
    /// Runs at least this long are kept as runs.
    static constexpr int kLongRun = 8;

    /// The index of colour, added when new; -1 when the table is full.
    int IndexOf(std::uint32_t colour);
    /// Row y from line (index + 1 per pixel, 0 where nothing is written).
    void StoreRow(int y, const std::uint16_t* line);
    [[nodiscard]] static std::size_t RowBytes(const Row& row)
    {
        return row.runs.capacity() * sizeof(std::uint32_t) + row.colours.capacity() +
               row.singles.capacity() * sizeof(std::uint16_t);
    }

    QPoint m_size;
    std::vector<Row> m_rows;
    std::vector<std::uint32_t> m_palette;
    std::uint32_t m_lastColour = 0;
    int m_lastIndex = -1;
    std::size_t m_bytes = 0;
    bool m_kept = false;
};

/// Replays of kept drawings into one buffer, written together row by row in the order they
/// were added: the same pixels as replaying each in turn, with each buffer row written once
/// while it is at hand. Nothing else may draw into the buffer before Flush. The drawings must
/// stay as they are until then.
class KeptReplayBatch
{
public:
    KeptReplayBatch() = default;
    KeptReplayBatch(const KeptReplayBatch&) = delete;
    KeptReplayBatch& operator=(const KeptReplayBatch&) = delete;
    ~KeptReplayBatch() { Flush(); }

    /// drawing replayed into target under its present origin and clip.
    void Add(const KeptLayerDrawing& drawing, XBufferDrawContext& target);
    /// Writes what was added.
    void Flush();
    [[nodiscard]] bool IsEmpty() const { return m_entries.empty(); }

private:
    struct Entry
    {
        const KeptLayerDrawing* drawing;
        QPoint origin;
        QRect clip;
        int first;
        int last;
    };
    XPixelBuffer* m_buffer = nullptr;
    std::vector<Entry> m_entries;
};
