/*
 * Recognises mzXML by starting an ordinary read that the header callback ends with an exception.
 */
#include "import/PreviewMSData_MzXML.h"

#include "import/ElementNode.h"
#include "import/Error.h"
#include "import/ParseWarning.h"
#include "import/SAXReading.h"

bool PreviewMSData_MzXML::TestFileType()
{
    m_scanCount = 0;
    ParseWarning warning;
    try
    {
        ReadMzXml(SAXInput{&GetPath(), {}}, *this, warning);
    }
    catch (const Error& error)
    {
        // Only the interruption thrown by HeaderIsStored goes on to the count; another error means
        // no mzXML.
        if (!error.RaisedBy("TestFileType"))
            return false;
    }
    return m_scanCount > 0;
}

void PreviewMSData_MzXML::HeaderIsStored(ElementNode& header)
{
    // Stored before the throw, because it is the answer TestFileType returns.
    m_scanCount = header.FindAttribute("scanCount")->GetInt();
    throw Error("TestFileType", "HeaderIsStored interrupt by 'TestFileType'");
}

void PreviewMSData_MzXML::ScanIsStored(ScanElt&)
{
}
