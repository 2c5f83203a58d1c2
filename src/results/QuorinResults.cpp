#include "results/QuorinResults.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/CategoryLabel.h"
#include "annotation/LabelLink.h"
#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/QuestionKey.h"
#include "base/SystemHelpers.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "msrun/MSImageAxes.h"
#include "prefs/CategoryData.h"
#include "prefs/SharedCategoryData.h"
#include "ui/ApplicationQuestion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int kHeaderLines = 9;

std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

NString Ns(const std::string& s)
{
    return NString(NStr(s.c_str(), int(s.size())));
}

struct FileCloser
{
    void operator()(FILE* file) const { (void)std::fclose(file); }
};

/// The bytes of file (up to a read error) into buffer; size: how many.
void ReadWhole(FILE* file, std::unique_ptr<char[]>& buffer, std::size_t& size)
{
    std::size_t capacity = std::size_t(1) << 16;
    struct stat info = {};
    // One more byte than the file holds, so that the first read meets its end.
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        capacity = std::size_t(info.st_size) + 1;
    buffer.reset(new char[capacity]);
    size = 0;
    for (;;)
    {
        if (size == capacity)
        {
            std::unique_ptr<char[]> larger(new char[capacity * 2]);
            std::memcpy(larger.get(), buffer.get(), size);
            buffer = std::move(larger);
            capacity *= 2;
        }
        const std::size_t read = std::fread(buffer.get() + size, 1, capacity - size, file);
        if (read == 0)
            return;
        size += read;
    }
}

/// The lines of a text, however long, without their line feed; a last line needs none.
class LineReader
{
public:
    explicit LineReader(std::string_view text) : m_text(text) {}

    bool Next(std::string_view& line)
    {
        if (m_at >= m_text.size())
            return false;
        const char* start = m_text.data() + m_at;
        const std::size_t left = m_text.size() - m_at;
        const auto* end = static_cast<const char*>(std::memchr(start, '\n', left));
        const std::size_t length = end != nullptr ? std::size_t(end - start) : left;
        line = std::string_view(start, length);
        m_at += length + 1;
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

bool IsSeparator(char c)
{
    // Most bytes are above the three separators.
    return static_cast<unsigned char>(c) <= '\r' && (c == '\t' || c == '\r' || c == '\n');
}

/// The first byte from i on that is at most '\r' (every separator is), else the end; eight bytes
/// at a time.
std::size_t NextControl(std::string_view line, std::size_t i)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    for (; i + 8 <= line.size(); i += 8)
    {
        std::uint64_t word = 0;
        std::memcpy(&word, line.data() + i, 8);
        // The lowest byte flagged is the first below 0x0E (higher flags may be borrows).
        const std::uint64_t low = (word - 0x0E * kOnes) & ~word & (0x80 * kOnes);
        if (low != 0)
            return i + std::size_t(std::countr_zero(low) / 8);
    }
    while (i < line.size() && static_cast<unsigned char>(line[i]) > '\r')
        ++i;
    return i;
}

/// The first at most most fields of a line (runs of tabs, carriage returns and line feeds
/// separate them) into fields; answers how many.
std::size_t SplitFields(std::string_view line, std::vector<std::string_view>& fields,
                        std::size_t most)
{
    fields.clear();
    std::size_t i = 0;
    while (i < line.size() && fields.size() < most)
    {
        while (i < line.size() && IsSeparator(line[i]))
            ++i;
        const std::size_t start = i;
        for (i = NextControl(line, i); i < line.size() && !IsSeparator(line[i]);
             i = NextControl(line, i + 1))
        {
        }
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields.size();
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// A decimal number without exponent ("-"? digits ("." digits?)?) whose digits fit in 53 bits
/// and whose fraction has at most 22 of them: the quotient of two exact doubles, rounded once,
/// as strtod rounds it. False for anything else, which the callers read the slower way.
bool ReadShortDecimal(std::string_view text, double& value, std::size_t& end)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    std::uint64_t digits = 0;
    int count = 0;
    int fraction = 0;
    const std::size_t first = i;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++count)
        digits = digits * 10 + std::uint64_t(text[i] - '0');
    if (i == first || count > 19)
        return false;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++count, ++fraction)
            digits = digits * 10 + std::uint64_t(text[i] - '0');
    // Exponents and hexadecimal forms go the long way.
    if (count > 19 || fraction > 22 || digits > (std::uint64_t(1) << 53) ||
        (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'x' || text[i] == 'X')))
        return false;
    const double read = double(digits) / kPowers[fraction];
    value = negative ? -read : read;
    end = i;
    return true;
}

