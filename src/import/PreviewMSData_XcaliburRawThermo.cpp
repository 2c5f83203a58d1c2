/*
 * Recognises a Thermo raw file by creating a reader for it.
 */
#include "import/PreviewMSData_XcaliburRawThermo.h"

#include "import/MSDataParser_XcaliburRawThermo.h"
#include "import/VendorComponents.h"

bool PreviewMSData_XcaliburRawThermo::TestFileType()
{
    std::unique_ptr<XcaliburRawReader> reader =
        MSDataParser_XcaliburRawThermo::CreateRawReader(GetPath());
    if (reader == nullptr)
        return false;
    try
    {
        // The opened file is already the answer, so a failing close does not change it.
        reader->Close();
    }
    catch (const AutomationError&)
    {
    }
    return true;
}
