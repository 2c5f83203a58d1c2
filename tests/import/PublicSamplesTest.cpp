/*
 * Runs the import and the detection on public sample files. The expected points come from a Python
 * script that decodes the same file independently, and that script also rewrites the points in
 * other formats, so several parsers can be held to one list. The files and the interpreter must be
 * in place beforehand; a missing sample is reported by name.
 */
#include "ImportFixtures.h"
#include "ImportRun.h"
#include "ShellRun.h"

#include "import/ImportFormats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace fixtures;

// The public sample files that scripts/setup.sh unpacks from their Debian packages.
namespace
{
// SPX_SAMPLES_DIR has to be a string literal, since it is joined to the path by the preprocessor's
// adjacent literals.
const std::string kSamples = SPX_SAMPLES_DIR "/usr/lib/R/site-library/";
const std::string kReadMzXml = kSamples + "readMzXmlData/Examples/";
const std::string kForeign = kSamples + "MALDIquantForeign/exampledata/";
const std::string kScript = SPX_TEST_DATA_DIR "/import/mzxml_samples.py";

/// The file's content; fails the test, naming the file, when it is missing.
std::string Sample(const std::string& path)
{
    // ADD_FAILURE marks the test as failed but does not leave the function, so the read below
    // still runs and the caller goes on with whatever it returns.
    if (!std::filesystem::exists(path))
        ADD_FAILURE() << "missing sample file " << path << " (run scripts/setup.sh)";
    return TempFolder::ReadBytes(path);
}

/// The points of a single-scan mzXML file, as Python decodes them.
Points PythonPoints(const std::string& path)
{
    std::string output;
    // The script's exit code must be 0; on failure its output is added to the message. The paths
    // are wrapped in single quotes for the shell and so must not contain any.
    EXPECT_EQ(RunShell("/usr/bin/python3 '" + kScript + "' points '" + path + "'", output), 0)
        << output;
    return ParsePoints(output);
}

// The mode selects the script's output format and also names the file, so two modes can write into
// one folder without overwriting each other.
std::string PythonRewrite(const char* mode, const std::string& path, const TempFolder& folder)
{
    const std::string out = folder / (std::string(mode) + ".xml");
    std::string output;
    EXPECT_EQ(RunShell("/usr/bin/python3 '" + kScript + "' " + mode + " '" + path + "' '" + out +
                           "'",
                       output),
              0)
        << output;
    return TempFolder::ReadBytes(out);
}

/// The text of the first element named tag after from in text.
std::string ElementText(const std::string& text, const std::string& tag, std::size_t from)
{
    // Skips the start tag: for binary that is 6 + 2 = 8 characters, counting both brackets. The
    // tag is matched literally, so the element must be present after from and have no attributes.
    const std::size_t start = text.find("<" + tag + ">", from) + tag.size() + 2;
    return text.substr(start, text.find("</" + tag + ">", start) - start);
}
} // namespace

TEST(PublicSamples, GiveThePointsPythonDecodes)
{
    for (const char* name : {"A1-0_A1.mzXML", "A1-0_A2.mzXML"})
    {
        SCOPED_TRACE(name);
        const std::string path = kReadMzXml + name;
        const std::string document = Sample(path);
        const Points expected = PythonPoints(path);
        // Fixes the number of points first; otherwise two empty lists would compare as equal
        // further down.
        ASSERT_EQ(expected.size(), 22431u);
        TempFolder folder;
        struct Case
        {
            const char* name;
            std::string document;
            int fileType;
        };
        // The same points pass through the mzXML parser as they were, through the mzData parser,
        // and through mzXML again with compressed data.
        const Case cases[] = {
            {"mzXML 2.1", document, 37},
            {"mzData 1.05 from the points", PythonRewrite("mzdata", path, folder), 38},
            {"mzXML 3 with zlib", PythonRewrite("mzxml3", path, folder), 37},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const ImportRun run = RunImport(c.document, c.fileType);
            ASSERT_TRUE(run.done) << run.error;
            EXPECT_EQ(run.warning, "");
            ASSERT_TRUE(run.tmp.complete);
            ASSERT_EQ(run.tmp.images.size(), 1u);
            ASSERT_EQ(run.tmp.images[0].scans.size(), 1u);
            // Comparing inside EXPECT_TRUE keeps a failure from printing both lists of 22431
            // points.
            EXPECT_TRUE(run.tmp.images[0].scans[0].points == expected);
        }
    }
}