/// A real number at the start of text (leading blanks allowed, the rest ignored), as the C
/// library's "%lf" reads it; infinities and NaN are refused. end: the first character after it.
bool ReadNumber(std::string_view text, double& value, std::size_t& end)
{
    if (ReadShortDecimal(text, value, end))
        return true;
    const char* begin = text.data();
    // A plain decimal number reads the same without the C library's slower path; blanks, signs
    // other than "-", hexadecimal forms and out-of-range values take that path.
    const std::size_t digit = !text.empty() && text[0] == '-' ? 1 : 0;
    if (digit < text.size() && text[digit] >= '0' && text[digit] <= '9')
    {
        double read = 0;
        const auto [stop, error] = std::from_chars(begin, begin + text.size(), read);
        if (error == std::errc() && std::isfinite(read) &&
            (stop == begin + text.size() || (*stop != 'x' && *stop != 'X')))
        {
            value = read;
            end = std::size_t(stop - begin);
            return true;
        }
    }
    // The C library's reading stops at the first NUL, as it does at the field's end.
    const std::string terminated(text);
    char* stop = nullptr;
    const double read = std::strtod(terminated.c_str(), &stop);
    if (stop == terminated.c_str() || !std::isfinite(read))
        return false;
    value = read;
    end = std::size_t(stop - terminated.c_str());
    return true;
}

bool ReadNumber(std::string_view text, double& value)
{
    std::size_t end = 0;
    return ReadNumber(text, value, end);
}

/// "PT", a number and a unit letter (M minutes, H hours, anything else seconds), or a number of
/// seconds.
bool ReadTime(std::string_view text, double& seconds)
{
    if (!text.starts_with("PT"))
        return ReadNumber(text, seconds);
    const std::string_view rest = text.substr(2);
    std::size_t end = 0;
    double value = 0;
    if (!ReadNumber(rest, value, end))
        return false;
    const char unit = end < rest.size() ? rest[end] : '\0';
    if (unit == 'M')
        value *= 60;
    else if (unit == 'H')
        value *= 3600;
    seconds = value;
    return true;
}

enum Column : int
{
    kCompoundKey,
    kPeptideKey,
    kMz,
    kTime,
    kZScore,
    kStatus,
    kColumnCount
};

constexpr std::array<const char*, kColumnCount> kColumnNames = {
    "Compound_key", "pmRefKey", "precursor.moz", "precursor.acquTime", "zscore", "status"};

constexpr std::array<const char*, 6> kStatusTexts = {
    "dbValid",          "dbConflictMultiWinner", "dbBetterMatch_Rejected",
    "dbConflictWinner", "dbConflictRejected",    "dbScoreRejected"};

/// The code from which a status makes the label " R".
constexpr int kFirstRejected = 4;

/// One position of the annotations being made: the winning row and its status.
struct AnnotData
{
    int x;
    int y;
    int row;
    int status;
    int count;
};

long long PixelKey(int x, int y)
{
    return (static_cast<long long>(x) << 32) ^ static_cast<unsigned int>(y);
}

/// Pixel -> index into a list, open addressing over a power-of-two table: one allocation for
/// every pixel of an import.
class PixelIndex
{
public:
    static constexpr int kNone = -1;

    explicit PixelIndex(std::size_t expected)
    {
        std::size_t size = 16;
        while (size < expected * 2)
            size *= 2;
        m_slots.assign(size, Slot{0, kNone});
        m_shift = 64 - std::countr_zero(size);
    }

