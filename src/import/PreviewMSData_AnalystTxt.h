#pragma once

#include "import/PreviewMSData.h"

/// The Analyst text export probe: a first line of exactly 6 tab-separated fields, the 6th
/// beginning with an integer.
class PreviewMSData_AnalystTxt : public PreviewMSData
{
public:
    bool TestFileType() override;
};
