/*
 * Writes small files and checks the format code that detection gives them: 37 for mzXML, 38 for
 * mzData and 52, the value of kNoFormat, for the rest. When detection finds nothing,
 * DescribeUnrecognisedFormat looks at the same file again and supplies a sentence for the user, or
 * empty text if it has nothing to add.
 */
#include "ImportFixtures.h"
#include "ImportRun.h"

#include "import/ImportFormats.h"

#include <gtest/gtest.h>

using namespace fixtures;

TEST(DetectMSDataFileType, RunsTheProbesInOrder)
{
    // The last argument is the announced scan count, which is set apart from the scans really
    // present. Cases below use this to announce 0 with a scan in the file, or 5 with none.
    const std::string mzXml = MzXml(ScanElement(Scan(1, "PT1S", {{100, 1}})), 1);
    MzDataArray masses;
    masses.values = {100};
    const std::string mzData = MzData(Spectrum(1, 1, masses, masses), 1);
    struct Case
    {
        const char* name;
        std::string content;
        int type;
    };
    // Detection needs both a positive announced count and a first scan or spectrum, so a lone
    // header or a count of 0 gives 52. Version 1.04 still counts as mzData here. The binary case
    // passes its length of 12, because the text would otherwise end at the embedded zero byte.
    const Case cases[] = {
        {"mzXML", mzXml, 37},
        {"mzData", mzData, 38},
        {"old mzData (refused later, on import)", MzData(Spectrum(1, 1, masses, masses), 1, "1.04"),
         38},
        {"mzXML announcing no scan", MzXml(ScanElement(Scan(1, "PT1S", {{100, 1}})), 0), 52},
        {"mzData announcing no spectrum", MzData(Spectrum(1, 1, masses, masses), 0), 52},
        {"mzXML header without scans", MzXml("", 5), 52},
        {"mzXML without scanCount", "<mzXML><msRun><scan num=\"1\"/></msRun></mzXML>", 52},
        {"other XML", "<?xml version=\"1.0\"?><root><msrun scanCount=\"3\"/></root>", 52},
        {"not XML", std::string("MZ\0\x01\x02 binary", 12), 52},
        {"empty", "", 52},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        TempFolder::WriteBytes(folder / "file", c.content);
        EXPECT_EQ(DetectMSDataFileType(PathOf(folder / "file")), c.type);
    }
    TempFolder folder;
    // A file that does not exist gives the same code as an unknown one, without an error.
    EXPECT_EQ(DetectMSDataFileType(PathOf(folder / "missing.mzXML")), 52);
}

TEST(DescribeUnrecognisedFormat, NamesMzMLFilesAndMissingReaders)
{
    const std::string mzML = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<indexedmzML xmlns=\"http://psi.hupo.org/ms/mzml\">"
                             "<mzML version=\"1.1.0\"><run id=\"r\"/></mzML></indexedmzML>";
    struct Case
    {
        const char* name;
        std::string content;
        const char* said;
    };
    // The name alone is enough for mzML, in either case and even with no content, and so is the
    // content under another name. The mzMLike element shows that the whole element name must match
    // and not just its beginning.
    const Case cases[] = {
        {"run.mzML", mzML, "mzML files are not read; convert them to mzXML"},
        {"RUN.MZML", "", "mzML files are not read; convert them to mzXML"},
        {"renamed.xml", mzML, "mzML files are not read; convert them to mzXML"},
        {"plain.xml", "<?xml version=\"1.0\"?><mzMLike/>", ""},
        {"run.raw", "raw bytes",
         "The reader of Thermo Xcalibur raw files, the Xcalibur raw file reader component, is "
         "not installed."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        TempFolder::WriteBytes(folder / c.name, c.content);
        // The description is meant for files that detection gave up on, so each case first
        // confirms that it did.
        EXPECT_EQ(DetectMSDataFileType(PathOf(folder / c.name)), ImportFormats::kNoFormat);
        EXPECT_STREQ(DescribeUnrecognisedFormat(PathOf(folder / c.name)).GetText(), c.said);
    }
}