    /// The index stored for key, or value stored as a new entry (added true).
    int& FindOrAdd(long long key, int value, bool& added)
    {
        std::size_t at = Home(key);
        while (m_slots[at].index != kNone)
        {
            if (m_slots[at].key == key)
            {
                added = false;
                return m_slots[at].index;
            }
            at = (at + 1) & (m_slots.size() - 1);
        }
        m_slots[at] = Slot{key, value};
        added = true;
        return m_slots[at].index;
    }

    /// Starts loading the slot where the search for key begins.
    void Prefetch(long long key) const { __builtin_prefetch(&m_slots[Home(key)]); }

    /// The index stored for key; kNone when absent.
    [[nodiscard]] int Find(long long key) const
    {
        for (std::size_t at = Home(key); m_slots[at].index != kNone;
             at = (at + 1) & (m_slots.size() - 1))
            if (m_slots[at].key == key)
                return m_slots[at].index;
        return kNone;
    }

private:
    struct Slot
    {
        long long key;
        int index;
    };

    [[nodiscard]] std::size_t Home(long long key) const
    {
        return std::size_t((static_cast<unsigned long long>(key) * 0x9E3779B97F4A7C15ull) >>
                           m_shift);
    }

    std::vector<Slot> m_slots;
    int m_shift = 60;
};

/// A label's text into out, reusing its storage: the pieces of MakeQuorinLabelText.
void AppendLabelText(int status, int count, std::string_view job, std::string_view compound,
                     std::string_view peptide, std::string& out)
{
    out.assign(status < kFirstRejected ? " V" : " R");
    if (count > 1)
    {
        out += " [";
        out += std::to_string(count);
        out += ']';
    }
    out += "\ntext:\n";
    out += job;
    out += '\n';
    out += compound;
    out += '\n';
    out += peptide;
    out += "\n\n";
}

/// The word starting at or after at (blanks are spaces and tabs); at moves past it.
std::string NextWord(const std::string& text, std::size_t& at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    const std::size_t start = at;
    while (at < text.size() && text[at] != ' ' && text[at] != '\t')
        ++at;
    return text.substr(start, at - start);
}

std::string EscapeValue(const std::string& value)
{
    NString escaped;
    EscapeQuorinQuery(Ns(value), escaped);
    return Std(escaped);
}
} // namespace

namespace Quorin
{
void Results::ClearRows()
{
    m_rows.SetCount(0);
    m_storage.clear();
}

void Results::ListRows()
{
    m_rows.SetCount(0);
    if (m_rows.Reserve(int(m_storage.size())))
        for (Data& row : m_storage)
            (void)m_rows.Add(&row);
}

void Results::ShowError(const std::string& text) const
{
    ShowMessage(nullptr, NMessageKind::Error, m_title, Ns(text), NString::Empty(), -1);
}
} // namespace Quorin

namespace
{
/// The code of a status text; -1 for none.
int StatusOf(std::string_view text)
{
    for (std::size_t i = 0; i < kStatusTexts.size(); ++i)
        if (text == kStatusTexts[i])
            return int(i);
    return -1;
}
} // namespace

bool ParseQuorinStatus(Quorin::Results& reader, const char* text)
{
    const int status = StatusOf(text);
    if (status < 0)
        return false;
    reader.m_status = status;
    return true;
}

