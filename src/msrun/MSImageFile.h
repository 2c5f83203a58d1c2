#pragma once

#include "base/NFile.h"
#include "base/NFilePath.h"
#include "base/QPoint.h"
#include "base/QRect.h"
#include "msrun/VectorCoder.h"
#include "numeric/NImage.h"
#include "numeric/NVector.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class MSImageRowIndex;

/// The multi-resolution image file of an MS-Run (".ims"): one row per scan, one column per m/z
/// bin, each pixel a 32-bit integer. Rows are stored as a vertical pyramid (pairs of rows become
/// a mean row, passed up, and a difference row, stored), every stored row coded by the row coder
/// so that it can be read at reduced width. Layout, little-endian: a 16-byte header, the coded
/// rows, a 56-byte info block, the row table (offset and size of each stored row), and from the
/// end offset on the tag store of the MS-Run's saved parts.
class MSImageFile
{
public:
    static constexpr std::uint16_t kMagic = 0xDCBA;
    static constexpr std::uint16_t kVersion = 1;
    static constexpr int kHeaderSize = 16;
    static constexpr int kInfoSize = 56;
    static constexpr int kRowEntrySize = 8;
    /// Most levels of either pyramid; a file claiming more is damaged.
    static constexpr int kMaxLevels = 31;
    /// Widest row a file may have: the bins of the widest image an import makes.
    static constexpr int kMaxWidth = 1 << 24;
    /// Most pixels a file may have, as an import makes at most.
    static constexpr std::int64_t kMaxPixels = std::int64_t(1) << 33;

    /// One entry of the row table.
    struct RowInfo
    {
        std::uint32_t offset = 0xFFFFFFFF;
        std::uint32_t size = 0;
    };

    /// The 16 bytes at the start of the file.
    struct Header
    {
        std::uint16_t magic = 0;
        std::uint16_t version = 0;
        std::uint16_t reserved = 0;
        std::uint32_t infoOffset = 0;
        std::uint32_t endOffset = 0;
    };

    class Writer;
    class ReaderInfo;
    class Reader;

    /// Called with each row of a region read once it is complete (row counted from the read's
    /// first row), on the thread that read it, while the row is still in the cache. Rows of
    /// different bands arrive at once from several threads, each row once.
    using RowVisitor = std::function<void(int row, std::int32_t* values, int count)>;

    MSImageFile();
    virtual ~MSImageFile();
    MSImageFile(const MSImageFile&) = delete;
    MSImageFile& operator=(const MSImageFile&) = delete;

    [[nodiscard]] int GetWidth() const { return m_width; }
    [[nodiscard]] int GetHeight() const { return m_height; }
    [[nodiscard]] int GetHorizontalLevelCount() const { return m_horizontalLevels; }
    [[nodiscard]] int GetVerticalLevelCount() const { return m_verticalLevels; }
    /// Axis value of column 0 and per column; -1 when not known.
    [[nodiscard]] double GetXOrigin() const { return m_xOrigin; }
    [[nodiscard]] double GetXStep() const { return m_xStep; }
    [[nodiscard]] double GetYOrigin() const { return m_yOrigin; }
    [[nodiscard]] double GetYStep() const { return m_yStep; }
    /// Smallest and largest pixel value written.
    [[nodiscard]] std::int32_t GetMinimum() const { return m_minimum; }
    [[nodiscard]] std::int32_t GetMaximum() const { return m_maximum; }
    /// The first byte after the row table, where the tag store begins.
    [[nodiscard]] std::uint32_t GetEndOffset() const { return m_endOffset; }

    /// Reads the first 16 bytes of path's file into header; true when they carry the magic.
    [[nodiscard]] static bool IsMSImageFile(const NFilePath& path, Header& header);
    /// As above, giving the header's version.
    [[nodiscard]] static bool IsMSImageFile(const NFilePath& path, int& version);
    /// Where the tag store of an open MS image file or spectra file begins: the end offset of an
    /// MS image header, or the 64-bit tag-directory offset of a spectra header. False, with
    /// offset 0, for a file of neither kind.
    [[nodiscard]] static bool GetTagDirectoryOffset(NFile& file, std::int64_t& offset);

