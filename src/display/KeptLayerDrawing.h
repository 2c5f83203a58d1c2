#pragma once

#include "base/QRect.h"

#include <array>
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
    /// Take, after which every pixel of scratch is unwritten again (whatever it answers).
    bool TakeAndClear(XPixelBuffer& scratch, const QPoint& at, const QRect& area);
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
    /// Names what is kept: another content, or another drawing, has another stamp.
    [[nodiscard]] std::uint64_t GetStamp() const { return m_stamp.value; }
    /// Whether the drawing changed from what stamp from named by its last few Takes alone;
    /// then the areas they took are appended to areas.
    [[nodiscard]] bool GetStepsFrom(std::uint64_t from, std::vector<QRect>& areas) const;

    /// Takes of whole rows over at least this many pixels run on row bands on several threads
    /// (the calling one among them), keeping what one thread keeps: a thread per
    /// kPixelsPerTakeThread pixels begun, up to as many as the processor runs, at most 8.
    static constexpr std::size_t kParallelTakePixels = std::size_t(1) << 19;
    static constexpr std::size_t kPixelsPerTakeThread = std::size_t(1) << 18;

private:
    friend struct KeptLayerDrawingTestAccess; // sets the take's threads, reads the encoding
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
    /// Take; the scratch pixels read are set unwritten through clear (the scratch) unless null.
    bool TakeRows(const XPixelBuffer& scratch, const QPoint& at, const QRect& area,
                  XPixelBuffer* clear);
    struct TakeRoom;
    /// Row y takes scratch pixels [from, to) of source (column x - shift for pixel x), those
    /// read set unwritten in cleared unless null, their colours indexed in palette (hashed as
    /// m_hashed). False (row untouched) past 256 colours. The change of the row's bytes is
    /// added to bytes.
    bool EncodeRow(int y, const std::uint32_t* source, std::uint32_t* cleared, int from, int to,
                   int shift, TakeRoom& room, std::vector<std::uint32_t>& palette,
                   std::array<std::uint8_t, 1024>& hashed, std::size_t& bytes);
    /// TakeRows of whole rows cut, on row bands: pane row y stands in scratch row y - atY.
    bool TakeInBands(const XPixelBuffer& scratch, int atY, const QRect& cut, int from, int to,
                     int shift, XPixelBuffer* clear, unsigned threads);
    /// Takes from this many pixels run on bands, on this many threads (0: by their size).
    static std::size_t s_parallelTakePixels;
    static unsigned s_takeThreads;
    /// Runs at least this long are kept as runs.
    static constexpr int kLongRun = 8;

    /// Row y takes the pixels of columns left to right from fresh (index + 1 per pixel, 0
    /// where nothing is written; fresh[0] is column left): only the part of the row around
    /// those columns is encoded again, as a whole row would be.
    void SpliceRow(int y, int left, int right, const std::uint16_t* fresh);
    [[nodiscard]] static std::size_t RowBytes(const Row& row)
    {
        return row.runs.capacity() * sizeof(std::uint32_t) + row.colours.capacity() +
               row.singles.capacity() * sizeof(std::uint16_t);
    }

    /// A stamp given once; copies and moves take new ones, and so does the source of a move.
    struct Stamp
    {
        Stamp() : value(Next()) {}
        Stamp(const Stamp&) : value(Next()) {}
        Stamp(Stamp&& other) noexcept : value(Next()) { other.value = Next(); }
        Stamp& operator=(const Stamp&)
        {
            value = Next();
            return *this;
        }
        Stamp& operator=(Stamp&& other) noexcept
        {
            value = Next();
            other.value = Next();
            return *this;
        }
        static std::uint64_t Next()
        {
            static std::uint64_t last = 0;
            return ++last;
        }
        std::uint64_t value;
    };

    /// A Take: the stamp before it and the area it took.
    struct Step
    {
        std::uint64_t from = 0;
        QRect area;
    };
    /// Takes remembered for GetStepsFrom.
    static constexpr std::size_t kSteps = 16;

    QPoint m_size;
    std::vector<Row> m_rows;
    std::vector<std::uint32_t> m_palette;
    /// Per hash of a colour, the palette index last found for it (checked against the palette).
    std::array<std::uint8_t, 1024> m_hashed{};
    std::size_t m_bytes = 0;
    bool m_kept = false;
    Stamp m_stamp;
    std::array<Step, kSteps> m_steps; // the last Takes, in a ring
    std::size_t m_stepCount = 0;      // since other changes, up to kSteps
    std::size_t m_stepNext = 0;       // where the next one goes
    std::uint64_t m_stepsTo = 0;      // the stamp after the last one
};

