#pragma once

#include "import/PreviewMSData.h"

/// The T2D probe: a file header with its signature and its two header sizes.
class PreviewMSData_T2D : public PreviewMSData
{
public:
    bool TestFileType() override;
};
