/*
 * Turns the spectra handed over by the mzData reader into one image and its precursor records.
 * Parse resets the counters and starts the reader, which calls back with the header, then each
 * spectrum, then the end of the run. m_lastMS1Id links an MS/MS spectrum to the MS1 spectrum
 * written before it.
 */
#include "import/MSDataParser_MzData.h"

#include "import/ElementNode.h"
#include "import/Error.h"
#include "import/MzDataScanElt.h"
#include "import/SAXReading.h"


bool MSDataParser_MzData::Parse(const NFilePath& inputPath,
                                const ParsedTmpFileManager::Parameters& parameters)
{
    // Points at the caller's parameters, so it is valid for the callbacks only while Parse runs.
    m_parameters = &parameters;
    m_spectrumCount = 0;
    m_spectraSeen = 0;
    m_accepted = 0;
    m_ms1Written = 0;
    m_lastMS1Id = 0;
    return ParseSingleImage(inputPath, [&](ParseWarning& warning) {
        ReadMzData(SAXInput{&inputPath, {}}, *this, warning);
    });
}

void MSDataParser_MzData::HeaderIsStored(ElementNode& header)
{
    if (header.FindAttribute("version")->GetDouble() < 1.05)
        throw Error("MSDataParser_MzData::HeaderIsStored", "mzData file version lower than 1.05");
    m_spectrumCount = header.FindChild("spectrumList")->FindAttribute("count")->GetInt();
    m_spectraSeen = 0;
    m_accepted = 0;
}

void MSDataParser_MzData::ScanIsStored(MsDataSpectrum& spectrum)
{
    ReportElementProgress(m_spectraSeen, m_spectrumCount);

    if (spectrum.GetMSLevel() == 1)
    {
        // The time window is compared with the one-based position among accepted spectra, the scan
        // window with the zero-based index among all spectra.
        if (!m_parameters->AcceptsScan(double(m_accepted + 1), double(m_spectraSeen)))
        {
            if (m_ms1Written > 0)
            {
                // The throw abandons the remaining spectra, so the image header is written before
                // it.
                EndOfRun();
                throw Error("EndTestTimeOrScanRange", "End Time Or Scan Range");
            }
        }
        else
        {
            ++GetImageHeaderRecord().scanCount;
            SetScanHeader(spectrum.GetId(), double(m_accepted), 0);
            CheckWritten(WriteScanHeader(false));
            ++m_accepted;
            for (int i = 0; i < spectrum.GetPointCount(); ++i)
                CheckWritten(
                    StorePoint(spectrum.GetMass(i), spectrum.GetIntensity(i), *m_parameters));
            CheckWritten(WriteScanHeader(true));
            m_lastMS1Id = spectrum.GetId();
            ++m_ms1Written;
        }
    }
    else if (spectrum.GetMSLevel() == 2)
    {
        // No precursor mass is read here: 0 is tested and stored in its place. Spectrum 7 after
        // MS1 spectrum 5 is labelled "7(ms 5)".
        if (m_parameters->AcceptsScan(double(m_accepted + 1), double(m_lastMS1Id)) &&
            m_parameters->AcceptsMass(0.0))
        {
            const std::string label = FormatText("%d(ms %d)", spectrum.GetId(), m_lastMS1Id);
            AddPrecursor(m_lastMS1Id, spectrum.GetId(), double(m_accepted), 0.0,
                         NStr(label.c_str()));
            ++m_accepted;
        }
    }
    ++m_spectraSeen;
}

void MSDataParser_MzData::EndOfRun()
{
    CheckWritten(WriteImageHeader(true));
}
