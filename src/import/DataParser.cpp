/*
 * Writes the intermediate file of an import: file, image and scan headers with mass and intensity
 * points after them. Run opens the store, lets Parse produce records, flushes and closes. Records
 * gather in one buffer that goes to memory when there is a memory store, and to the file otherwise
 * or once memory takes no more. A record's position is m_flushed plus m_pending at its append,
 * which is how a header written early is later rewritten with final counts and bounds. Messages
 * reach the caller through m_messages, which Run and AskBeforeParse set for their own duration.
 */
#include "import/DataParser.h"

#include "base/NException.h"
#include "base/NFile.h"
#include "base/SystemReason.h"
#include "import/Error.h"
#include "import/ImportMessages.h"
#include "import/ImportProgress.h"
#include "import/ParseWarning.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
/// Bytes gathered before they go to the file.
constexpr std::size_t kBufferSize = std::size_t(1) << 20;

// The bytes are stored little-endian on either kind of machine, so the file layout does not depend
// on the host.
void PutI32(std::uint8_t* out, std::int32_t value)
{
    auto bits = std::uint32_t(value);
    if constexpr (std::endian::native == std::endian::big)
        bits = __builtin_bswap32(bits);
    std::memcpy(out, &bits, 4);
}

/// One store: the byte loop is not merged into one, and this runs for every point.
void PutF64(std::uint8_t* out, double value)
{
    auto bits = std::bit_cast<std::uint64_t>(value);
    if constexpr (std::endian::native == std::endian::big)
        bits = __builtin_bswap64(bits);
    std::memcpy(out, &bits, 8);
}
} // namespace

NString DataParser::OutOfMemory(const NFilePath& inputPath)
{
    NString name;
    inputPath.GetNameOf(name);
    return NString(NStr("Not enough memory to read '"), name, NStr("'"));
}

DataParser::DataParser() = default;

DataParser::~DataParser() = default;

bool DataParser::Run(const NFilePath& inputPath, const NFilePath& tmpPath,
                     const ParsedTmpFileManager::Parameters& parameters, ImportMessages& messages)
{
    m_messages = &messages;
    // -1 marks a header not yet written; WriteAt refuses negative positions, so a rewrite before
    // the first write fails instead of landing somewhere in the file.
    m_fileHeaderPosition = -1;
    m_imageHeaderPosition = -1;
    m_scanHeaderPosition = -1;
    m_ranges.Clear();
    m_writeError = 0;
    m_tmpPath = tmpPath;
    if (!OpenTmpFile(tmpPath))
    {
        SetWriteError("Cannot open tmp files to write");
        m_messages = nullptr;
        return false;
    }
    bool done = false;
    try
    {
        done = Parse(inputPath, parameters);
        // What is still gathered must reach the file for the parse to count.
        if (done && !Flush())
        {
            SetWriteError("Error while writing data in tmp file");
            done = false;
        }
    }
    catch (const std::bad_alloc&)
    {
        SetImportError(OutOfMemory(inputPath));
        done = false;
    }
    catch (const QMemoryException&)
    {
        SetImportError(OutOfMemory(inputPath));
        done = false;
    }
    catch (...)
    {
        CloseTmpFile();
        m_messages = nullptr;
        throw;
    }
    CloseTmpFile();
    m_messages = nullptr;
    return done;
}

bool DataParser::AskBeforeParse(const NFilePath& inputPath, ImportQuestions& questions,
                                ImportMessages& messages)
{
    m_messages = &messages;
    bool answered = false;
    try
    {
        answered = Ask(inputPath, questions);
    }
    catch (...)
    {
        m_messages = nullptr;
        throw;
    }
    m_messages = nullptr;
    return answered;
}

bool DataParser::Ask(const NFilePath&, ImportQuestions&)
{
    return true;
}

bool DataParser::Parse(const NFilePath&, const ParsedTmpFileManager::Parameters&)
{
    SetImportError(NStr("No parser implemented"));
    return false;
}