bool ReadQuorinResults(Quorin::Results& reader, const NFilePath& path)
{
    int error = 0;
    const int descriptor = OpenExistingFile(path, O_RDONLY, error);
    const std::unique_ptr<FILE, FileCloser> file(descriptor >= 0 ? fdopen(descriptor, "r")
                                                                 : nullptr);
    if (file == nullptr)
    {
        if (descriptor >= 0)
            (void)close(descriptor);
        return false;
    }
    // The rows point into the table read before.
    reader.ClearRows();
    std::size_t size = 0;
    ReadWhole(file.get(), reader.m_table, size);
    const std::string_view table(reader.m_table.get(), size);
    LineReader lines(table);
    std::string_view line;
    std::string columnLine;
    int lineNumber = 0;
    for (int i = 0; i < kHeaderLines && lines.Next(line); ++i)
    {
        ++lineNumber;
        columnLine.assign(line);
        if (!line.empty() && line.front() == '#')
            break;
        std::size_t at = 0;
        const std::string text(line);
        if (NextWord(text, at) != "job")
            continue;
        int job = 0;
        if (std::sscanf(text.c_str() + at, "%d", &job) == 1)
            reader.m_job = job;
    }
    if (reader.m_job == -1)
    {
        reader.ShowError("The 'job' was not found.");
        return false;
    }

    std::array<int, kColumnCount> columns;
    columns.fill(-1);
    std::vector<std::string_view> fields;
    (void)SplitFields(
        columnLine.empty() ? std::string_view() : std::string_view(columnLine).substr(1), fields,
        std::size_t(-1));
    for (std::size_t f = 0; f < fields.size(); ++f)
        for (int c = 0; c < kColumnCount; ++c)
            if (fields[f] == kColumnNames[std::size_t(c)])
                columns[std::size_t(c)] = int(f);
    int last = 0;
    for (int c = 0; c < kColumnCount; ++c)
    {
        if (columns[std::size_t(c)] < 0)
        {
            reader.ShowError(std::string("The column '") + kColumnNames[std::size_t(c)] +
                             "' was not found.");
            return false;
        }
        last = std::max(last, columns[std::size_t(c)]);
    }
    std::vector<int> columnOfField(std::size_t(last) + 1, -1);
    for (int c = 0; c < kColumnCount; ++c)
        columnOfField[std::size_t(columns[std::size_t(c)])] = c;

    std::size_t lineCount = 1;
    for (const char* at = table.data(), *end = at + table.size();
         (at = static_cast<const char*>(std::memchr(at, '\n', std::size_t(end - at)))) != nullptr;
         ++at)
        ++lineCount;
    reader.m_storage.reserve(lineCount);
    while (lines.Next(line))
    {
        ++lineNumber;
        // Fields after the last column are not looked at.
        if (SplitFields(line, fields, std::size_t(last) + 1) == 0)
            continue;
        bool accepted = fields.size() > std::size_t(last);
        for (int f = 0; accepted && f <= last; ++f)
        {
            const std::string_view field = fields[std::size_t(f)];
            switch (columnOfField[std::size_t(f)])
            {
            case kCompoundKey:
                accepted = field.size() <= std::size_t(Quorin::Results::kMaxKeyLength);
                reader.m_compoundKey = field;
                break;
            case kPeptideKey:
                accepted = field.size() <= std::size_t(Quorin::Results::kMaxKeyLength);
                reader.m_peptideKey = field;
                break;
            case kMz:
                accepted = ReadNumber(field, reader.m_mz);
                break;
            case kTime:
                accepted = ReadTime(field, reader.m_time);
                break;
            case kZScore:
                accepted = ReadNumber(field, reader.m_zscore);
                break;
            case kStatus:
            {
                // As the C library compares it: up to a NUL.
                const int status = StatusOf(field.substr(0, field.find('\0')));
                accepted = status >= 0;
                if (accepted)
                    reader.m_status = status;
                break;
            }
            default:
                break;
            }
        }
        if (!accepted)
        {
            reader.ListRows();
            reader.ShowError("The row " + std::to_string(lineNumber) + " could not be parsed.");
            return false;
        }
        reader.m_storage.push_back(
            {reader.m_mz, reader.m_time, reader.m_compoundKey, reader.m_peptideKey, reader.m_status});
    }
    reader.ListRows();
    return true;
}

