#pragma once

// The mzData scan root (the counterpart of ScanElt for mzXML).

#include "import/ElementNode.h"

#include <cstdint>

class ParseWarning;

/// The template of an mzData spectrum element and its decoded values: id, MS level and the two
/// binary arrays of m/z values and intensities.
class MsDataSpectrum : public ElementNode
{
public:
    MsDataSpectrum();

    /// Reads id, MS level and the arrays' descriptions; Error when a required one is missing.
    /// An inconsistent array description is reported to warning and leaves no point.
    void SetStringsToType(ParseWarning& warning);
    /// Decodes both arrays; after SetStringsToType.
    void Decode(ParseWarning& warning);

    [[nodiscard]] int GetId() const { return m_id; }
    [[nodiscard]] int GetMSLevel() const { return m_msLevel; }
    [[nodiscard]] int GetPointCount() const { return m_count; }
    [[nodiscard]] double GetMass(int i) const;
    [[nodiscard]] double GetIntensity(int i) const;

private:
    struct Array
    {
        Attribue* precisionAttribute = nullptr;
        Attribue* endianAttribute = nullptr;
        Attribue* lengthAttribute = nullptr;
        Data* text = nullptr;
        int precision = 32;
        bool littleEndian = true;
        const std::uint8_t* values = nullptr;
    };
    static void Declare(ElementNode& binary, Array& array);

    Attribue* m_idAttribute;
    Attribue* m_msLevelAttribute;
    Array m_masses;
    Array m_intensities;
    int m_id = 0;
    int m_msLevel = 0;
    int m_count = 0;
};