// With a memory store no file is opened here, so a path that cannot be written shows up as an
// error only when Spill runs.
bool DataParser::OpenTmpFile(const NFilePath& tmpPath)
{
    m_pointRuns.clear();
    m_pending = 0;
    m_flushed = 0;
    if (m_memory != nullptr)
    {
        // The file is written only once memory is full.
        m_memory->Clear();
        m_tmpPath = tmpPath;
        m_inMemory = true;
        m_buffer.assign(kBufferSize, 0);
        return true;
    }
    auto file = std::make_unique<NFile>(tmpPath);
    try
    {
        if (!file->OpenWrite(false))
            return NoteWriteError();
    }
    catch (const NException&)
    {
        return NoteWriteError();
    }
    m_file = std::move(file);
    m_buffer.assign(kBufferSize, 0);
    m_pending = 0;
    m_flushed = 0;
    return true;
}

void DataParser::CloseTmpFile()
{
    // m_memory is not cleared: a parse that fitted in it never opened a file, so its bytes exist
    // only there.
    m_inMemory = false;
    m_pointRuns.clear();
    if (m_file != nullptr)
    {
        try
        {
            m_file->Close();
        }
        catch (const NException&)
        {
        }
    }
    m_file.reset();
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_pending = 0;
}

// Moves the gathered bytes to memory or, failing that, to the file. m_pending is reset only on
// success, and m_flushed grows by the same amount, so their sum, the logical end of the output,
// does not change.
bool DataParser::Flush()
{
    if (m_pending == 0)
        return true;
    if (m_inMemory && m_memory->Append({m_buffer.data(), m_pending}, m_pointRuns))
    {
        m_flushed += std::int64_t(m_pending);
        m_pending = 0;
        m_pointRuns.clear();
        return true;
    }
    // Memory did not take the bytes, so what it holds goes to the file first and the buffer is
    // then written behind it, which keeps the order of the output.
    if (m_inMemory && !Spill())
        return false;
    if (m_file == nullptr)
        return false;
    try
    {
        if (!m_file->Write(m_buffer.data(), int(m_pending)))
            return NoteWriteError();
    }
    catch (const NException&)
    {
        return NoteWriteError();
    }
    m_flushed += std::int64_t(m_pending);
    m_pending = 0;
    return true;
}

// Switches from memory to the file for the rest of the parse. m_flushed stays as it is, so
// positions recorded earlier go on to count as offsets in the file.
bool DataParser::Spill()
{
    m_inMemory = false;
    m_pointRuns.clear();
    auto file = std::make_unique<NFile>(m_tmpPath);
    try
    {
        if (!file->OpenWrite(false) || !m_memory->WriteTo(*file))
            return NoteWriteError();
    }
    catch (const NException&)
    {
        return NoteWriteError();
    }
    m_memory->Clear();
    m_file = std::move(file);
    return true;
}

// Notes which stretches of the buffer are points, for the memory store. Call it after m_pending
// has grown. With 16-byte points, a run at offset 24 of length 32 ends at 56; one more point makes
// m_pending 72, and 72 - 16 = 56, so the run grows to 48. A header in between breaks the match and
// starts a new run.
void DataParser::AddPointRun(std::size_t count)
{
    if (!m_inMemory || count == 0)
        return;
    const std::size_t length = count * kPointSize;
    if (!m_pointRuns.empty() &&
        m_pointRuns.back().offset + m_pointRuns.back().length == m_pending - length)
        m_pointRuns.back().length += length;
    else
        m_pointRuns.push_back({m_pending - length, length});
}

// Copies one record into the buffer, flushing first when it would not fit, so a record is not
// split between two flushes. length must not exceed kBufferSize, since after a flush the copy is
// made without another test.
bool DataParser::Append(const std::uint8_t* bytes, std::size_t length)
{
    if (m_file == nullptr && !m_inMemory)
        return false;
    if (m_pending + length > kBufferSize && !Flush())
        return false;
    std::memcpy(m_buffer.data() + m_pending, bytes, length);
    m_pending += length;
    return true;
}

// Overwrites bytes already appended, wherever they are now. The range must lie within the output
// so far, as a rewrite cannot lengthen it.
bool DataParser::WriteAt(std::int64_t position, const std::uint8_t* bytes, std::size_t length)
{
    if ((m_file == nullptr && !m_inMemory) || position < 0 ||
        position + std::int64_t(length) > m_flushed + std::int64_t(m_pending))
        return false;
    if (position >= m_flushed)
    {
        std::memcpy(m_buffer.data() + (position - m_flushed), bytes, length);
        return true;
    }
    if (m_inMemory)
        return m_memory->WriteAt(position, {bytes, length});
    // The record is partly or wholly in the file already.
    if (!Flush())
        return false;
    try
    {
        // After the write the file goes back to m_flushed, because the next Flush writes at the
        // current place and would otherwise overwrite records behind the header.
        return (m_file->Seek(0, position) && m_file->Write(bytes, int(length)) &&
                m_file->Seek(0, m_flushed)) ||
               NoteWriteError();
    }
    catch (const NException&)
    {
        return NoteWriteError();
    }
}