TEST(PublicSamples, RefuseMzXml3FilesWithoutRetentionTime)
{
    for (const char* name : {"tiny1.mzXML3.0.mzXML", "tiny1-compressed.mzXML3.0.mzXML",
                             "tiny1-centroided.mzXML3.0.mzXML"})
    {
        SCOPED_TRACE(name);
        const ImportRun run = RunImport(Sample(kForeign + name), 37);
        EXPECT_FALSE(run.done);
        // The inner line names the attribute that is not there, and the outer one says which step
        // gave up because of it.
        EXPECT_EQ(run.error,
                  "In fct \"ParseMzXml::ScanIsStored\" : Unable to extract scan data, bad format\n"
                  "In fct \"Attribue::CheckValueDefined\" : Attribue \"retentionTime\" is not "
                  "defined\n");
    }
}

TEST(PublicSamples, ReadTheMzMLArraysAsMzData)
{
    // The two arrays of spectrum S1, copied as they stand: 64-bit little-endian m/z values and
    // 32-bit little-endian intensities.
    const std::string mzml = Sample(kForeign + "tiny1.mzML1.1.mzML");
    const std::size_t s1 = mzml.find("id=\"S1\"");
    // Stops here if the spectrum is not found, because both searches below start from its
    // position.
    ASSERT_NE(s1, std::string::npos);
    const std::string masses = ElementText(mzml, "binary", s1);
    // Starting one character past the first closing tag makes the search find the second array of
    // the spectrum, the intensities.
    const std::string intensities =
        ElementText(mzml, "binary", mzml.find("</binary>", s1) + 1);
    // The base64 text is put in untouched, so precision and byte order must be declared as they
    // are in the mzML file: 64 bits for the masses, 32 for the intensities, both little-endian.
    const std::string document =
        "<?xml version=\"1.0\"?>\n<mzData version=\"1.05\"><spectrumList count=\"1\">"
        "<spectrum id=\"1\"><spectrumDesc><spectrumSettings><spectrumInstrument msLevel=\"1\"/>"
        "</spectrumSettings></spectrumDesc><mzArrayBinary><data precision=\"64\" "
        "endian=\"little\" length=\"5\">" +
        masses +
        "</data></mzArrayBinary><intenArrayBinary><data precision=\"32\" endian=\"little\" "
        "length=\"5\">" +
        intensities + "</data></intenArrayBinary></spectrum></spectrumList></mzData>";
    const ImportRun run = RunImport(document, 38);
    ASSERT_TRUE(run.done) << run.error;
    EXPECT_EQ(run.warning, "");
    EXPECT_EQ(run.tmp.images.at(0).scans.at(0).points,
              (Points{{1, 6}, {2, 7}, {3, 8}, {4, 9}, {5, 10}}));
}

TEST(PublicSamples, AreRecognisedByTheirProbes)
{
    struct Case
    {
        std::string path;
        int type;
    };
    // The compressed mzXML sample is recognised as 37 although the import refuses it for its
    // missing retention time: detection looks at less than the import does.
    const Case cases[] = {
        {kReadMzXml + "A1-0_A1.mzXML", 37},
        {kForeign + "tiny1-compressed.mzXML3.0.mzXML", 37},
        {kForeign + "tiny1.mzML1.1.mzML", 52},
        {kForeign + "ciphergen/tiny.xml", 52},
        {kForeign + "tiny1.msd", 52},
    };
    for (const Case& c : cases)
    {
        // A missing file would be detected as 52 too and could pass unnoticed, which is why the
        // sample is read first just for its check.
        SCOPED_TRACE(c.path);
        (void)Sample(c.path);
        EXPECT_EQ(DetectMSDataFileType(PathOf(c.path)), c.type);
    }
}
