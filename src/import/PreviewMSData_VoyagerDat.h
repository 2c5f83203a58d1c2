#pragma once

#include "import/PreviewMSData.h"

/// The Voyager probe: the "Biospec Data Access" component opens the file.
class PreviewMSData_VoyagerDat : public PreviewMSData
{
public:
    bool TestFileType() override;
};
