#pragma once

#include "import/PreviewMSData.h"

/// The Thermo raw-file probe: the raw-file reader component opens the file.
class PreviewMSData_XcaliburRawThermo : public PreviewMSData
{
public:
    bool TestFileType() override;
};