bool CreateQuorinAnnotations(Quorin::Results& reader, Gel& gel)
{
    const NDynamicArray<Quorin::Data*>& rows = reader.m_rows;
    const std::string count = std::to_string(rows.GetCount()) +
                              " annotations will be created from the quorin job " +
                              std::to_string(reader.m_job) + ".";
    if (!AskApplicationQuestion(reader.m_title, NStr("Create Annotations?"), Ns(count), false,
                                NStr("Yes"), NStr("No")))
        return false;
    AnnotationManager* manager = gel.GetAnnotationManager();
    if (manager == nullptr)
        return false;
    const NStr category(Quorin::kCategoryName);
    if (SharedCategoryData::Find(category) == nullptr)
        (void)manager->FindOrCreateCategory(category);

    const MSImageAxes* axes = gel.GetAxes();
    if (axes != nullptr && axes->GetYUnit() == kAxisMinutes)
        for (int i = 0; i < rows.GetCount(); ++i)
            rows[i]->time /= 60;

    // Rows from the last: the highest status wins a pixel, among equals the row nearest the end.
    std::vector<AnnotData> positions;
    positions.reserve(std::size_t(rows.GetCount()));
    PixelIndex positionAt(std::size_t(rows.GetCount()));
    // The pixels first, so that the search of each can be started a few rows ahead: the tables
    // of large imports are far bigger than the caches.
    constexpr int kAhead = 8;
    std::vector<QPoint> pixels(std::size_t(rows.GetCount()));
    for (int i = 0; i < rows.GetCount(); ++i)
    {
        const double values[2] = {rows[i]->mz, rows[i]->time};
        pixels[std::size_t(i)] = gel.ValueToPixel(values);
    }
    int outside = 0;
    for (int i = rows.GetCount() - 1; i >= 0; --i)
    {
        if (i >= kAhead)
        {
            const QPoint ahead = pixels[std::size_t(i - kAhead)];
            if (ahead.x != kNoPixel && ahead.y != kNoPixel)
                positionAt.Prefetch(PixelKey(ahead.x, ahead.y));
        }
        const Quorin::Data& row = *rows[i];
        const QPoint pixel = pixels[std::size_t(i)];
        if (pixel.x == kNoPixel || pixel.y == kNoPixel)
        {
            ++outside;
            continue;
        }
        bool added = false;
        const int at = positionAt.FindOrAdd(PixelKey(pixel.x, pixel.y), int(positions.size()),
                                            added);
        if (added)
        {
            positions.push_back({pixel.x, pixel.y, i, row.status, 1});
            continue;
        }
        AnnotData& position = positions[std::size_t(at)];
        ++position.count;
        if (row.status > position.status)
        {
            position.status = row.status;
            position.row = i;
        }
    }

    // The one-pixel annotations by pixel, the last of a pixel as the container's search finds it.
    AnnotationContainer& container = manager->GetContainer();
    std::vector<Annotation*> existing;
    PixelIndex existingAt(std::size_t(container.GetCount()));
    for (int i = 0; i < container.GetCount(); ++i)
    {
        const QRect rect = container[i]->GetRect();
        if (rect.left != rect.right || rect.top != rect.bottom)
            continue;
        bool added = false;
        int& at = existingAt.FindOrAdd(PixelKey(rect.left, rect.top), int(existing.size()), added);
        if (added)
            existing.push_back(container[i]);
        else
            existing[std::size_t(at)] = container[i];
    }
    // Every position gets its label (or keeps one) in the category, which exists after and
    // lives on: each step leaves a value in it.
    AnnotationCategory* target = nullptr;
    if (!positions.empty())
    {
        target = &manager->FindOrCreateCategory(category);
        container.Reserve(int(positions.size()));
        target->ReserveValues(int(positions.size()));
    }
    // One change notice for the whole creation, also when it is cancelled.
    const AnnotationManager::TouchBatch touches(*manager);
    static const QuestionKey keepKey(NStr("Keep existing label"));
    const std::string job = std::to_string(reader.m_job);
    // The label texts are made a few positions ahead, so that the value search of each can be
    // started early: the category's index of a large import is far bigger than the caches.
    constexpr std::size_t kTextsAhead = 8;
    // One slot more than the distance, so that a text is not overwritten while it is used.
    std::array<std::string, kTextsAhead + 1> texts;
    const auto makeText = [&](std::size_t n) {
        const AnnotData& position = positions[positions.size() - 1 - n];
        const Quorin::Data& row = *rows[position.row];
        std::string& text = texts[n % texts.size()];
        AppendLabelText(position.status, position.count, job, row.compoundKey, row.peptideKey,
                        text);
        target->PrefetchValue(text);
    };
    for (std::size_t n = 0; n < kTextsAhead && n < positions.size(); ++n)
        makeText(n);
    for (std::size_t n = 0; n < positions.size(); ++n)
    {
        const AnnotData& position = positions[positions.size() - 1 - n];
        const std::string& text = texts[n % texts.size()];
        if (n + kTextsAhead < positions.size())
            makeText(n + kTextsAhead);
        const NStr labelText(text.c_str(), int(text.size()));
        const int at = existing.empty() ? PixelIndex::kNone
                                        : existingAt.Find(PixelKey(position.x, position.y));
        if (at == PixelIndex::kNone)
        {
            // A new annotation has no label to find: its label is added straight away, as
            // SetLabel would add it.
            Annotation* annotation = Annotation::CreateAt(
                *manager, QRect(position.x, position.y, position.x, position.y), nullptr);
            if (CategoryLabel* value = target->FindOrCreateValue(labelText))
                (void)annotation->AddLabel(*target, *value);
            continue;
        }
        Annotation* annotation = existing[std::size_t(at)];
        if (const AnnotationLabel* label = annotation->FindLabel(category))
        {
            const NString& old = label->GetValue().GetText();
            const std::string detail = "The annotation already has a label from the category: " +
                                       std::string(Quorin::kCategoryName) + " (" +
                                       Std(old).substr(0, 100) + ").";
            if (AskApplicationQuestionRememberedWithDefault(
                    keepKey, reader.m_title, NStr("Do you want to keep the existing label?"),
                    Ns(detail), true, NStr("Keep"), NStr("Replace")))
                continue;
            if (IsApplicationQuestionCancelled())
                return false;
        }
        (void)annotation->SetLabel(category, labelText);
    }
    if (outside > 0)
        reader.ShowError(std::to_string(outside) +
                         " annotations could not be created because they are outside the image.");
    return true;
}

