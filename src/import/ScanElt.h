#pragma once

#include "import/ElementNode.h"
#include "import/MimeEncodedData.h"

#include <cstdint>
#include <memory>
#include <vector>

class ParseWarning;

/// The template of an mzXML scan element and its decoded values: the scan's numbers, its
/// retention time in seconds, its precursor and its peak list (pairs or an m/z ruler).
class ScanElt : public ElementNode
{
public:
    ScanElt();
    ~ScanElt() override;

    /// Reads the attributes and texts into values; Error when one is missing or wrong.
    void SetStringsToType();
    /// Decodes the peak list (base64, byte order, zlib); after SetStringsToType.
    void Decode(ParseWarning& warning);

    [[nodiscard]] int GetNumber() const { return m_number; }
    [[nodiscard]] int GetMSLevel() const { return m_msLevel; }
    /// Points of a pair list, values of a ruler.
    [[nodiscard]] int GetPointCount() const { return m_count; }
    [[nodiscard]] double GetRetentionTime() const { return m_retentionTime; }
    [[nodiscard]] bool IsRuler() const { return m_ruler; }
    [[nodiscard]] double GetPrecursorMass() const { return m_precursorMass; }
    [[nodiscard]] double GetPrecursorIntensity() const { return m_precursorIntensity; }
    /// Inline: it runs for every point of a file.
    void GetPair(int i, double& mass, double& intensity) const
    {
        mass = MimeEncodedData::LoadValue(m_values, std::size_t(i) * 2, m_precision, false);
        intensity =
            MimeEncodedData::LoadValue(m_values, std::size_t(i) * 2 + 1, m_precision, false);
    }
    /// GetPair for count pairs from first on, into out as mass and intensity in turn.
    void GetPairs(int first, int count, double* out) const;
    [[nodiscard]] double GetSingle(int i) const;

    /// An xs:duration (PnDTnHnMnS, parts optional, decimals allowed) in seconds, negative for
    /// -PT1S and PT-1S; false for any other text, years and months included (their length in
    /// seconds is not fixed).
    static bool ParseDuration(const std::string& text, double& seconds);

private:
    /// A zlib stream made once and reset for each scan.
    class Inflater;

    void Inflate(std::size_t compressedBytes);

    Attribue* m_numAttribute;
    Attribue* m_msLevelAttribute;
    Attribue* m_peaksCountAttribute;
    Attribue* m_retentionTimeAttribute;
    Attribue* m_precursorIntensityAttribute;
    Data* m_precursorMzText;
    Attribue* m_precisionAttribute;
    Attribue* m_compressionTypeAttribute;
    Attribue* m_contentTypeAttribute;
    Attribue* m_compressedLenAttribute;
    Attribue* m_pairOrderAttribute;
    Data* m_peaksText;

    int m_number = 0;
    int m_msLevel = 0;
    int m_count = 0;
    double m_retentionTime = 0;
    int m_precision = 32;
    bool m_compressed = false;
    bool m_ruler = false;
    std::int64_t m_compressedLength = 0;
    double m_precursorMass = 0;
    double m_precursorIntensity = 0;
    const std::uint8_t* m_values = nullptr;
    std::vector<std::uint8_t> m_inflated; // reused from scan to scan
    std::unique_ptr<Inflater> m_inflater; // made by the first compressed scan
};