    /// Pyramid levels of the writer for an image height: halvings while above 32 rows.
    [[nodiscard]] static int VerticalLevelsFor(int height);
    /// Row coder levels of the writer for an image width: halvings while above 128 columns.
    [[nodiscard]] static int HorizontalLevelsFor(int width);

    /// Whether every file opened for reading gets an in-memory index of where each level's
    /// codes start in its rows, built by a low-priority worker from the open on and used by
    /// region reads (on by default). Off: none is built or used; reads are as without it.
    static void SetRowIndexEnabled(bool enabled);
    [[nodiscard]] static bool IsRowIndexEnabled();
    /// While one lives, a file opened for reading starts no index worker; its first region
    /// read after the last pause ended starts it. For work that opens many files and reads
    /// none of their rows (copying and converting projects).
    class RowIndexPause
    {
    public:
        RowIndexPause();
        ~RowIndexPause();
        RowIndexPause(const RowIndexPause&) = delete;
        RowIndexPause& operator=(const RowIndexPause&) = delete;
    };
    /// While one lives, index workers wait before their first row; they go on when the last
    /// hold ends. For a start that shows its first frames before any indexing.
    class RowIndexHold
    {
    public:
        RowIndexHold();
        ~RowIndexHold();
        RowIndexHold(const RowIndexHold&) = delete;
        RowIndexHold& operator=(const RowIndexHold&) = delete;
    };
    /// Called, on the thread that completes it (the file's index worker, or a caller of
    /// BuildRowIndex), when a file's index becomes complete; null for none.
    static void SetRowIndexCompleteListener(std::function<void(const NFilePath&)> listener);

protected:
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_horizontalLevels = 0;
    std::int32_t m_verticalLevels = 0;
    double m_xOrigin = -1.0;
    double m_xStep = -1.0;
    double m_yOrigin = -1.0;
    double m_yStep = -1.0;
    std::int32_t m_minimum = 0;
    std::int32_t m_maximum = -1;
    std::uint32_t m_endOffset = 0;
    std::vector<RowInfo> m_rows;
};

/// Writes an MS image file row by row, top to bottom. The file becomes valid only at Close, which
/// writes the header last: a file whose writing failed or stopped is refused by readers. By
/// default the rows go to a part file beside the target that replaces it at Close; a direct writer
/// writes into the file at the path itself (a temporary of the caller's, who places it).
class MSImageFile::Writer : public MSImageFile
{
public:
    Writer();
    /// Closes the file.
    ~Writer() override;

    /// Creates the file for an image of size (width, height); false when it cannot be created or
    /// its first bytes cannot be written, or for a size below 1 x 1, wider than kMaxWidth or of
    /// more than kMaxPixels.
    [[nodiscard]] bool Open(const NFilePath& path, const QPoint& size, double xOrigin, double xStep,
                            double yOrigin, double yStep);
    /// Adds the next row (width values). False once the writer has failed: a write failed, or the
    /// file would pass its size limit; later rows are then ignored and Close fails.
    bool AddRow(std::span<const std::int32_t> row);
    /// Finishes the file; true also when no file is open. False, with no valid header written
    /// and errno telling why (EFBIG past the size limit), when any write failed or the file
    /// would pass its size limit.
    bool Close();
    /// Why the writer failed: the errno value of its first failure (EFBIG past the size limit);
    /// 0 while it has not failed.
    [[nodiscard]] int GetError() const { return m_error; }
    /// Stops writing and removes what was written; a file already at the path stays as it was.
    /// A direct writer leaves its file to the caller.
    void Abandon();
    /// Set before Open: the next file is written straight into the path given to Open, which
    /// Close does not rename and a failure does not remove.
    void SetDirect(bool direct) { m_direct = direct; }

