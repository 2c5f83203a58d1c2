/*
 * Recognises an Analyst text export from its first line alone, so a long file costs no more than a
 * short one.
 */
#include "import/PreviewMSData_AnalystTxt.h"

#include "base/NBigString.h"
#include "base/NDynamicArray.h"
#include "base/NIAsciiStreamFile.h"
#include "import/MSDataParser_AnalystTxt.h"
#include "import/TextExportLine.h"

bool PreviewMSData_AnalystTxt::TestFileType()
{
    NDynamicArray<char> buffer;
    (void)buffer.SetCount(4096);
    NIAsciiStreamFile stream(GetPath(), &buffer);
    if (!stream.Open(true))
        return false;
    NBigString line(1024);
    int scanCount = 0;
    // The header test runs only when a line could be read; scanCount is filled for the call and
    // dropped.
    const bool recognised = TextExportLine::ReadTextLine(stream, line) &&
                            MSDataParser_AnalystTxt::IsFileHeaderLine(line, scanCount);
    (void)stream.Close();
    return recognised;
}