bool DataParser::NoteWriteError()
{
    // The first error number is kept, so later failures that follow from it do not hide the cause.
    if (m_writeError == 0)
        m_writeError = errno;
    return false;
}

void DataParser::SetWriteError(const char* text)
{
    if (m_writeError == 0)
    {
        SetImportError(NStr(text));
        return;
    }
    SetImportError(NString(NStr(text), NStr(" "), m_tmpPath.GetString(), NStr(": "),
                           SystemReason(m_writeError)));
}

bool DataParser::WriteRecord(bool rewrite, std::int64_t& position, const std::uint8_t* bytes,
                             std::size_t length, const char* failure)
{
    bool done = false;
    if (!rewrite)
    {
        // Taken before Append, whose flush moves bytes but keeps this sum: 1000 flushed and 200
        // pending give 1200 either way. position is changed only when the append succeeds.
        const std::int64_t end = m_flushed + std::int64_t(m_pending);
        done = Append(bytes, length);
        if (done)
            position = end;
    }
    else
        done = WriteAt(position, bytes, length);
    if (!done)
        SetWriteError(failure);
    return done;
}

void DataParser::SetFileHeader(const NBaseString& name, int imageCount)
{
    const int length = name.GetLength();
    const int start = length > kNameSize ? length - kNameSize : 0;
    m_fileHeader.name.assign(name.GetText() + start, std::size_t(length - start));
    m_fileHeader.imageCount = imageCount;
    m_fileHeader.one = 1;
}

void DataParser::SetImageHeader(int imageNumber, double minMass, double maxMass, int scanCount,
                                double minIntensity, double maxIntensity)
{
    m_imageHeader = ImageHeader{imageNumber, minMass, maxMass, scanCount, minIntensity,
                                maxIntensity};
}

void DataParser::SetScanHeader(int scanNumber, double retentionTime, int pointCount)
{
    m_scanHeader = ScanHeader{scanNumber, retentionTime, pointCount};
}

void DataParser::SetPoint(double mass, double intensity)
{
    m_point.mass = mass;
    m_point.intensity = intensity < 0 ? 0 : intensity;
}

// Two separate tests, not an else: from the starting bounds DBL_MAX and -DBL_MAX the first mass,
// say 500, has to set both.
void DataParser::UpdateMassBounds(double mass)
{
    if (mass < m_imageHeader.minMass)
        m_imageHeader.minMass = mass;
    if (mass > m_imageHeader.maxMass)
        m_imageHeader.maxMass = mass;
}

void DataParser::UpdateIntensityBounds(double intensity)
{
    if (intensity < m_imageHeader.minIntensity)
        m_imageHeader.minIntensity = intensity;
    if (intensity > m_imageHeader.maxIntensity)
        m_imageHeader.maxIntensity = intensity;
}

bool DataParser::WriteFileHeader(bool rewrite)
{
    std::uint8_t bytes[kFileHeaderSize] = {};
    std::memcpy(bytes, m_fileHeader.name.data(), m_fileHeader.name.size());
    PutI32(bytes + 260, m_fileHeader.imageCount);
    PutI32(bytes + 264, m_fileHeader.one);
    return WriteRecord(rewrite, m_fileHeaderPosition, bytes, sizeof bytes,
                       "Error while writing MS file header in tmp file");
}

