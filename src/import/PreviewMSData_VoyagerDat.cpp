/*
 * Recognises a Voyager file by opening it, provided the component is present.
 */
#include "import/PreviewMSData_VoyagerDat.h"

#include "import/DataAccessWrapper.h"

bool PreviewMSData_VoyagerDat::TestFileType()
{
    DataAccessWrapper access;
    return access.HasInterface() && access.OpenFile(GetPath());
}