    /// The largest file, in bytes, that the writer makes; offsets are 32-bit, so by default
    /// 4 GiB - 1. Tests lower it.
    void SetSizeLimit(std::uint64_t bytes) { m_sizeLimit = bytes; }

private:
    struct Level
    {
        NVector<std::int32_t> saved;
        int counter = -1;
        int differenceRows = 0;
    };

    struct RowInfo2
    {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        std::int32_t level = 0;
    };

    /// Rows coded on worker threads, handed back in the order they were given.
    class RowEncoders;

    void PassRow(int level, const std::int32_t* row);
    void CodeRow(const std::int32_t* row, int level);
    /// Places a coded row behind the rows before it.
    void StoreCodedRow(const NDynamicArray<std::uint32_t>& words, int level);
    bool WriteBuffer();
    bool Finish();

    std::unique_ptr<NFile> m_file; // the part file beside the target, renamed over it when complete
    NString m_targetPath;
    VectorCoder::Writer m_coder;
    int m_topLevel = 0;
    int m_topRows = 0;
    std::vector<std::unique_ptr<Level>> m_levels;
    std::vector<RowInfo2> m_coded;
    NVector<std::int32_t> m_difference;
    NDynamicArray<std::uint32_t> m_words;
    std::unique_ptr<RowEncoders> m_encoders; // null for narrow rows: they are coded in place
    std::uint64_t m_offset = 0;
    std::vector<std::uint8_t> m_buffer;
    std::uint64_t m_sizeLimit = 0xFFFFFFFFu;
    bool m_failed = false;
    int m_error = 0; // errno of the first failure
    bool m_direct = false;
};

/// The description of an MS image file opened for reading: info block and row table, checked
/// against the file, and the decoded top rows of the pyramid, cached by the first read.
class MSImageFile::ReaderInfo : public MSImageFile
{
public:
    ReaderInfo();
    ~ReaderInfo() override;

    /// Reads the header, info block and row table of path's file. False when the file cannot be
    /// opened or is no MS image file; throws NIOException naming the file when a field does not
    /// fit the file or the writer's limits. Must not run while a reader reads.
    [[nodiscard]] bool Open(const NFilePath& path);

    [[nodiscard]] const NFilePath& GetPath() const { return m_path; }
    /// Rows that reach the top of the pyramid, stored first in the row table.
    [[nodiscard]] int GetTopRowCount() const
    {
        return m_levelRows.empty() ? 0 : m_levelRows.back();
    }

    /// Writes rect (inclusive, cut to the image) as a new MS image file at destination; the whole
    /// image copies the file. Writing over this file goes through a temporary file. direct:
    /// destination is a temporary of the caller's, written straight into (Writer::SetDirect).
    [[nodiscard]] bool ExportRegion(const QRect& rect, const NFilePath& destination,
                                    bool direct = false);

    /// As Reader::ReadRegion, with the rows cut in bands that are read on several threads at
    /// once (rows are independent; the result is the same). The readers are kept for the next
    /// read. Safe to call from several threads at once. visitor, when given, sees every row of
    /// out; with rowsOnly as well, out is only scratch (four rows per band) and the rows live
    /// only in the visits, each row of a band until the band's second row after it is visited.
    [[nodiscard]] bool ReadRegion(const QRect& rect, const QPoint& target,
                                  NImage<std::int32_t>& out, int& horizontalLevel,
                                  int& verticalLevel, const RowVisitor* visitor = nullptr,
                                  bool rowsOnly = false);
    /// Threads a region read may use: 0 for as many as the machine has (at most 8), 1 for the
    /// calling thread alone.
    static void SetReadThreads(int threads);
    [[nodiscard]] static int GetReadThreads();

