#pragma once

#include <cstdint>
#include <span>
#include <string_view>

/// The traditional zip cipher (three keys over the CRC-32 table), both directions.
class ZipCrypto
{
public:
    static constexpr int kHeaderSize = 12;

    explicit ZipCrypto(std::string_view password);

    void Encrypt(std::span<std::uint8_t> bytes);
    void Decrypt(std::span<std::uint8_t> bytes);

    /// The 12-byte header before an entry's data: random bytes, then the check bytes, encrypted.
    /// checkWord: the entry's CRC-32 (its high byte is what readers test).
    void MakeHeader(std::uint32_t checkWord, std::span<std::uint8_t, kHeaderSize> out);
    /// Decrypts header in place and answers its last byte, which a right password makes equal
    /// to the entry's check byte.
    std::uint8_t ReadHeader(std::span<std::uint8_t, kHeaderSize> header);

private:
    void Update(std::uint8_t plain);
    [[nodiscard]] std::uint8_t StreamByte() const;

    std::uint32_t m_keys[3];
};