/// The pixels kept drawings written together wrote into a buffer, kept per buffer row as spans
/// of colour-table indices (up to 256 colours), to be written again in one pass while the same
/// drawings, unchanged, are written under the same origins and clips into a buffer of the same
/// size. Composed the second time in a row the same drawings come, or drawings changed by one
/// Take each; then only the rows they took are composed again.
/// User-interface thread only.
class KeptComposition
{
public:
    /// Forgets the pixels and frees their memory.
    void Clear();
    /// Bytes the composition may hold; past them it keeps nothing.
    void SetBudget(std::size_t bytes) { m_budget = bytes; }
    [[nodiscard]] bool IsComposed() const { return m_composed; }
    /// Bytes held.
    [[nodiscard]] std::size_t GetBytes() const { return m_bytes; }

private:
    friend class KeptReplayBatch;
    struct Part
    {
        std::uint64_t stamp;
        QPoint origin;
        QRect clip;
        int first;
        int last;
        bool operator==(const Part&) const = default;
    };
    /// Listed spans hold 1 to kClasses pixels; longer runs of several colours are cut.
    static constexpr int kClasses = 8;
    static constexpr int kMinFill = 16;
    static constexpr int kMaxFill = kMinFill + 0xFF;
    /// Bytes before a row's spans (16-bit numbers): the count of spans of each class, then of
    /// fills, then the pixels [from, to) read before the row is written (none when equal).
    static constexpr std::size_t kCounts = 0;
    static constexpr std::size_t kReadFrom = 2 * (kClasses + 1);
    static constexpr std::size_t kReadTo = kReadFrom + 2;
    static constexpr std::size_t kRowHead = kReadTo + 2;
    /// Pixels of a cache line.
    static constexpr int kLinePixels = 16;
    friend struct KeptLayerDrawingTestAccess; // reads the encoding
    /// Empties the colour table.
    void ForgetColours();
    /// Maps the colour indices of composed row r through map.
    void MapColours(std::size_t r, const std::array<std::uint8_t, 256>& map);
    /// Writes composed row r into out (a buffer row).
    void WriteRow(std::size_t r, std::uint32_t* out) const;

    std::vector<Part> m_parts; // composed, or seen once
    QPoint m_size;             // of the buffer
    int m_first = 0;           // buffer row of m_rows[0]
    /// Per buffer row (empty when nothing is written there): the head of kRowHead, then the
    /// listed spans class by class, each its x (16 bits) and the colour index of each pixel,
    /// then the fills, each its x (16 bits), its count less kMinFill (byte) and the one colour
    /// index of them all. The spans of a row do not meet, so the order they are written in
    /// does not matter; grouped by length, they are written without a branch per span. Where
    /// they write at least every other cache line, the row is read first from left to right:
    /// the processor then fetches it ahead, which it does not for writes that come by length.
    std::vector<std::vector<std::uint8_t>> m_rows;
    std::vector<std::uint32_t> m_palette;
    /// Per hash of a colour, the palette index last found for it (checked against the palette).
    std::array<std::uint8_t, 1024> m_hashed{};
    std::size_t m_bytes = 0;
    std::size_t m_budget = ~std::size_t(0);
    bool m_composed = false;
    bool m_refused = false; // too big or too colourful since the drawings were drawn anew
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

    /// drawing replayed into target under its present origin and clip. A composition offered
    /// (the last one offered serves) keeps what the batch writes when the same batch comes again.
    void Add(const KeptLayerDrawing& drawing, XBufferDrawContext& target,
             KeptComposition* composition = nullptr);
    /// Writes what was added.
    void Flush();
    [[nodiscard]] bool IsEmpty() const { return m_entries.empty(); }

    /// Compositions of at least this many buffer pixels are composed on row bands on several
    /// threads (the calling one among them), composing what one thread composes: a thread per
    /// kPixelsPerComposeThread pixels begun, up to as many as the processor runs, at most 8.
    static constexpr std::size_t kParallelComposePixels = std::size_t(1) << 18;
    static constexpr std::size_t kPixelsPerComposeThread = std::size_t(1) << 17;

private:
    friend struct KeptLayerDrawingTestAccess; // sets the compose's threads
    struct Entry
    {
        const KeptLayerDrawing* drawing;
        QPoint origin;
        QRect clip;
        int first;
        int last;
    };
    /// Writes the entries through the composition; false when it does not serve.
    bool WriteComposed();
    struct ComposeRoom;
    /// Composes buffer row y of the entries into the composition where columns left to right
    /// changed (the rest of the row stays as composed), its colours indexed in palette (hashed
    /// as KeptComposition::m_hashed); the change of the composition's bytes is added to change.
    /// False (row untouched) past 256 colours.
    bool ComposeRow(int y, int left, int right, ComposeRoom& room,
                    std::vector<std::uint32_t>& palette, std::array<std::uint8_t, 1024>& hashed,
                    std::size_t& change) const;
    /// Composes buffer rows first to last whole, into a composition holding none of them, on
    /// row bands on threads, then writes it; false (nothing written) past 256 colours or past
    /// the budget.
    bool ComposeInBands(int first, int last, unsigned threads);
    /// Compositions from this many pixels run on bands, on this many threads (0: by their size).
    static std::size_t s_parallelComposePixels;
    static unsigned s_composeThreads;

    XPixelBuffer* m_buffer = nullptr;
    KeptComposition* m_composition = nullptr;
    std::vector<Entry> m_entries;
};
