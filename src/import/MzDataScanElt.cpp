/*
 * Holds one mzData spectrum in three stages. The constructor builds the element tree and keeps
 * pointers to the attributes and texts wanted, SetStringsToType turns the attributes into numbers
 * and checks them, and Decode turns the two base64 texts into bytes that GetMass and GetIntensity
 * read. m_count links the stages: a refused description sets it to 0, which makes Decode do
 * nothing.
 */
#include "import/MzDataScanElt.h"

#include "import/MimeEncodedData.h"
#include "import/ParseWarning.h"

#include <algorithm>

MsDataSpectrum::MsDataSpectrum() : ElementNode("spectrum")
{
    m_idAttribute = &AddAttribute("id");
    ElementNode& settings = AddChild("spectrumDesc").AddChild("spectrumSettings");
    m_msLevelAttribute = &settings.AddChild("spectrumInstrument").AddAttribute("msLevel");
    Declare(AddChild("mzArrayBinary"), m_masses);
    Declare(AddChild("intenArrayBinary"), m_intensities);
}

void MsDataSpectrum::Declare(ElementNode& binary, Array& array)
{
    ElementNode& data = binary.AddChild("data");
    array.precisionAttribute = &data.AddAttribute("precision");
    array.endianAttribute = &data.AddAttribute("endian");
    array.lengthAttribute = &data.AddAttribute("length");
    array.text = &data.GetData();
}

void MsDataSpectrum::SetStringsToType(ParseWarning& warning)
{
    m_id = m_idAttribute->GetInt();
    m_msLevel = m_msLevelAttribute->GetInt();
    m_count = m_masses.lengthAttribute->GetInt();
    // Pointers from an earlier Decode lead into the text buffers, so they are dropped before any
    // early return.
    m_masses.values = nullptr;
    m_intensities.values = nullptr;

    // Once the lengths agree, the checks on m_count below hold for both arrays.
    const int intensityLength = m_intensities.lengthAttribute->GetInt();
    if (intensityLength != m_count)
    {
        warning.Report("Spectrum id=%d : Mass and Intensity array have different lenght : %d and %d",
                       m_id, m_count, intensityLength);
        m_count = 0;
        return;
    }
    if (m_count < 0)
    {
        warning.Report("Spectrum id=%d : negative array length %d", m_id, m_count);
        m_count = 0;
        return;
    }
    m_masses.precision = m_masses.precisionAttribute->GetInt();
    m_intensities.precision = m_intensities.precisionAttribute->GetInt();
    // Other precisions stop here with a warning, so Decode never meets the Error that
    // MimeEncodedData::Decode throws for them.
    if ((m_masses.precision != 32 && m_masses.precision != 64) ||
        (m_intensities.precision != 32 && m_intensities.precision != 64))
    {
        warning.Report("Spectrum id=%d : precision should be 32 or 64 bits", m_id);
        m_count = 0;
        return;
    }
    const struct
    {
        Array& array;
        const char* message;
    } endians[] = {
        {m_masses, "Spectrum id=%d : Mass should be encoded little ou big endian but not %s"},
        {m_intensities,
         "Spectrum id=%d : Intensity should be encoded little ou big endian but not %s"}};
    for (const auto& [array, message] : endians)
    {
        const std::string& endian = array.endianAttribute->CheckValueDefined();
        if (endian != "little" && endian != "big")
        {
            warning.Report(message, m_id, endian.c_str());
            m_count = 0;
            return;
        }
        array.littleEndian = endian == "little";
    }
}

void MsDataSpectrum::Decode(ParseWarning& warning)
{
    if (m_count <= 0)
        return;
    int found[2] = {0, 0};
    Array* arrays[2] = {&m_masses, &m_intensities};
    for (int k = 0; k < 2; ++k)
    {
        Array& array = *arrays[k];
        (void)array.text->CheckValueDefined();
        // The limit is the declared length in bytes, 100 values of 64 bits giving 800. The
        // multiplication is done in 64 bits because a large count times 64 would overflow an int.
        array.values =
            MimeEncodedData::Decode(array.text->GetValueBuffer(),
                                    std::int64_t(m_count) * array.precision / 8, array.precision,
                                    found[k], true, warning);
    }
    // Only points with both values count: 10 masses and 8 intensities leave 8 points.
    m_count = std::min(found[0], found[1]);
}

// Nothing checks i, which must lie from 0 to GetPointCount() - 1, and Decode must have run, since
// values is null before it.
double MsDataSpectrum::GetMass(int i) const
{
    return MimeEncodedData::LoadValue(m_masses.values, std::size_t(i), m_masses.precision,
                                      m_masses.littleEndian);
}

double MsDataSpectrum::GetIntensity(int i) const
{
    return MimeEncodedData::LoadValue(m_intensities.values, std::size_t(i),
                                      m_intensities.precision, m_intensities.littleEndian);
}
