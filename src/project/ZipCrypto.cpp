/*
 * Encrypts and decrypts bytes by XOR with a key stream drawn from three running 32-bit keys. The
 * constructor feeds the password into the keys, and from then on each processed byte changes them,
 * so one object must take the header first and then the data, in stream order.
 */
#include "project/ZipCrypto.h"

#include <sys/random.h>
#include <zlib.h>

namespace
{
std::uint32_t CrcStep(std::uint32_t crc, std::uint8_t byte)
{
    static const z_crc_t* const table = get_crc_table();
    return table[(crc ^ byte) & 0xff] ^ (crc >> 8);
}
} // namespace

ZipCrypto::ZipCrypto(std::string_view password) : m_keys{0x12345678, 0x23456789, 0x34567890}
{
    for (const char c : password)
        Update(std::uint8_t(c));
}

void ZipCrypto::Update(std::uint8_t plain)
{
    m_keys[0] = CrcStep(m_keys[0], plain);
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xff)) * 134775813u + 1;
    m_keys[2] = CrcStep(m_keys[2], std::uint8_t(m_keys[1] >> 24));
}

std::uint8_t ZipCrypto::StreamByte() const
{
    const std::uint32_t t = (m_keys[2] & 0xffff) | 2;
    return std::uint8_t((t * (t ^ 1)) >> 8);
}

void ZipCrypto::Encrypt(std::span<std::uint8_t> bytes)
{
    for (std::uint8_t& b : bytes)
    {
        // The keys advance on the plain byte, so it is kept before the XOR overwrites it.
        const std::uint8_t plain = b;
        b = plain ^ StreamByte();
        Update(plain);
    }
}

void ZipCrypto::Decrypt(std::span<std::uint8_t> bytes)
{
    for (std::uint8_t& b : bytes)
    {
        b ^= StreamByte();
        Update(b);
    }
}

void ZipCrypto::MakeHeader(std::uint32_t checkWord, std::span<std::uint8_t, kHeaderSize> out)
{
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked or fail with -1; the loop then asks again for
    // the rest.
    while (got < 10)
    {
        const ssize_t n = getrandom(out.data() + got, 10 - got, 0);
        if (n > 0)
            got += std::size_t(n);
    }
    // A checkWord of 0x12345678 puts 0x34 in byte 10 and 0x12 in byte 11, the byte that ReadHeader
    // answers.
    out[10] = std::uint8_t(checkWord >> 16);
    out[11] = std::uint8_t(checkWord >> 24);
    Encrypt(out);
}

std::uint8_t ZipCrypto::ReadHeader(std::span<std::uint8_t, kHeaderSize> header)
{
    Decrypt(header);
    return header[kHeaderSize - 1];
}