bool DataParser::WriteImageHeader(bool rewrite)
{
    // The first write keeps the extreme starting bounds. Replacing them by 0 then would stop a
    // later minimum above 0 from being recorded.
    if (rewrite)
    {
        // A bound no point widened is written as 0.
        if (m_imageHeader.minMass == DBL_MAX)
            m_imageHeader.minMass = 0;
        if (m_imageHeader.maxMass == -DBL_MAX)
            m_imageHeader.maxMass = 0;
        if (m_imageHeader.minIntensity == DBL_MAX)
            m_imageHeader.minIntensity = 0;
        if (m_imageHeader.maxIntensity == -DBL_MAX)
            m_imageHeader.maxIntensity = 0;
    }
    // Zeroed first because the fields leave gaps, such as bytes 4 to 7 between the number and
    // minMass at 8; the gaps are written as zeros.
    std::uint8_t bytes[kImageHeaderSize] = {};
    PutI32(bytes, m_imageHeader.number);
    PutF64(bytes + 8, m_imageHeader.minMass);
    PutF64(bytes + 16, m_imageHeader.maxMass);
    PutI32(bytes + 24, m_imageHeader.scanCount);
    PutF64(bytes + 32, m_imageHeader.minIntensity);
    PutF64(bytes + 40, m_imageHeader.maxIntensity);
    return WriteRecord(rewrite, m_imageHeaderPosition, bytes, sizeof bytes,
                       "Error while writing MS image header in tmp file");
}

bool DataParser::WriteScanHeader(bool rewrite)
{
    std::uint8_t bytes[kScanHeaderSize] = {};
    PutI32(bytes, m_scanHeader.number);
    PutF64(bytes + 8, m_scanHeader.retentionTime);
    PutI32(bytes + 16, m_scanHeader.pointCount);
    return WriteRecord(rewrite, m_scanHeaderPosition, bytes, sizeof bytes,
                       "Error while writing MS header in tmp file");
}

bool DataParser::WritePoints()
{
    std::uint8_t bytes[kPointSize];
    PutF64(bytes, m_point.mass);
    PutF64(bytes + 8, m_point.intensity);
    if (Append(bytes, sizeof bytes))
    {
        AddPointRun(1);
        return true;
    }
    SetWriteError("Error while writing data in tmp file");
    return false;
}

// Stores one point of the current scan. Points that are not finite or lie outside the mass window
// are skipped and still give true; false means that writing failed. A negative intensity is stored
// as 0, and the bounds see that 0.
bool DataParser::StorePoint(double mass, double intensity,
                            const ParsedTmpFileManager::Parameters& parameters)
{
    if (!std::isfinite(mass) || !std::isfinite(intensity))
        return true;
    SetPoint(mass, intensity);
    if (!parameters.AcceptsMass(mass))
        return true;
    UpdateMassBounds(m_point.mass);
    UpdateIntensityBounds(m_point.intensity);
    // Straight into the buffer while it has room: this runs for every point of a file.
    if ((m_file != nullptr || m_inMemory) && m_pending + kPointSize <= kBufferSize) [[likely]]
    {
        std::uint8_t* bytes = m_buffer.data() + m_pending;
        PutF64(bytes, m_point.mass);
        PutF64(bytes + 8, m_point.intensity);
        m_pending += kPointSize;
        AddPointRun(1);
    }
    else if (!WritePoints())
        return false;
    ++m_scanHeader.pointCount;
    return true;
}

// Does what StorePoint does for count pairs of mass and intensity, but without a room test per
// point. Room is made for all of them beforehand, although some may be skipped.
bool DataParser::StorePoints(const double* pairs, int count,
                             const ParsedTmpFileManager::Parameters& parameters)
{
    if (count <= 0)
        return true;
    if ((m_file == nullptr && !m_inMemory) ||
        (m_pending + std::size_t(count) * kPointSize > kBufferSize && !Flush()))
    {
        SetWriteError("Error while writing data in tmp file");
        return false;
    }
    if (std::size_t(count) * kPointSize > kBufferSize)
    {
        // More than the buffer holds: point by point.
        for (int i = 0; i < count; ++i)
            if (!StorePoint(pairs[2 * i], pairs[2 * i + 1], parameters))
                return false;
        return true;
    }
    // The bounds in locals, the points straight into the buffer, which has room for all.
    double minMass = m_imageHeader.minMass;
    double maxMass = m_imageHeader.maxMass;
    double minIntensity = m_imageHeader.minIntensity;
    double maxIntensity = m_imageHeader.maxIntensity;
    std::uint8_t* out = m_buffer.data() + m_pending;
    std::uint8_t* const start = out;
    for (int i = 0; i < count; ++i)
    {
        const double mass = pairs[2 * i];
        double intensity = pairs[2 * i + 1];
        if (!std::isfinite(mass) || !std::isfinite(intensity))
            continue;
        intensity = intensity < 0 ? 0 : intensity;
        if (parameters.m_massWindow && !parameters.AcceptsMass(mass))
            continue;
        minMass = mass < minMass ? mass : minMass;
        maxMass = mass > maxMass ? mass : maxMass;
        minIntensity = intensity < minIntensity ? intensity : minIntensity;
        maxIntensity = intensity > maxIntensity ? intensity : maxIntensity;
        PutF64(out, mass);
        PutF64(out + 8, intensity);
        out += kPointSize;
    }
    m_imageHeader.minMass = minMass;
    m_imageHeader.maxMass = maxMass;
    m_imageHeader.minIntensity = minIntensity;
    m_imageHeader.maxIntensity = maxIntensity;
    // Skipped points do not move out, so the distance counts just the stored ones; 10 pairs with 3
    // skipped add 7 to the scan.
    const auto stored = std::size_t(out - start);
    m_pending += stored;
    AddPointRun(stored / kPointSize);
    m_scanHeader.pointCount += std::int32_t(stored / kPointSize);
    return true;
}

