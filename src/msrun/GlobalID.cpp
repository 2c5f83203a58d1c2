/*
 * Makes, parses and prints 16-byte identifiers, keeping the bytes and their text in step. Generate
 * fills the bytes from a per-thread pool of random data, and FromString decodes into a local array
 * first; both then call UpdateText, which derives the text from the bytes. SetNil and the default
 * constructor store the nil text directly. Threads share only the fork counter, so drawing needs
 * no lock.
 */
#include "msrun/GlobalID.h"

#include "base/NException.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sys/random.h>

namespace
{
/// Counts forks, so that a child never hands out the bytes its parent already drew.
std::atomic<unsigned> g_forks{0};

// Runs in the child after a fork. The changed count makes the pool copied from the parent look
// stale, so the child refills it.
void CountFork()
{
    g_forks.fetch_add(1);
}

/// count bytes of the system's random source, drawn in blocks: one call serves many
/// identifiers. Throws NIOException when the source fails.
void DrawRandom(std::uint8_t* out, std::size_t count)
{
    // A static's initialiser runs once even with several threads, so the handler is registered a
    // single time for the process.
    static const int registered = pthread_atfork(nullptr, nullptr, CountFork);
    (void)registered;
    thread_local std::array<std::uint8_t, 4096> pool;
    thread_local std::size_t left = 0;
    thread_local unsigned drawnAt = 0;
    if (drawnAt != g_forks.load())
    {
        // Forgetting the pooled bytes forces a refill before anything is handed out.
        left = 0;
        drawnAt = g_forks.load();
    }
    while (count > 0)
    {
        if (left == 0)
        {
            std::size_t filled = 0;
            // getrandom may deliver fewer bytes than asked for, so the loop continues behind those
            // already there. left stays 0 until the pool is full, so an exception leaves no
            // half-filled pool in use.
            while (filled < pool.size())
            {
                const ssize_t n = getrandom(pool.data() + filled, pool.size() - filled, 0);
                if (n < 0)
                {
                    if (errno == EINTR)
                        continue;
                    // Saved at once, because building the strings below could change errno.
                    const int error = errno;
                    throw NIOException(NStr("Cannot read"), NStr("the system's random source"),
                                       NStr(std::strerror(error)));
                }
                filled += std::size_t(n);
            }
            left = pool.size();
        }
        const std::size_t take = std::min(count, left);
        // The unused bytes are the last ones of the pool: with left at 4080, reading starts at
        // offset 16.
        std::uint8_t* from = pool.data() + (pool.size() - left);
        std::memcpy(out, from, take);
        // Bytes handed out are not kept.
        std::memset(from, 0, take);
        left -= take;
        out += take;
        count -= take;
    }
}

/// Byte positions of the text at which a '-' stands.
constexpr bool IsDashPosition(int i)
{
    return i == 8 || i == 13 || i == 18 || i == 23;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
/// The text of the nil identifier.
constexpr char kNilText[] = "00000000-0000-0000-0000-000000000000";
static_assert(sizeof(kNilText) == GlobalID::kTextLength + 1);
} // namespace

GlobalID::GlobalID()
{
    m_text.SetText(kNilText, kTextLength);
}

GlobalID::GlobalID(const NBaseString& text)
{
    (void)FromString(text);
}

void GlobalID::Generate()
{
    try
    {
        DrawRandom(m_bytes.data(), m_bytes.size());
    }
    catch (const NIOException&)
    {
        // After a failed draw the identifier is nil instead of keeping its earlier value, and the
        // caller still gets the exception.
        SetNil();
        throw;
    }
    // Version 4 (random), variant 10xx.
    m_bytes[6] = std::uint8_t((m_bytes[6] & 0x0F) | 0x40);
    // Keeps the low six bits and sets the top two to 10: 0xFF becomes 0xBF.
    m_bytes[8] = std::uint8_t((m_bytes[8] & 0x3F) | 0x80);
    UpdateText();
}

void GlobalID::SetNil()
{
    m_bytes.fill(0);
    m_text.SetText(kNilText, kTextLength);
}

bool GlobalID::FromString(const NBaseString& text)
{
    std::array<std::uint8_t, kByteCount> bytes{};
    bool valid = text.GetLength() == kTextLength;
    int byte = 0;
    for (int i = 0; valid && i < kTextLength; ++i)
    {
        if (IsDashPosition(i))
        {
            valid = text[i] == '-';
            continue;
        }
        // Digits stand in pairs between the dashes, so with the length already checked i + 1 stays
        // inside the text. "3f" gives 3 and 15, hence the byte 0x3F.
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        valid = high >= 0 && low >= 0;
        bytes[std::size_t(byte++)] = std::uint8_t(high << 4 | low);
        ++i;
    }
    m_bytes = valid ? bytes : std::array<std::uint8_t, kByteCount>{};
    UpdateText();
    return valid;
}

bool GlobalID::IsNil() const
{
    for (const std::uint8_t b : m_bytes)
        if (b != 0)
            return false;
    return true;
}

void GlobalID::UpdateText()
{
    static constexpr char kDigits[] = "0123456789abcdef";
    char text[kTextLength + 1];
    int byte = 0;
    for (int i = 0; i < kTextLength; ++i)
    {
        if (IsDashPosition(i))
        {
            text[i] = '-';
            continue;
        }
        text[i] = kDigits[m_bytes[std::size_t(byte)] >> 4];
        text[i + 1] = kDigits[m_bytes[std::size_t(byte)] & 0x0F];
        ++byte;
        // A byte fills two characters, so i moves once more here.
        ++i;
    }
    text[kTextLength] = 0;
    m_text.SetText(text, kTextLength);
}
