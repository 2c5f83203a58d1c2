// libFuzzer target: arbitrary bytes read as an mzXML and as an mzData document must decode or
// end with Error, never crash, hang or run out of memory.
#include "import/Error.h"
#include "import/ElementNode.h"
#include "import/MzDataScanElt.h"
#include "import/ParseWarning.h"
#include "import/Parser_MzData.h"
#include "import/Parser_MzXML.h"
#include "import/SAXReading.h"
#include "import/ScanElt.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace
{
/// Reads every value handed over, as a reader does.
class Sink : public Parser_MzXML, public Parser_MzData
{
public:
    void HeaderIsStored(ElementNode&) override {}
    void ScanIsStored(ScanElt& scan) override
    {
        double mass = 0;
        double intensity = 0;
        for (int i = 0; i < scan.GetPointCount(); ++i)
        {
            if (scan.IsRuler())
                m_sum += scan.GetSingle(i);
            else
            {
                scan.GetPair(i, mass, intensity);
                m_sum += mass + intensity;
            }
        }
    }
    void ScanIsStored(MsDataSpectrum& spectrum) override
    {
        for (int i = 0; i < spectrum.GetPointCount(); ++i)
            m_sum += spectrum.GetMass(i) + spectrum.GetIntensity(i);
    }
    void EndOfRun() override {}

    double m_sum = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const SAXInput input{nullptr, std::string_view(reinterpret_cast<const char*>(data), size)};
    Sink sink;
    ParseWarning warning;
    try
    {
        ReadMzXml(input, sink, warning);
    }
    catch (const Error& error)
    {
        (void)error.Format();
    }
    try
    {
        ReadMzData(input, sink, warning);
    }
    catch (const Error& error)
    {
        (void)error.Format();
    }
    return 0;
}
