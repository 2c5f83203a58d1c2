#pragma once

#include "import/Parser_MzXML.h"
#include "import/PreviewMSData.h"

/// The mzXML probe: an msRun announcing scans, followed by a scan element.
class PreviewMSData_MzXML : public PreviewMSData, public Parser_MzXML
{
public:
    bool TestFileType() override;

    void HeaderIsStored(ElementNode& header) override;
    void ScanIsStored(ScanElt& scan) override;
    void EndOfRun() override {}

private:
    int m_scanCount = 0;
};
