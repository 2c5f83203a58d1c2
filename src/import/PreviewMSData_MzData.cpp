/*
 * Recognises mzData by starting an ordinary read and breaking it off with an exception from the
 * header callback.
 */
#include "import/PreviewMSData_MzData.h"

#include "import/ElementNode.h"
#include "import/Error.h"
#include "import/ParseWarning.h"
#include "import/SAXReading.h"

bool PreviewMSData_MzData::TestFileType()
{
    m_spectrumCount = 0;
    ParseWarning warning;
    try
    {
        ReadMzData(SAXInput{&GetPath(), {}}, *this, warning);
    }
    catch (const Error& error)
    {
        // The probe's own interruption is the expected way out; an error raised under another name
        // means the read failed.
        if (!error.RaisedBy("TestFileType"))
            return false;
    }
    return m_spectrumCount > 0;
}

void PreviewMSData_MzData::HeaderIsStored(ElementNode& header)
{
    // Noted before the throw, since TestFileType judges by it afterwards.
    m_spectrumCount = header.FindChild("spectrumList")->FindAttribute("count")->GetInt();
    throw Error("TestFileType", "Interrupt by 'TestFileType'");
}

void PreviewMSData_MzData::ScanIsStored(MsDataSpectrum&)
{
}