    /// Every row that can be indexed is indexed or known damaged.
    [[nodiscard]] bool IsRowIndexComplete() const;
    /// Indexes the rows not yet indexed on the calling thread, after stopping the index worker
    /// (for tests and benchmarks); with rowLimit, at most that many rows. Nothing while the
    /// index is off.
    void BuildRowIndex();
    void BuildRowIndex(int rowLimit);
    /// Stops the index worker and waits for it; the rows indexed so far stay indexed.
    void StopRowIndex();
    /// Bytes of the index in memory (besides the decoded-row cache).
    [[nodiscard]] std::size_t GetRowIndexBytes() const;
    /// Rows the index found damaged (their whole decode failed), and the first fault, "" for
    /// none. Reads of such rows decode them as without the index.
    [[nodiscard]] int GetRowIndexDamagedRows() const;
    [[nodiscard]] std::string GetRowIndexDamage() const;

protected:
    NFilePath m_path;

private:
    friend class Reader;

    /// Makes the index of the opened file and starts its worker when the index is on.
    void StartRowIndex();
    /// The index when it is on and made.
    [[nodiscard]] MSImageRowIndex* GetRowIndex() const;
    /// Has the worker take first the rows that a read of rows yFirst .. yLast of pyramid level
    /// v needs.
    void PrioritizeRowIndex(int v, int yFirst, int yLast);
    /// Caches the decoded top rows when not yet done; safe to call from several readers at once.
    void FillCache(NFile& file, VectorCoder::Reader& coder);
    /// An idle reader of this file, or a new one; GiveBack keeps it for the next read.
    [[nodiscard]] std::unique_ptr<Reader> TakeReader();
    void GiveBack(std::unique_ptr<Reader> reader);

    std::vector<int> m_levelRows; // rows at each level 0 .. V: the height halved, rounding up
    std::mutex m_cacheLock;       // guards the filling of the cache
    bool m_cacheFilled = false;
    int m_rowsToCache = 0;
    std::vector<VectorMultiResolution::Data> m_cache; // immutable once filled
    std::uint64_t m_rowCacheId = 0; // this file's rows in the decoded-row cache
    std::mutex m_readersLock;       // guards m_idleReaders
    std::vector<std::unique_ptr<Reader>> m_idleReaders;
    std::unique_ptr<MSImageRowIndex> m_rowIndex; // made by Open, dropped with the cached rows
    std::atomic<bool> m_rowIndexDeferred{false}; // opened during a pause: no worker started
};

/// One region read over an opened ReaderInfo, which it does not own and which must outlive it.
class MSImageFile::Reader
{
public:
    explicit Reader(ReaderInfo& info);
    virtual ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    /// Reads rect (inclusive; each corner clamped into the image) reduced by halvings (see
    /// CountHalvings) toward the target's columns and rows. out gets the reduced
    /// rectangle, with a margin of one pixel; every pixel stands for 2^(h + v) source pixels.
    /// False, with a 0 x 0 image, for an empty rectangle or target; false when the file cannot
    /// be opened. Throws NIOException naming the file for a damaged row. visitor, when given,
    /// sees every row of out; with rowsOnly, out is four rows of scratch (ReadRows).
    [[nodiscard]] bool ReadRegion(const QRect& rect, const QPoint& target,
                                  NImage<std::int32_t>& out, int& horizontalLevel,
                                  int& verticalLevel, const RowVisitor* visitor = nullptr,
                                  bool rowsOnly = false);

    /// Halvings of (first, last) toward a target count: none for a range within the target,
    /// else as long as the halved range still holds at least target elements and more than one.
    /// The range is left halved.
    static int CountHalvings(int& first, int& last, int target);

private:
    friend class ReaderInfo;

    /// What a region read reads: the levels, and the columns and rows at them (inclusive).
    struct Region
    {
        int h = 0;
        int v = 0;
        int xFirst = 0;
        int xLast = 0;
        int yFirst = 0;
        int yLast = 0;
    };
    /// The pair of one pyramid level that was rebuilt last while a region is read row by row.
    struct LevelPair
    {
        int pair = -1;
        std::vector<std::int32_t> even;
        std::vector<std::int32_t> odd;
    };

