/*
 * Recognises a MassLynx text export by reading lines until one begins with "Scan" and testing that
 * line.
 */
#include "import/PreviewMSData_MassLynxTxt.h"

#include "base/NBigString.h"
#include "base/NDynamicArray.h"
#include "base/NIAsciiStreamFile.h"
#include "base/NStr.h"
#include "import/MSDataParser_MassLynxTxt.h"
#include "import/TextExportLine.h"

bool PreviewMSData_MassLynxTxt::TestFileType()
{
    NDynamicArray<char> buffer;
    (void)buffer.SetCount(16384);
    NIAsciiStreamFile stream(GetPath(), &buffer);
    if (!stream.Open(true))
        return false;
    NBigString line(1024);
    bool recognised = false;
    // The first such line decides alone, whatever follows it; a file that ends without one keeps
    // the answer false.
    while (TextExportLine::ReadTextLine(stream, line))
        if (line.GetLength() >= 4 && NStr(line, 4).IsEqual(NStr("Scan")))
        {
            int index = 0;
            recognised = MSDataParser_MassLynxTxt::IsScanLine(line, index);
            break;
        }
    (void)stream.Close();
    return recognised;
}
