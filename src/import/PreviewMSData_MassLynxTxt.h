#pragma once

#include "import/PreviewMSData.h"

/// The MassLynx text export probe: the first line that begins with "Scan" is a scan line. The
/// search ends, with no, at the first zero byte: a binary file is no text export.
class PreviewMSData_MassLynxTxt : public PreviewMSData
{
public:
    bool TestFileType() override;
};
