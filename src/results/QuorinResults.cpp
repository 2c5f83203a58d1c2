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
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "msrun/MSImageAxes.h"
#include "prefs/CategoryData.h"
#include "prefs/SharedCategoryData.h"
#include "ui/ApplicationQuestion.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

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

/// Reads whole lines, however long, without their line feed.
class LineReader
{
public:
    explicit LineReader(FILE* file) : m_file(file) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader() { std::free(m_buffer); }

    bool Next(std::string_view& line)
    {
        const ssize_t length = getline(&m_buffer, &m_capacity, m_file);
        if (length < 0)
            return false;
        std::size_t size = std::size_t(length);
        if (size > 0 && m_buffer[size - 1] == '\n')
            --size;
        line = std::string_view(m_buffer, size);
        return true;
    }

private:
    FILE* m_file;
    char* m_buffer = nullptr;
    std::size_t m_capacity = 0;
};

bool IsSeparator(char c)
{
    return c == '\t' || c == '\r' || c == '\n';
}

/// The fields of a line: runs of tabs, carriage returns and line feeds separate them.
void SplitFields(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    std::size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && IsSeparator(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsSeparator(line[i]))
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
}

/// A real number at the start of text (leading blanks allowed, the rest ignored), as the C
/// library's "%lf" reads it; infinities and NaN are refused. end: the first character after it.
bool ReadNumber(const std::string& text, double& value, std::size_t& end)
{
    const char* begin = text.c_str();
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
    char* stop = nullptr;
    const double read = std::strtod(begin, &stop);
    if (stop == begin || !std::isfinite(read))
        return false;
    value = read;
    end = std::size_t(stop - begin);
    return true;
}

bool ReadNumber(const std::string& text, double& value)
{
    std::size_t end = 0;
    return ReadNumber(text, value, end);
}

/// "PT", a number and a unit letter (M minutes, H hours, anything else seconds), or a number of
/// seconds.
bool ReadTime(const std::string& text, double& seconds)
{
    if (!text.starts_with("PT"))
        return ReadNumber(text, seconds);
    const std::string rest = text.substr(2);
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
void AppendLabelText(int status, int count, std::string_view job, const NBaseString& compound,
                     const NBaseString& peptide, std::string& out)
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
    out.append(compound.GetText(), std::size_t(compound.GetLength()));
    out += '\n';
    out.append(peptide.GetText(), std::size_t(peptide.GetLength()));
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

void Results::ShowError(const std::string& text) const
{
    ShowMessage(nullptr, NMessageKind::Error, m_title, Ns(text), NString::Empty(), -1);
}
} // namespace Quorin

bool ParseQuorinStatus(Quorin::Results& reader, const char* text)
{
    for (std::size_t i = 0; i < kStatusTexts.size(); ++i)
        if (std::strcmp(text, kStatusTexts[i]) == 0)
        {
            reader.m_status = int(i);
            return true;
        }
    return false;
}

bool ReadQuorinResults(Quorin::Results& reader, const NFilePath& path)
{
    const std::unique_ptr<FILE, FileCloser> file(std::fopen(Std(path.GetString()).c_str(), "r"));
    if (file == nullptr)
        return false;
    LineReader lines(file.get());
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
    SplitFields(columnLine.empty() ? std::string_view() : std::string_view(columnLine).substr(1),
                fields);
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

    reader.ClearRows();
    (void)reader.m_rows.Reserve(1024);
    std::string field;
    while (lines.Next(line))
    {
        ++lineNumber;
        SplitFields(line, fields);
        if (fields.empty())
            continue;
        bool accepted = fields.size() > std::size_t(last);
        for (int f = 0; accepted && f <= last; ++f)
        {
            field.assign(fields[std::size_t(f)]);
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
                accepted = ParseQuorinStatus(reader, field.c_str());
                break;
            default:
                break;
            }
        }
        if (!accepted)
        {
            reader.ShowError("The row " + std::to_string(lineNumber) + " could not be parsed.");
            return false;
        }
        Quorin::Data& row = reader.m_storage.emplace_back();
        row.mz = reader.m_mz;
        row.time = reader.m_time;
        row.compoundKey = NStr(reader.m_compoundKey.c_str(), int(reader.m_compoundKey.size()));
        row.peptideKey = NStr(reader.m_peptideKey.c_str(), int(reader.m_peptideKey.size()));
        row.status = reader.m_status;
        (void)reader.m_rows.Add(&row);
    }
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
    int outside = 0;
    for (int i = rows.GetCount() - 1; i >= 0; --i)
    {
        const Quorin::Data& row = *rows[i];
        const double values[2] = {row.mz, row.time};
        const QPoint pixel = gel.ValueToPixel(values);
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
    if (!positions.empty())
    {
        // Every position gets its label (or keeps one) in the category, which exists after.
        container.Reserve(int(positions.size()));
        manager->FindOrCreateCategory(category).ReserveValues(int(positions.size()));
    }
    // One change notice for the whole creation, also when it is cancelled.
    const AnnotationManager::TouchBatch touches(*manager);
    static const QuestionKey keepKey(NStr("Keep existing label"));
    const std::string job = std::to_string(reader.m_job);
    std::string text;
    for (auto it = positions.rbegin(); it != positions.rend(); ++it)
    {
        const int at = existing.empty() ? PixelIndex::kNone
                                        : existingAt.Find(PixelKey(it->x, it->y));
        Annotation* annotation = at == PixelIndex::kNone ? nullptr : existing[std::size_t(at)];
        if (annotation == nullptr)
            annotation = Annotation::CreateAt(*manager, QRect(it->x, it->y, it->x, it->y), nullptr);
        else if (const AnnotationLabel* label = annotation->FindLabel(category))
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
        const Quorin::Data& row = *rows[it->row];
        AppendLabelText(it->status, it->count, job, row.compoundKey, row.peptideKey, text);
        (void)annotation->SetLabel(category, NStr(text.c_str(), int(text.size())));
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
