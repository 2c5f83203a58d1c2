#pragma once

#include "import/Parser_MzData.h"
#include "import/PreviewMSData.h"

/// The mzData probe: a spectrumList announcing spectra, followed by a spectrum element. The
/// version is not checked here: an old file is recognised and refused by the reader.
class PreviewMSData_MzData : public PreviewMSData, public Parser_MzData
{
public:
    bool TestFileType() override;

    void HeaderIsStored(ElementNode& header) override;
    void ScanIsStored(MsDataSpectrum& spectrum) override;
    void EndOfRun() override {}

private:
    int m_spectrumCount = 0;
};
