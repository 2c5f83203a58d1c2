/*
 * Recognises a Bruker analysis by opening it and dropping the result at once.
 */
#include "import/PreviewMSData_BrukerYepAndBaf.h"

#include "import/MSDataParser_BrukerYepAndBaf.h"
#include "import/VendorComponents.h"

bool PreviewMSData_BrukerYepAndBaf::TestFileType()
{
    return MSDataParser_BrukerYepAndBaf::OpenAnalysis(GetPath()) != nullptr;
}
