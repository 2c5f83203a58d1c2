#include "base/RegularExpression.h"

#include "base/NRanges.h"
#include "base/NStr.h"

#include <cstdlib>
#include <cstring>

namespace
{
// ( ) group, | separates alternatives, { } count repetitions, all without backslashes; no
// character class names.
constexpr reg_syntax_t kSyntax = RE_INTERVALS | RE_NO_BK_BRACES | RE_NO_BK_PARENS | RE_NO_BK_VBAR;
static_assert(kSyntax == 0xB200);
constexpr int kProgramBytes = 1024;
constexpr int kFastmapBytes = 256;

NString& LastError()
{
    static NString error;
    return error;
}
} // namespace

RegularExpression::RegularExpression()
{
    InitBuffer();
}

RegularExpression::RegularExpression(const RegularExpression& other) : RegularExpression()
{
    Compile(other.m_pattern, &other.m_table);
}

RegularExpression& RegularExpression::operator=(const RegularExpression& other)
{
    if (this != &other)
    {
        ReleaseProgram();
        m_table.Free();
        m_pattern.Clear();
        m_compiled = false;
        InitBuffer();
        Compile(other.m_pattern, &other.m_table);
    }
    return *this;
}

RegularExpression::~RegularExpression()
{
    ReleaseProgram();
}

void RegularExpression::InitBuffer()
{
    std::memset(&m_buffer, 0, sizeof(m_buffer));
    std::memset(&m_registers, 0, sizeof(m_registers));
    m_hasProgram = false;
    // The library reallocates these with realloc and frees them with free.
    m_buffer.buffer = static_cast<decltype(m_buffer.buffer)>(std::malloc(kProgramBytes));
    m_buffer.allocated = m_buffer.buffer != nullptr ? kProgramBytes : 0;
    m_buffer.fastmap = static_cast<char*>(std::malloc(kFastmapBytes));
    re_syntax_options = kSyntax;
}

void RegularExpression::FreeRegisters()
{
    std::free(m_registers.start);
    std::free(m_registers.end);
    std::memset(&m_registers, 0, sizeof(m_registers));
}

void RegularExpression::ReleaseProgram()
{
    FreeRegisters();

    // regfree would free the translate table too, but m_table owns it.
    m_buffer.translate = nullptr;
    if (m_hasProgram)
    {
        regfree(&m_buffer);
    }
    else
    {
        // Never compiled, or the library dropped a failed program: a raw block or null.
        std::free(m_buffer.buffer);
        std::free(m_buffer.fastmap);
    }
    m_buffer.buffer = nullptr;
    m_buffer.allocated = 0;
    m_buffer.fastmap = nullptr;
    m_hasProgram = false;
}

bool RegularExpression::Compile(const NBaseString& pattern, const CharTranslateTable* table)
{
    if (pattern.IsEmpty())
    {
        m_compiled = false;
        return false;
    }
    m_pattern = pattern;
    m_compiled = false;

    // Compiling resets the register mode to "unallocated", so the library would allocate fresh
    // register arrays over ours; and it reuses the buffer as is, so an old program must go.
    FreeRegisters();
    if (m_hasProgram)
        ReleaseProgram();
    if (m_buffer.fastmap == nullptr)
        m_buffer.fastmap = static_cast<char*>(std::malloc(kFastmapBytes));

    m_buffer.translate = nullptr;
    const char* message = nullptr;
    if (table != nullptr && !table->IsNull())
    {
        if (!m_table.CopyFrom(*table))
            message = "Memory exhausted";
    }
    else
    {
        m_table.Free();
    }

    if (message == nullptr)
    {
        m_buffer.translate = m_table.GetTable();
        re_syntax_options = kSyntax;
        message =
            re_compile_pattern(m_pattern.GetText(), std::size_t(m_pattern.GetLength()), &m_buffer);
    }
    if (message != nullptr)
    {
        // On failure the library has already freed its program and left the buffer null.
        m_hasProgram = false;
        LastError().AssignConcat(NStr(message), NStr(" on regular expression "), m_pattern);
        return false;
    }
    m_hasProgram = true;
    m_compiled = true;
    if (m_buffer.fastmap != nullptr)
        re_compile_fastmap(&m_buffer);
    return true;
}

bool RegularExpression::Search(const NBaseString& string, TRange<int>& out,
                               const TRange<int>& range) const
{
    const TRange<int> clamped = string.ClampRange(range);
    out = TRange<int>(clamped.first, clamped.first - 1);
    if (!m_compiled || clamped.IsEmpty())
        return false;
    // The clamped range lies inside the string, so the count cannot overflow.
    const int n = clamped.last - clamped.first + 1;
    const regoff_t found =
        re_search(&m_buffer, string.GetText() + clamped.first, n, 0, n, &m_registers);
    if (found < 0 || m_registers.num_regs < 1)
        return false;
    out = TRange<int>(clamped.first + int(m_registers.start[0]),
                      clamped.first + int(m_registers.end[0]) - 1);
    return true;
}

const NString& RegularExpression::GetLastError()
{
    return LastError();
}

bool CompileIgnoringCase(const NBaseString& pattern, RegularExpression& expression)
{
    CharTranslateTable table;
    if (!table.FoldToUpper())
        return false;
    return expression.Compile(pattern, &table);
}

bool NBaseString::FindRegex(const RegularExpression& expression, TRange<int>& out,
                            const TRange<int>& range) const
{
    return expression.Search(*this, out, range);
}

int NBaseString::FindAllRegex(const RegularExpression& expression, NRanges& out,
                              const TRange<int>& range) const
{
    out.SetCount(0);
    const TRange<int> clamped = ClampRange(range);
    int position = clamped.first;
    TRange<int> found;
    while (position <= clamped.last && expression.Search(*this, found, {position, clamped.last}))
    {
        if (found.IsEmpty())
        {
            // An empty match would be found again at the same place: step over it unrecorded.
            position = found.first + 1;
            continue;
        }
        out.AddRange(found);
        position = found.last + 1;
    }
    return out.GetCount();
}

void NBaseString::ReplaceRegex(const RegularExpression& expression, const NBaseString& replacement,
                               NString& out, const TRange<int>& range) const
{
    NRanges ranges(0, m_length);
    FindAllRegex(expression, ranges, range);
    ReplaceRanges(replacement, ranges, out);
}
