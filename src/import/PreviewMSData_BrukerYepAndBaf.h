#pragma once

#include "import/PreviewMSData.h"

/// The Bruker probe: the data access component opens the folder that holds the file. The file's
/// name then tells the kind (DetectMSDataFileType).
class PreviewMSData_BrukerYepAndBaf : public PreviewMSData
{
public:
    bool TestFileType() override;
};