    /// The region of rect reduced toward target; false when it is empty.
    [[nodiscard]] bool Plan(const QRect& rect, const QPoint& target, Region& region) const;
    /// Opens the file when not yet done and fills the info's cache; false when the file cannot
    /// be opened.
    [[nodiscard]] bool Prepare();
    /// Reads rows from .. to of a region within the pyramid (from is even unless it is the
    /// region's first row) into out, sized for the whole region; visitor, when given, sees each
    /// row as soon as it is complete. scratch >= 0: out holds only rows scratch to scratch + 3,
    /// which the rows use in turn (the row before a visited row stays as it was).
    void ReadRows(const Region& region, int from, int to, NImage<std::int32_t>& out,
                  const RowVisitor* visitor, int scratch = -1);
    void ReadRow(int entry, std::int32_t* destination);
    /// Stored row entry over the columns of the current read, left where it was decoded or
    /// kept: valid until the next row is read.
    const std::int32_t* ReadRowValues(int entry);
    /// Bounds the bytes of the file that hold the stored rows which rows from .. to of pyramid
    /// level v need: the rows of all levels lie in the file in the order they were made, so
    /// close together, and are read a large piece at a time (LoadFileBytes).
    void PlanFileBytes(int v, int from, int to);
    /// Reads the piece of the planned bytes from the floor on when the row at offset lies in
    /// its first half and is not read yet; a row further ahead is left to be read alone. A read
    /// of a few rows instead reads the bytes before the row, which its other rows need.
    void LoadFileBytes(std::int64_t offset, std::uint32_t size);
    /// Makes the buffer of file bytes at least size bytes long; a new one drops what was read.
    void ReserveFileBytes(std::size_t size);
    /// Sets the floor of the file pieces: where the stored row entry lies, the row of the
    /// read's own level that the next rows are rebuilt onto (the rows they also need lie after
    /// it in the file).
    void SetFileFloor(int entry);
    /// Row row of pyramid level level (the top rows at the vertical level count), over the
    /// columns of the current read; rebuilt from the level above when its pair is not the one
    /// kept for the level.
    const std::int32_t* RowOfLevel(int level, int row);
    /// Rebuilds pair pair of level level (below the top rows) from the level above into even
    /// and odd.
    void RebuildPair(int level, int pair, std::int32_t* even, std::int32_t* odd);

    ReaderInfo& m_info;
    NFile m_file;
    bool m_fileOpen = false;
    VectorCoder::Reader m_coder;
    int m_level = 0;
    int m_xFirst = 0;
    int m_xLast = 0;
    NVector<std::int32_t> m_row;
    std::shared_ptr<const void> m_keptRow; // the cached row ReadRowValues answered last
    NImage<std::int32_t> m_topImage; // top rows averaged beyond the pyramid
    std::vector<LevelPair> m_pairs;  // one per level below the top rows
    NVector<std::int32_t> m_topRow;
    int m_topIndex = -1;           // the top row in m_topRow
    NVector<std::int32_t> m_spare; // a row of a pair that the read does not keep
    std::int64_t m_plannedStart = 0; // the bytes a read's rows lie in
    std::int64_t m_plannedEnd = 0;
    // The piece of them read last, in a buffer left unfilled until a read fills it.
    std::unique_ptr<std::uint8_t[]> m_fileBytes;
    std::size_t m_fileBytesSize = 0;
    std::int64_t m_fileStart = 0;
    std::int64_t m_fileEnd = 0;
    std::int64_t m_fileFloor = -1; // see SetFileFloor; -1 when not known
    bool m_nearBytes = false; // a small read: rows not in the bytes read last load kNearBytes
    bool m_streamRows = false; // rows go into the decoded-row cache around the processor's cache
};