NString MakeQuorinLabelText(int status, int count, const NBaseString& rowText)
{
    std::string label = status < kFirstRejected ? " V" : " R";
    if (count > 1)
        label += " [" + std::to_string(count) + "]";
    label += "\ntext:\n" + Std(rowText) + "\n";
    return Ns(label);
}

void EscapeQuorinQuery(const NBaseString& text, NString& out)
{
    out = Ns(PercentEncode(Std(text)));
}

void MakeQuorinLink(const NBaseString& text, const CategoryData& definition, std::string& out)
{
    out.clear();
    if (Std(definition.GetName()) != Quorin::kCategoryName)
        return;
    const std::string value = Std(text);
    const std::size_t marker = value.find("text:");
    if (marker == std::string::npos)
        return;
    // Words are separated by blanks; the label's line feeds separate them too.
    std::string words = value.substr(marker + 5);
    for (char& c : words)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::size_t at = 0;
    const std::string job = NextWord(words, at);
    const std::string compound = NextWord(words, at);
    const std::string peptide = NextWord(words, at);
    const std::string query = "job_id=" + EscapeValue(job) +
                              "&compound_key=" + EscapeValue(compound) +
                              "&peptide_def_key=" + EscapeValue(peptide);
    out = Std(definition.externalEngine);
    if (!out.ends_with('?'))
        out += '?';
    out += query;
}

void MakeQuorinLinkLabel(const CategoryLabel& label, NString& out)
{
    std::string address;
    MakeQuorinLink(label.GetText(), label.GetCategory().GetDefinition(), address);
    out = Ns(address);
}

void InstallQuorinLinks()
{
    (void)InstallIdentificationAddressMaker(&MakeQuorinLink);
}