bool DataParser::BeginSingleImage(const NFilePath& inputPath)
{
    SetFileHeader(inputPath.GetString(), 1);
    if (!WriteFileHeader(false))
        return false;
    // The minima start at the largest double and the maxima at the lowest, so that the first
    // stored point replaces both. The scan count of 0 is provisional as well.
    SetImageHeader(0, DBL_MAX, -DBL_MAX, 0, DBL_MAX, -DBL_MAX);
    return WriteImageHeader(false);
}

// Runs read over an output of one image. The image header is not rewritten here, so final bounds
// and scan count reach the file only through a WriteImageHeader(true) made elsewhere, after the
// points.
bool DataParser::ParseSingleImage(const NFilePath& inputPath,
                                  const std::function<void(ParseWarning&)>& read)
{
    if (!BeginSingleImage(inputPath))
        return false;
    ParseWarning warning;
    try
    {
        read(warning);
    }
    catch (const Error& error)
    {
        // An Error raised under this name ends the reading early as a normal stop; what was stored
        // so far counts as the result.
        if (!error.RaisedBy("EndTestTimeOrScanRange"))
        {
            SetImportError(NStr(error.Format().c_str()));
            return false;
        }
    }
    if (HasImportError())
        return false;
    if (!warning.IsEmpty())
        SetImportWarning(NStr(warning.GetText().c_str()));
    return true;
}

// Turns a false return into an Error, which lets code deep inside read stop the whole parse;
// ParseSingleImage catches it and reports its text.
void DataParser::CheckWritten(bool written) const
{
    if (!written)
        throw Error("DataParser::CheckWritten", "Error while writing the tmp file");
}

bool DataParser::ReportProgress(double fraction)
{
    if (m_progress == nullptr)
        return true;
    return m_progress->ReportProgress(m_ranges.ToWhole(fraction));
}

void DataParser::ReportElementProgress(int seen, int announced)
{
    // The announced count may be wrong or missing: 12 seen of 10 gives 1.0, and 0 announced gives
    // 0.0 instead of a division by zero.
    const double fraction = announced > 0 ? std::min(1.0, double(seen) / announced) : 0.0;
    if (!ReportProgress(fraction))
        throw Error("ScanIsStored", "Interrupt by user");
}

void DataParser::PushProgressRange(double from, double to)
{
    if (m_progress != nullptr)
        m_ranges.Push(from, to);
}

void DataParser::PopProgressRange()
{
    m_ranges.Pop();
}

void DataParser::AddPrecursor(int scanNumber, int msmsScanNumber, double retentionTime,
                              double precursorMass, const NBaseString& label)
{
    m_precursors.push_back(Precursor{scanNumber, msmsScanNumber, retentionTime, precursorMass,
                                     NString(label)});
}

void DataParser::SetImportError(const NBaseString& text)
{
    if (m_messages != nullptr)
        m_messages->SetImportError(text);
}

void DataParser::SetImportWarning(const NBaseString& text)
{
    if (m_messages != nullptr)
        m_messages->SetImportWarning(text);
}

bool DataParser::HasImportError() const
{
    return m_messages != nullptr && !m_messages->GetImportError().IsEmpty();
}
