/*
 * Runs the console import as a child process over sample, generated and damaged files and checks
 * its exit status, its printed text and the parse file or image it leaves. Import goes through the
 * shell, ImportMeasured forks by itself to limit and measure the child, and StartImport returns
 * without waiting so that ImportKilledAt can kill the run part way. Some tests drive
 * ParsedTmpFileManager in-process, in the order Init, CreateTmpFiles, PrepareParser, RunParser,
 * CreateImageBuilder, BuildImages, DeleteTmpFiles. Expected points come from a Python script or
 * from literals in the test.
 */
#include "FileSizeLimit.h"
#include "ImportFixtures.h"
#include "ImportRun.h"
#include "ChildProcess.h"
#include "ShellRun.h"

#include "import/ImportQuestions.h"
#include "import/ParsedFileInformation.h"
#include "import/ParsedTmpFileManager.h"
#include "import/PrecursorAnnotations.h"
#include "import/ReduceImageManager.h"
#include "msrun/Gel.h"
#include "msrun/GelID.h"
#include "msrun/GelIdentifiers.h"
#include "msrun/GelInfo.h"
#include "msrun/GlobalID.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSImageFile.h"
#include "msrun/TagParts.h"
#include "msrun/TagStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string_view>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable; StartImport copies the child's
// environment from it.
extern char** environ;

using namespace fixtures;

// The console import (spexia3-import) over the public sample files and over damaged input, with
// Python's standard library as the independent decoder.
namespace
{
const std::string kTool = SPX_IMPORT_TOOL;
const std::string kSamples = SPX_SAMPLES_DIR "/usr/lib/R/site-library/";
const std::string kReadMzXml = kSamples + "readMzXmlData/Examples/";
const std::string kForeign = kSamples + "MALDIquantForeign/exampledata/";
const std::string kScript = SPX_TEST_DATA_DIR "/import/mzxml_samples.py";

// Single quotes keep the shell from splitting or expanding the text. The text itself must hold no
// single quote, which would end the quoting early.
std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

/// The path; fails the test, naming the file, when it is missing.
std::string Sample(const std::string& path)
{
    // ADD_FAILURE marks the test as failed without leaving it, so the caller still gets the path
    // and runs on with it.
    if (!std::filesystem::exists(path))
        ADD_FAILURE() << "missing sample file " << path << " (run scripts/setup.sh)";
    return path;
}

/// With nobody to ask: every image a file proposes.
class TakeEveryImage : public ImportQuestions
{
public:
    // The two int references stay as they came in, so the range the caller proposes stands.
    bool AskImageRange(const NFilePath&, int&, int&, bool& summary) override
    {
        summary = false;
        return true;
    }
};

struct ToolRun
{
    int status = -1;
    std::string output; // standard output and errors
};

// The options go into the command line unquoted, so that one string can hold several words; a path
// among them needs Quoted from the caller if it may contain spaces.
ToolRun Import(const std::string& input, const std::string& output,
               const std::string& options = "")
{
    ToolRun run;
    run.status = RunShell(Quoted(kTool) + " " + options + " " + Quoted(input) + " " +
                              Quoted(output),
                          run.output);
    return run;
}

/// A run of the tool in a child process with what it cost: its peak resident size and its CPU
/// time. The child's address space is limited to 3 GiB (not under a sanitizer), so that a reader
/// that trusts a count fails without taking the machine's memory.
struct MeasuredRun
{
    // Stays -1 when the pipe, the fork or the wait fails, and is -1 as well when a signal ended
    // the child, so it cannot be taken for an exit status, which lies between 0 and 255.
    int status = -1;
    std::string output;
    long maxResidentKiB = 0;
    double cpuSeconds = 0;
};

// Forks and calls wait4 by itself, without a shell in between, because wait4 reports the usage of
// exactly the child waited for; RUSAGE_CHILDREN would mix in the children of earlier tests.
MeasuredRun ImportMeasured(const std::string& input, const std::string& output)
{
    MeasuredRun run;
    int ends[2];
    if (pipe(ends) != 0)
        return run;
    // Both arrays are built before the fork, so the child need not allocate between fork and exec.
    // argv points into the strings of args, which must therefore stay unchanged until execv.
    std::vector<std::string> args = {kTool, input, output};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        (void)dup2(ends[1], 1);
        (void)dup2(ends[1], 2);
        // After dup2 the descriptors 1 and 2 hold the pipe open; the originals would otherwise be
        // passed on to the tool.
        close(ends[0]);
        close(ends[1]);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // Soft and hard limit are both 3 * 2^30 = 3221225472 bytes, and they survive the exec. A
        // sanitizer reserves far more address space than that for its shadow memory, so its builds
        // could not even start under the limit.
        const rlimit limit{rlim_t(3) << 30, rlim_t(3) << 30};
        (void)setrlimit(RLIMIT_AS, &limit);
#endif
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers
        // copied from the test process, which exit would flush a second time.
        _exit(127);
    }
    // The parent has to drop its writing end: while it is open, reading the pipe never meets the
    // end of the data, even after the child has gone.
    close(ends[1]);
    if (child < 0)
    {
        close(ends[0]);
        return run;
    }
    // The output is read before the wait. A child that had filled the pipe would block in its
    // write while the parent waited for it to end.
    run.output = ReadToEnd(ends[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Linux gives ru_maxrss in KiB, so no conversion is needed.
    run.maxResidentKiB = usage.ru_maxrss;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return run;
}

/// A zlib stream that inflates to mebibytes MiB of zeros, made without holding them: one
/// flushed deflate segment of 1 MiB of zeros repeated (it refers back only to zeros), an empty
/// final block and the Adler-32 of the zeros.
Bytes ZeroBomb(std::size_t mebibytes)
{
    const Bytes zeros(std::size_t(1) << 20, 0);
    z_stream stream{};
    (void)deflateInit(&stream, 9);
    // The room exceeds the worst case for this input, so a single deflate call takes in all the
    // zeros and finishes the flush.
    Bytes first(compressBound(uLong(zeros.size())) + 64);
    stream.next_in = const_cast<Bytef*>(zeros.data());
    stream.avail_in = uInt(zeros.size());
    stream.next_out = first.data();
    stream.avail_out = uInt(first.size());
    (void)deflate(&stream, Z_SYNC_FLUSH);
    // avail_out is now the unused tail of the buffer; cutting it off leaves the two header bytes
    // and the flushed segment.
    first.erase(first.end() - std::ptrdiff_t(stream.avail_out), first.end());
    (void)deflateEnd(&stream);
    // The segment can be repeated as it stands because a sync flush ends on a byte boundary, and
    // because it was compressed from an empty window and so needs nothing before its own start.
    Bytes bomb(first.begin(), first.begin() + 2); // the zlib header
    for (std::size_t i = 0; i < mebibytes; ++i)
        bomb.insert(bomb.end(), first.begin() + 2, first.end());
    // The final block takes 1 bit for "last", 2 for the fixed code type and 7 zero bits for its
    // end mark: 10 bits, padded to two bytes.
    bomb.push_back(0x03);
    bomb.push_back(0x00);
    // Adler-32 of n zeros: a = 1, b = n mod 65521.
    const std::uint32_t adler = std::uint32_t(((mebibytes << 20) % 65521) << 16 | 1);
    // A zlib stream stores the checksum with its highest byte first. For 1024 MiB, n is 2^30 and
    // 2^30 mod 65521 = 49197 = 0xC02D, so the bytes C0 2D 00 01 are appended.
    for (int shift = 24; shift >= 0; shift -= 8)
        bomb.push_back(std::uint8_t(adler >> shift));
    return bomb;
}

// Writes the low byte first: 320 = 0x0140 becomes 40 01. The string is not enlarged, so at + 1
// must already lie inside it.
void PutU16(std::string& b, std::size_t at, std::uint16_t value)
{
    b[at] = char(value & 0xFF);
    b[at + 1] = char(value >> 8);
}

// Low byte first again, so 0xA55A1234 is stored as 34 12 5A A5; all four bytes from at on must
// exist. The shift binds tighter than the &, so the wanted byte is moved down before it is masked.
void PutU32(std::string& b, std::size_t at, std::uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        b[at + std::size_t(k)] = char(value >> (8 * k) & 0xFF);
}

/// A T2D file of copies of one spectrum of intensity format 1 (16 bits), its header announcing
/// valueCount values in block (compression 2 for zlib, 1 for none), the trailer announcing
/// spectrumCount spectra. The calibration (equation 2) gives value i the mass c1 (i timeStep)^2.
std::string T2D(std::int32_t valueCount, const Bytes& block, int compression,
                std::int32_t spectrumCount, double timeStep = 0, double c1 = 0, int copies = 1)
{
    // The file is put together from a header of 164 bytes, per copy a spectrum header of 320 bytes
    // with its block, and a trailer of 32 bytes. The numbers written at offsets 2, 16 and 18 equal
    // these three sizes, so a change to one of the strings has to be made there too.
    std::string file(164, '\0');
    PutU16(file, 2, 164);
    PutU32(file, 4, 0xA55A1234);
    PutU16(file, 16, 320);
    PutU16(file, 18, 32);
    std::string spectrum(320, '\0');
    PutU32(spectrum, 4, 0x5A5A1243);
    PutU16(spectrum, 30, 1);
    PutU16(spectrum, 32, std::uint16_t(compression));
    // The announced count is written as given and never compared with the block, which lets a test
    // announce far more values than the block holds. The block's size two lines below is the true
    // one.
    PutU32(spectrum, 36, std::uint32_t(valueCount));
    PutU32(spectrum, 40, std::uint32_t(block.size()));
    PutU16(spectrum, 184, 2);
    // memcpy stores the double in the byte order of the host, which agrees with PutU16 and PutU32
    // on a little-endian machine.
    std::memcpy(spectrum.data() + 52, &timeStep, 8);
    std::memcpy(spectrum.data() + 196, &c1, 8);
    std::string trailer(32, '\0');
    PutU32(trailer, 2, 0x5AA54321);
    PutU32(trailer, 8, std::uint32_t(spectrumCount));
    // The number of copies is independent of spectrumCount, so the trailer can announce spectra
    // that are not there.
    for (int i = 0; i < copies; ++i)
        file += spectrum + std::string(block.begin(), block.end());
    return file + trailer;
}

// A script that fails is reported together with what it printed, but the test goes on and gets
// that text as the result.
std::string Python(const std::string& arguments)
{
    std::string output;
    EXPECT_EQ(RunShell("/usr/bin/python3 " + Quoted(kScript) + " " + arguments, output), 0)
        << output;
    return output;
}
} // namespace

TEST(ImportTool, KeepsThePointsPythonDecodes)
{
    for (const char* name : {"A1-0_A1.mzXML", "A1-0_A2.mzXML"})
    {
        SCOPED_TRACE(name);
        const std::string path = Sample(kReadMzXml + name);
        const Points expected = ParsePoints(Python("points " + Quoted(path)));
        // The fixed count keeps the comparison below from passing on two empty lists, should the
        // script decode nothing.
        ASSERT_EQ(expected.size(), 22431u);
        TempFolder folder;
        (void)Python("mzdata " + Quoted(path) + " " + Quoted(folder / "in.mzData"));
        (void)Python("mzxml3 " + Quoted(path) + " " + Quoted(folder / "in3.mzXML"));
        // The same spectrum in three containers: the sample itself, and the mzData and mzXML files
        // the script made from it. All three have to give the points decoded from the sample.
        for (const std::string& input : {path, folder / "in.mzData", folder / "in3.mzXML"})
        {
            SCOPED_TRACE(input);
            const std::string kept = folder / "kept.tmp";
            const ToolRun run = Import(input, folder / "out.ims", "--keep-parse-file " + kept);
            ASSERT_EQ(run.status, 0) << run.output;
            // The lists must agree exactly, in order and without a tolerance. EXPECT_TRUE keeps
            // the points themselves out of the failure text.
            EXPECT_TRUE(ParsePoints(Python("tmppoints " + Quoted(kept))) == expected);
        }
    }
    // The intensities of the mzML spectrum "S1" copied into mzData as they stand.
    TempFolder folder;
    (void)Python("tinymzdata " + Quoted(Sample(kForeign + "tiny1.mzML1.1.mzML")) + " " +
                 Quoted(folder / "tiny.mzData"));
    const ToolRun run = Import(folder / "tiny.mzData", folder / "tiny.ims",
                               "--keep-parse-file " + Quoted(folder / "tiny.tmp"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ParsePoints(Python("tmppoints " + Quoted(folder / "tiny.tmp"))),
              (Points{{1, 6}, {2, 7}, {3, 8}, {4, 9}, {5, 10}}));
}

TEST(ImportTool, RefusesFilesWithoutRetentionTime)
{
    for (const char* name : {"tiny1.mzXML3.0.mzXML", "tiny1-compressed.mzXML3.0.mzXML",
                             "tiny1-centroided.mzXML3.0.mzXML"})
    {
        SCOPED_TRACE(name);
        TempFolder folder;
        const std::string input = Sample(kForeign + name);
        const ToolRun run = Import(input, folder / "out.ims");
        EXPECT_EQ(run.status, 1);
        // The whole output is compared, so the refusal has to be these two lines, the outer
        // failure first and its cause after it, with nothing printed besides.
        EXPECT_EQ(run.output,
                  input + ": In fct \"ParseMzXml::ScanIsStored\" : Unable to extract scan data, "
                          "bad format\nIn fct \"Attribue::CheckValueDefined\" : Attribue "
                          "\"retentionTime\" is not defined\n");
        EXPECT_FALSE(std::filesystem::exists(folder / "out.ims"));
    }
}

TEST(ImportTool, BinsTheSampleAsPythonDoes)
{
    const std::string path = Sample(kReadMzXml + "A1-0_A1.mzXML");
    for (const char* step : {"0.05", "0.25"})
    {
        SCOPED_TRACE(step);
        TempFolder folder;
        const ToolRun run = Import(path, folder / "a1.ims", std::string("--mass-step ") + step);
        ASSERT_EQ(run.status, 0) << run.output;

        // The script prints the width first and the values of the row after it; the loop stops
        // when no further number can be read.
        std::istringstream expected(Python("binrow " + Quoted(path) + " " + step));
        int width = 0;
        expected >> width;
        std::vector<std::int32_t> row;
        for (std::int32_t value = 0; expected >> value;)
            row.push_back(value);
        // The width from the decoded points: ceil(max / s) - floor(min / s) + 1.
        const Points points = ParsePoints(Python("points " + Quoted(path)));
        // The step is rounded to float and widened again, which makes 0.05 into 0.0500000007. That
        // can move a bin edge: for a mass of 2000 the quotient is 39999.9994, and its floor is
        // 39999 instead of 40000.
        const double s = float(std::strtod(step, nullptr));
        const auto [low, high] = std::minmax_element(points.begin(), points.end());
        // With masses from 100.03 to 100.27 and a step of 0.05 this gives ceil(2005.4) -
        // floor(2000.6) + 1 = 2006 - 2000 + 1 = 7 bins.
        EXPECT_EQ(width, int(std::ceil(high->first / s) - std::floor(low->first / s) + 1));
        // rfind with start position 0 can match at the beginning only, so this asks whether the
        // output starts with the text.
        EXPECT_EQ(run.output.rfind(folder / "a1.ims: " + std::to_string(width) + " x 1, ", 0),
                  0u)
            << run.output;

        MSDataAccess access;
        ASSERT_TRUE(access.Open(PathOf(folder / "a1.ims")));
        ASSERT_EQ(access.GetWidth(), width);
        ASSERT_EQ(access.GetHeight(), 1);
        NImage<std::int32_t> image;
        // The region runs to the last column, width - 1, while the target size is a count, width
        // by 1. One cell per bin lets the row be compared value by value.
        ASSERT_TRUE(access.ReadRegion(0, 0, width - 1, 0, QPoint(width, 1), image, nullptr));
        EXPECT_TRUE(std::vector<std::int32_t>(image[0], image[0] + width) == row);
    }
}

TEST(ImportTool, HandsOverThePrecursorOfANestedScan)
{
    // Takes the place of the receiver of precursors and copies what it is handed, so that the test
    // can look at it after the call.
    struct Recorder : PrecursorAnnotations
    {
        void CreatePrecursorAnnotations(const NFilePath& path,
                                        const std::vector<PrecursorPosition>& positions) override
        {
            paths.emplace_back(path.GetText());
            received = positions;
        }
        std::vector<std::string> paths;
        std::vector<PrecursorPosition> received;
    } recorder;
    TempFolder folder;
    MzXmlScan ms2 = Scan(2, "PT10S", {{445.2, 50}}, 2);
    ms2.inner = "<precursorMz precursorIntensity=\"120\">445.1</precursorMz>";
    MzXmlScan ms1 = Scan(1, "PT10S", {{400, 10}, {500, 20}});
    // The MS2 scan becomes a child element of the MS1 scan, so the reader meets it before the
    // outer scan is closed. The 2 passed to MzXml below counts both scans.
    ms1.inner = ScanElement(ms2);
    TempFolder::WriteBytes(folder / "in.mzXML", MzXml(ScanElement(ms1), 2));

    ParsedFileInformation information;
    information.m_inputPath = PathOf(folder / "in.mzXML");
    information.m_destinationFolder = PathOf(folder.Path());
    information.m_destinationName = "in.ims";
    ParsedTmpFileManager manager;
    manager.Init(ImportFormats::GetTypeIndex(37), information,
                 ParsedTmpFileManager::Parameters(0.5));
    ASSERT_TRUE(manager.CreateTmpFiles());
    ASSERT_TRUE(manager.PrepareParser(nullptr));
    ASSERT_TRUE(manager.RunParser());
    manager.CreateImageBuilder(nullptr);
    ASSERT_TRUE(manager.BuildImages())
        << manager.GetInformation().m_messages.GetImportError().GetText();
    // The temporary files are deleted before the precursors are handed over, so the hand-over has
    // to work without them.
    EXPECT_TRUE(manager.DeleteTmpFiles());
    manager.HandOverPrecursors(recorder);
    EXPECT_EQ(recorder.paths, std::vector<std::string>{folder / "in.ims"});
    ASSERT_EQ(recorder.received.size(), 1u);
    EXPECT_STREQ(recorder.received[0].label.GetText(), "2(ms 1)");
    // The image starts at the MS1 scan's lowest mass, 400, in steps of 0.5: (445.1 - 400) / 0.5 =
    // 90.2, rounded to column 90. The row is 0 because the file has a single MS1 scan.
    EXPECT_EQ(recorder.received[0].x, int(std::lround((445.1 - 400) / 0.5)));
    EXPECT_EQ(recorder.received[0].y, 0);
}

TEST(ImportTool, FailsOnDamagedInputWithTheCauseOrDecodesIt)
{
    const Points points = {{100.5, 10}, {200.25, 20}, {300.125, 30}};
    // Three pairs of 32-bit floats are 24 bytes, or 32 base64 characters without padding. The
    // cases cut this text: 16 characters are 12 bytes, which is one whole pair and half of the
    // next, and 9 characters end inside a group of four.
    const std::string packed = Base64(Pack(Flatten(points), 32, false));
    // The attributes are appended directly behind the fixed ones, so a text that is not empty has
    // to begin with a space.
    auto peaks = [](const std::string& attributes, const std::string& text) {
        return "<peaks precision=\"32\" byteOrder=\"network\" pairOrder=\"m/z-int\"" +
               attributes + ">" + text + "</peaks>";
    };
    // The count is separate from the data, so that a case can announce -3 or 2000000000 peaks over
    // the same three points.
    auto document = [&](const std::string& peaksElement, const std::string& retentionTime,
                        int msLevel = 1, const std::string& count = "3") {
        return MzXml("<scan num=\"1\" msLevel=\"" + std::to_string(msLevel) + "\" peaksCount=\"" +
                         count + "\" retentionTime=\"" + retentionTime + "\">" + peaksElement +
                         "</scan>",
                     1);
    };
    // Pieces of 7 characters put the line breaks inside the groups of four, so a decoder that
    // handles each line by itself would fail.
    std::string wrapped;
    for (std::size_t i = 0; i < packed.size(); i += 7)
        wrapped += packed.substr(i, 7) + "\n  ";
    TempFolder folder;
    // The external entity case names this file in its DOCTYPE. The loop below checks for every
    // case that the text does not turn up in the output.
    TempFolder::WriteBytes(folder / "secret.txt", "TOPSECRET");
    const std::string good = document(peaks("", packed), "PT1S");
    // Three masses stand against two intensities. The case built on this document expects an
    // import that keeps the scan but none of its points, with time 0 since the spectrum names
    // none.
    const std::string mzData =
        "<?xml version=\"1.0\"?>\n<mzData version=\"1.05\"><spectrumList count=\"1\"><spectrum "
        "id=\"1\"><spectrumDesc><spectrumSettings><spectrumInstrument msLevel=\"1\"/>"
        "</spectrumSettings></spectrumDesc><mzArrayBinary><data precision=\"64\" "
        "endian=\"little\" length=\"3\">" +
        Base64(Pack({1, 2, 3}, 64, true)) +
        "</data></mzArrayBinary><intenArrayBinary><data precision=\"32\" endian=\"little\" "
        "length=\"2\">" +
        Base64(Pack({6, 7}, 32, true)) + "</data></intenArrayBinary></spectrum></spectrumList>"
                                         "</mzData>";
    const std::string scan = "In fct \"ParseMzXml::ScanIsStored\" : Unable to extract scan data, "
                             "bad format\n";
    struct Case
    {
        const char* name;
        std::string document;
        std::string message; // the line printed; empty when the file imports
        Points points = {};  // what the parse file keeps when it imports
        // In seconds. The default fits the "PT1S" most cases use; the case in minutes expects 1.5
        // * 60 = 90.
        double time = 1;
    };
    const Case cases[] = {
        {"wrapped base64", document(peaks("", wrapped), "PT1S"), "", points},
        {"length not a multiple of 4", document(peaks("", packed.substr(0, 9)), "PT1S"),
         scan + "In fct \"MimeEncodedData::Decode\" : Base64 data ends inside a group\n"},
        {"short text", document(peaks("", packed.substr(0, 16)), "PT1S"), "",
         {{100.5, 10}}}, // two pairs declared short: what is there, with a warning
        {"invalid character", document(peaks("", "*" + packed.substr(1)), "PT1S"),
         scan + "In fct \"MimeEncodedData::Decode\" : Invalid character 0x2A in base64 data at "
                "position 0\n"},
        {"negative peaksCount", document(peaks("", packed), "PT1S", 1, "-3"),
         scan + "In fct \"ScanElt::SetStringsToType\" : Negative peaksCount value -3\n"},
        {"huge peaksCount", document(peaks("", packed), "PT1S", 1, "2000000000"), "", points},
        {"damaged zlib stream",
         document(peaks(" compressionType=\"zlib\" contentType=\"m/z-int\"", packed), "PT1S"),
         scan + "In fct \"ScanElt::Decode\" : Unable to uncompress scan. Error: 'data error'\n"},
        {"gzip", document(peaks(" compressionType=\"gzip\"", packed), "PT1S"),
         scan + "In fct \"ScanElt::SetStringsToType\" : No data compression is allowed but "
                "compressionType is 'gzip'\n"},
        {"msLevel 3", document(peaks("", packed), "PT1S", 3),
         scan + "In fct \"ScanElt::SetStringsToType\" : Unknown msLevel value 3\n"},
        {"MS2 without precursorIntensity",
         document(peaks("", packed) + "<precursorMz>445.1</precursorMz>", "PT1S", 2),
         scan + "In fct \"Attribue::CheckValueDefined\" : Attribue \"precursorIntensity\" is not "
                "defined\n"},
        {"minutes", document(peaks("", packed), "PT1.5M"), "", points, 90},
        {"external entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE mzXML [<!ENTITY x SYSTEM \"file://" +
             folder / "secret.txt" + "\">]>\n" + good.substr(good.find("<mzXML")),
         "no MS data format recognised\n"},
        {"mzData 1.04",
         "<?xml version=\"1.0\"?>\n<mzData version=\"1.04\"><spectrumList count=\"0\"/>"
         "</mzData>",
         "no MS data format recognised\n"},
        {"arrays of different lengths", mzData, "", {}, 0},
        {"not XML", "\x89PNG\r\n\x1a\n binary", "no MS data format recognised\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string input = folder / "in.xml";
        const std::string kept = folder / "kept.tmp";
        // The cases share one folder, so both results of the case before are removed; a left-over
        // file would otherwise be taken for this run's.
        std::filesystem::remove(kept);
        std::filesystem::remove(folder / "out.ims");
        TempFolder::WriteBytes(input, c.document);
        const ToolRun run = Import(input, folder / "out.ims", "--keep-parse-file " + kept);
        EXPECT_EQ(run.output.find("TOPSECRET"), std::string::npos);
        if (!c.message.empty())
        {
            EXPECT_EQ(run.status, 1);
            // Only the start of the output is compared, so the tool may print more behind the
            // expected cause.
            EXPECT_EQ(run.output.rfind(input + ": " + c.message, 0), 0u) << run.output;
            EXPECT_FALSE(std::filesystem::exists(folder / "out.ims"));
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.output;
        const TmpFile file = ReadTmpFile(kept);
        // The two ASSERTs guard the [0] accesses below; a failure here ends the whole test and not
        // just this case.
        ASSERT_EQ(file.images.size(), 1u);
        ASSERT_EQ(file.images[0].scans.size(), 1u);
        EXPECT_EQ(file.images[0].scans[0].points, c.points);
        EXPECT_EQ(file.images[0].scans[0].time, c.time);
    }
    // The two public files that are neither mzXML nor mzData.
    for (const char* name : {"ciphergen/tiny.xml", "tiny1.msd"})
    {
        SCOPED_TRACE(name);
        const std::string input = Sample(kForeign + name);
        const ToolRun run = Import(input, folder / "out.ims");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, input + ": no MS data format recognised\n");
    }
}

TEST(ImportTool, ImportsT2DFiles)
{
    // The points of the script's calibration, read back from the kept parse file by Python.
    TempFolder folder;
    const std::string input = folder / "run.t2d";
    // The script writes the T2D file and prints the points it holds. That text is the expectation,
    // compared below with what the same parser of points makes of the kept parse file.
    std::string points;
    ASSERT_EQ(RunShell("/usr/bin/python3 '" SPX_TEST_DATA_DIR "/import/t2d_samples.py' write " +
                           Quoted(input) + " 3 2 3",
                       points),
              0)
        << points;
    const std::string kept = folder / "kept.tmp";
    const ToolRun run = Import(input, folder / "run.ims", "--keep-parse-file " + Quoted(kept));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(folder / "run.ims"));
    EXPECT_EQ(ParsePoints(Python("tmppoints " + Quoted(kept))), ParsePoints(points));
}

TEST(ImportTool, ImportsTheTextExports)
{
    struct Case
    {
        const char* name;
        std::string document;
        // What the parse file must keep: in the first case the intensity -1 of the text comes out
        // as 0, and the point itself stays.
        Points points;
        std::string warning; // the line printed after a successful import
    };
    const Case cases[] = {
        {"Analyst", "S\tA\t1\t2\tScans\t1\nScan\t7\tTime\t1.5\tPoints\t2\n100\t5\n100.5\t-1\n",
         {{100, 5}, {100.5, 0}}, ""},
        {"Analyst announcing more scans than it holds",
         "S\tA\t1\t2\tScans\t3\nScan\t7\tTime\t1.5\tPoints\t1\n100\t5\n", {{100, 5}},
         ": warning: Error while getting scan header line in scan 2\n"},
        {"MassLynx", "$$ Export\nFUNCTION 1\n\nScan\t\t1\nRetention Time\t0.5\n\n100\t5\n",
         {{100, 5}}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string input = folder / "export.txt";
        TempFolder::WriteBytes(input, c.document);
        const ToolRun run =
            Import(input, folder / "run.ims", "--keep-parse-file " + Quoted(folder / "kept.tmp"));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(std::filesystem::exists(folder / "run.ims"));
        const TmpFile kept = ReadTmpFile(folder / "kept.tmp");
        ASSERT_EQ(kept.images.size(), 1u);
        ASSERT_EQ(kept.images[0].scans.size(), 1u);
        EXPECT_EQ(kept.images[0].scans[0].points, c.points);
        if (!c.warning.empty())
        {
            // Searched for anywhere in the output, because a successful import also prints a line
            // about the image it wrote.
            EXPECT_NE(run.output.find(input + c.warning), std::string::npos) << run.output;
        }
    }
}

TEST(ImportTool, RefusesAnnouncedCountsTheFileCannotHold)
{
    TempFolder folder;
    // What a small import costs, the measure of the growth.
    TempFolder::WriteBytes(folder / "small.mzXML",
                           MzXml(ScanElement(Scan(1, "PT1S", {{100, 1}, {101, 2}})), 1));
    // The resident size of this run is subtracted from that of each case below, so the limit
    // applies to what the announced counts add and not to the program itself.
    const MeasuredRun small = ImportMeasured(folder / "small.mzXML", folder / "small.ims");
    ASSERT_EQ(small.status, 0) << small.output;
    std::filesystem::remove(folder / "small.ims");

    // 1 GiB of zeros in about 1 MB, padded (bytes after the stream's end are ignored) so that
    // zlib's best ratio could give what the counts announce.
    Bytes bomb = ZeroBomb(1024);
    ASSERT_LT(bomb.size(), std::size_t(1100000));
    // Deflate gains at most about 1032 to 1, so 1100000 bytes could stand for some 1.135 * 10^9.
    // That covers the 2^30 bytes announced both by 2^29 values of 2 bytes and by 2^27 peaks of 8
    // bytes, and a check of the ratio alone cannot refuse the files.
    bomb.resize(1100000, 0);
    MzXmlScan bombScan = Scan(1, "PT1S", {});
    bombScan.peaks = "<peaks precision=\"32\" byteOrder=\"network\" compressionType=\"zlib\" "
                     "contentType=\"m/z-int\">" +
                     Base64(bomb) + "</peaks>";
    std::string bombScanText = ScanElement(bombScan);
    // 14 is the length of peaksCount="0", the attribute as ScanElement writes it for a scan
    // without points. If that text changed, find would give npos and replace would throw.
    bombScanText.replace(bombScanText.find("peaksCount=\"0\""), 14,
                         "peaksCount=\"134217728\"");
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string extension;
        std::string message;
    };
    // The numbers in the messages follow from the input. The file with the false trailer has one
    // spectrum of 320 + 8 = 328 bytes. The widest spectrum ends at (2^24 - 1)^2 = 281474943156225.
    // 2^24 values of 2 bytes make the 33554432 bytes that the bomb inflates past.
    const Case cases[] = {
        {"T2D zlib block announcing 2^29 values", T2D(std::int32_t(1) << 29, bomb, 2, 1), "t2d",
         "Bad data format in 'in.t2d': spectrum 1 announces 536870912 values (valueCount), more "
         "than an MS image has bins (16777216)\n"},
        {"T2D trailer announcing 2^31 - 1 spectra", T2D(4, Bytes(8, 1), 1, 2147483647), "t2d",
         "Bad data format in 'in.t2d': the trailer's spectrum count 2147483647 needs more than the "
         "328 bytes the file holds for spectra\n"},
        // Masses i^2 up to 2.8e14: far more bins than an image has at the mass step, which the
        // first of the spectra shows.
        {"T2D spectra of 2^24 zero values too wide at the mass step",
         T2D(std::int32_t(1) << 24, ZeroBomb(32), 2, 3, 1.0, 1.0, 3), "t2d",
         "MS image too wide in 'in.t2d': spectrum 1 (valueCount 16777216) takes the MS image to "
         "m/z 0.0000 to 281474943156225.0000, which at mass step 0.05 needs 5629498779238432 "
         "bins (at most 16777216); choose a larger mass step\n"},
        {"T2D zlib block inflating past its values", T2D(std::int32_t(1) << 24, bomb, 2, 1), "t2d",
         "decompress error in 'in.t2d': spectrum 1's data block (blockLength 1100000) inflates "
         "past the 33554432 bytes of its valueCount 16777216\n"},
        {"mzXML zlib peaks announcing 2^27 peaks", MzXml(bombScanText, 1), "mzXML",
         "In fct \"ParseMzXml::ScanIsStored\" : Unable to extract scan data, bad format\n"
         "In fct \"ScanElt::Decode\" : Bad data format: scan 1 announces 134217728 peaks "
         "(peaksCount), more than an MS image has bins (16777216)\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so that the listing at the end shows what this one run
        // left behind.
        TempFolder runFolder;
        const std::string input = runFolder / ("in." + c.extension);
        TempFolder::WriteBytes(input, c.bytes);
        const MeasuredRun run = ImportMeasured(input, runFolder / "out.ims");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, input + ": " + c.message);
        EXPECT_LE(run.cpuSeconds, 2.0);
        // Both sizes are in KiB, so the growth may be 100 MiB, about a tenth of what the bomb
        // holds once inflated.
        EXPECT_LE(run.maxResidentKiB - small.maxResidentKiB, 100 * 1024);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(runFolder.Path()))
            left.push_back(entry.path().filename().string());
        // Nothing but the input may remain: neither an output nor a temporary file next to it.
        EXPECT_EQ(left, std::vector<std::string>{"in." + c.extension});
    }
}

TEST(ImportTool, SaysWhyAnInputCannotBeRead)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "folder.mzXML");
    // Two links that point at each other can never be resolved, and opening one fails with ELOOP.
    // The first is created while its target does not exist yet, which a symbolic link allows.
    std::filesystem::create_symlink(folder / "loop2", folder / "loop1");
    std::filesystem::create_symlink(folder / "loop1", folder / "loop2");
    TempFolder::WriteBytes(folder / "locked.mzXML", MzXml(ScanElement(Scan(1, "PT1S", {})), 1));
    ASSERT_EQ(chmod((folder / "locked.mzXML").c_str(), 0), 0);
    // A pipe that nobody writes: opening it to read would wait for ever.
    ASSERT_EQ(mkfifo((folder / "pipe.mzXML").c_str(), 0600), 0);
    TempFolder::WriteBytes(folder / "run.mzML",
                           "<?xml version=\"1.0\"?><mzML version=\"1.1.0\"><run id=\"r\"/></mzML>");
    // 2 GB of zeros, sparse: the probes must give up at its start.
    {
        const int descriptor = open((folder / "zeros").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(descriptor, 0);
        // Extending an empty file with ftruncate leaves a hole that reads as zeros and takes up no
        // blocks on a file system with sparse files.
        ASSERT_EQ(ftruncate(descriptor, off_t(2) << 30), 0);
        close(descriptor);
    }
    struct Case
    {
        const char* name;
        bool needsNonRoot;
        std::string message;
    };
    const Case cases[] = {
        {"missing", false, std::string("cannot be read: ") + std::strerror(ENOENT)},
        {"folder.mzXML", false, "is a folder"},
        {"loop1", false, std::string("cannot be read: ") + std::strerror(ELOOP)},
        {"locked.mzXML", true, std::string("cannot be read: ") + std::strerror(EACCES)},
        {"zeros", false, "no MS data format recognised"},
        {"pipe.mzXML", false, "is not a regular file"},
        {"run.mzML", false,
         "no MS data format recognised: mzML files are not read; convert them to mzXML"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Root reads a file without read permission.
        if (c.needsNonRoot && geteuid() == 0)
            continue;
        const ToolRun run = Import(folder / c.name, folder / "out.ims");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, folder / c.name + ": " + c.message + "\n");
        EXPECT_FALSE(std::filesystem::exists(folder / "out.ims"));
    }
    // This file can be read, so there is no reason to describe; that its format is unknown is
    // reported elsewhere, by the detection.
    EXPECT_EQ(DescribeUnreadableInput(PathOf(folder / "zeros")).GetText(), std::string());
    EXPECT_EQ(DetectMSDataFileType(PathOf(folder / "folder.mzXML")), ImportFormats::kNoFormat);
    EXPECT_EQ(DetectMSDataFileType(PathOf(folder / "pipe.mzXML")), ImportFormats::kNoFormat);
    EXPECT_STREQ(DescribeUnreadableInput(PathOf(folder / "pipe.mzXML")).GetText(),
                 "is not a regular file");

    // The import window's path, when the user named the format: the run refuses the pipe
    // before its reader opens it.
    ParsedFileInformation information;
    information.m_inputPath = PathOf(folder / "pipe.mzXML");
    information.m_destinationFolder = PathOf(folder.Path());
    information.m_destinationName = NStr("pipe.ims");
    ParsedTmpFileManager manager;
    manager.Init(ImportFormats::GetTypeIndex(37), information,
                 ParsedTmpFileManager::Parameters(0.05));
    TakeEveryImage questions;
    // The refusal is checked at two points: here, when the questions would be asked, and below in
    // RunParser, for a caller that goes on regardless. Both must give the same message.
    EXPECT_FALSE(manager.AskBeforeRun(questions));
    EXPECT_STREQ(manager.GetInformation().m_messages.GetImportError().GetText(),
                 "The file 'pipe.mzXML' is not a regular file.");
    // The result of PrepareParser is left open on purpose of the check: it is RunParser that has
    // to answer false. The temporary files can still be deleted afterwards.
    ASSERT_TRUE(manager.CreateTmpFiles());
    (void)manager.PrepareParser(nullptr);
    EXPECT_FALSE(manager.RunParser());
    EXPECT_STREQ(manager.GetInformation().m_messages.GetImportError().GetText(),
                 "The file 'pipe.mzXML' is not a regular file.");
    EXPECT_TRUE(manager.DeleteTmpFiles());
}

TEST(ImportTool, KeepsANegativeRetentionTime)
{
    TempFolder folder;
    TempFolder::WriteBytes(folder / "in.mzXML",
                           MzXml(ScanElement(Scan(1, "PT-1S", {{400, 10}, {401, 20}})) +
                                     ScanElement(Scan(2, "PT2S", {{400, 5}})),
                                 2));
    ParsedFileInformation information;
    information.m_inputPath = PathOf(folder / "in.mzXML");
    information.m_destinationFolder = PathOf(folder.Path());
    information.m_destinationName = "in.ims";
    ParsedTmpFileManager manager;
    manager.Init(ImportFormats::GetTypeIndex(37), information,
                 ParsedTmpFileManager::Parameters(0.5));
    ASSERT_TRUE(manager.CreateTmpFiles());
    ASSERT_TRUE(manager.PrepareParser(nullptr));
    ASSERT_TRUE(manager.RunParser())
        << manager.GetInformation().m_messages.GetImportError().GetText();
    manager.CreateImageBuilder(nullptr);
    ASSERT_TRUE(manager.BuildImages())
        << manager.GetInformation().m_messages.GetImportError().GetText();
    EXPECT_TRUE(manager.DeleteTmpFiles());

    // The reference points into the image builder that the manager holds, so the manager has to
    // outlive its use. at(0) throws when no image was built, which fails the test.
    const ReduceImageManager::BuiltImage& image = manager.GetImageBuilder()->GetImages().at(0);
    ASSERT_NE(image.gelId, nullptr);
    Ptr<Gel> gel;
    ASSERT_TRUE(OpenGel(*image.gelId, gel));
    const MSImageAxes& axes = *gel->GetAxes();
    // One row per scan, with the time of the file on the axis: -1 must come back as -1, neither
    // cut off at 0 nor turned into 1.
    ASSERT_EQ(axes.GetYAxis()->GetSize(), 2);
    EXPECT_EQ(axes.GetYAxis()->GetValue(0), -1.0);
    EXPECT_EQ(axes.GetYAxis()->GetValue(1), 2.0);
}

// ---- Imports over an existing MS-Run ----

namespace
{
/// An mzXML file of scanCount scans of pointCount points each between m/z 200 and 1200.
std::string RandomRun(int scanCount, int pointCount)
{
    // The fixed seed makes each call with the same counts return the same document, so a failure
    // can be repeated with the same input.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> mass(200, 1200);
    std::uniform_real_distribution<double> intensity(0, 1e6);
    std::string scans;
    for (int n = 1; n <= scanCount; ++n)
    {
        Points points;
        for (int k = 0; k < pointCount; ++k)
            points.emplace_back(mass(random), intensity(random));
        // The masses are drawn in random order; sorting puts the points of a scan in ascending
        // order of mass.
        std::sort(points.begin(), points.end());
        scans += ScanElement(Scan(n, "PT" + std::to_string(n) + "S", points));
    }
    return MzXml(scans, scanCount);
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to be comparable with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
}

/// The file at path is a whole MS-Run: its image opens and its tag store reads to its end,
/// with the identifiers of an MS-Run.
void ExpectCompleteRun(const std::string& path)
{
    MSDataAccess access;
    EXPECT_TRUE(access.Open(PathOf(path)));
    TagParts parts;
    EXPECT_TRUE(ReadTagParts(parts, PathOf(path)));
    GlobalID identifier;
    // Starts at a value other than the expected 1, so that a read which leaves it untouched cannot
    // pass.
    std::int32_t kind = -1;
    GelInfo info;
    EXPECT_NE(parts.Get(kIdentifiersSlot), nullptr);
    EXPECT_TRUE(ReadFileIdentifiers(PathOf(path), identifier, kind, info));
    EXPECT_EQ(kind, 1);
}

// FillUpTo counts in units of this size and answers false on a file system whose f_frsize differs.
constexpr std::uint64_t kPage = 4096;

/// A tmpfs of some bytes mounted on an empty folder while it lives; only root may mount one.
class SmallDisk
{
public:
    SmallDisk(const std::string& folder, std::uint64_t bytes) : m_folder(folder)
    {
        // The mount is tried for root only and may fail even then; either way the object exists
        // and IsMounted tells whether the folder is a small disk.
        m_mounted = geteuid() == 0 && mount("tmpfs", folder.c_str(), "tmpfs", 0,
                                            ("size=" + std::to_string(bytes)).c_str()) == 0;
    }
    // The destructor unmounts the folder, so a copy would unmount it a second time.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk()
    {
        // MNT_DETACH takes the file system out of the folder at once even if something still has a
        // file open there; a plain unmount would fail as busy.
        if (m_mounted)
            (void)umount2(m_folder.c_str(), MNT_DETACH);
    }
    [[nodiscard]] bool IsMounted() const { return m_mounted; }

private:
    std::string m_folder;
    bool m_mounted = false;
};

/// Fills the file system of path with a file there until pages pages are left.
bool FillUpTo(const std::string& path, std::uint64_t pages)
{
    struct statvfs status;
    // The parent folder is asked because the file does not exist yet. The last condition also
    // protects the unsigned subtraction below, which would wrap if fewer pages were free than are
    // to be left.
    if (statvfs(std::filesystem::path(path).parent_path().c_str(), &status) != 0 ||
        status.f_frsize != kPage || status.f_bavail <= pages)
        return false;
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (descriptor < 0)
        return false;
    // posix_fallocate reserves real blocks, where a sparse file would use up nothing, and returns
    // an error number instead of -1. With 4000 pages free and 1000 to leave, 3000 * 4096 =
    // 12288000 bytes are taken.
    const bool filled =
        posix_fallocate(descriptor, 0, off_t((status.f_bavail - pages) * kPage)) == 0;
    close(descriptor);
    // The free space is read again, since the file system may have used pages of its own; the
    // answer is true only if exactly the wanted number is left.
    return filled && statvfs(path.c_str(), &status) == 0 && status.f_bavail == pages;
}

/// spexia3-import of input into output/// spexia3-import of input into output, its temporary files under temporary, its output dropped.
pid_t StartImport(const std::string& input, const std::string& output, const std::string& temporary)
{
    // The child gets a copy of the environment in which any TMPDIR is replaced, so the variables
    // of the test process stay as they are.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!std::string_view(*entry).starts_with("TMPDIR="))
            environment.emplace_back(*entry);
    environment.push_back("TMPDIR=" + temporary);
    // The pointers are taken after the last string was added: a later push_back could move the
    // strings and leave the pointers dangling.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments{kTool, "--mass-step", "0.1", input, output};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams go to /dev/null. With a pipe, somebody would have to read it, or the import
    // could block on a full one and send no more file events.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    // posix_spawn returns an error number on failure and leaves the pid unspecified then, so -1 is
    // set again for the caller. A valid pid has to be waited for by the caller.
    if (posix_spawn(&child, kTool.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

/// The file events of one folder: creations, opens, writes, closes, renames and deletions.
class FolderEvents
{
public:
    explicit FolderEvents(const std::string& folder)
        : m_descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // The watch covers the direct entries of the folder and not those of its subfolders.
        // Non-blocking reads keep Take from hanging, and close-on-exec keeps the descriptor out of
        // the import.
        if (m_descriptor < 0 || inotify_add_watch(m_descriptor, folder.c_str(),
                                                  IN_CREATE | IN_OPEN | IN_MODIFY | IN_CLOSE_WRITE |
                                                      IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE) < 0)
            ADD_FAILURE() << "cannot watch " << folder;
    }
    FolderEvents(const FolderEvents&) = delete;
    FolderEvents& operator=(const FolderEvents&) = delete;
    ~FolderEvents() { close(m_descriptor); }

    /// The events that arrive within milliseconds (none when none do).
    int Take(int milliseconds)
    {
        pollfd wanted{m_descriptor, POLLIN, 0};
        // Covers the timeout (0) and an error (-1) alike; both count as no events.
        if (poll(&wanted, 1, milliseconds) <= 0)
            return 0;
        // The alignment is needed because the bytes are read through an inotify_event pointer
        // below.
        alignas(inotify_event) char buffer[65536];
        const ssize_t n = read(m_descriptor, buffer, sizeof buffer);
        int count = 0;
        for (ssize_t at = 0; at < n;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Records differ in length: each is the fixed header plus len bytes of padded name. A
            // failed read gives n = -1, and the loop does not run at all.
            at += ssize_t(sizeof(inotify_event) + event->len);
            ++count;
        }
        return count;
    }

private:
    int m_descriptor;
};

/// Imports input into output, killing the import once point events were seen in output's
/// folder (at once for 0); answers the events seen until it ended or was killed.
int ImportKilledAt(int point, const std::string& input, const std::string& output,
                   const std::string& temporary)
{
    // The watch is set up before the import starts, so that its first events are counted too.
    FolderEvents events(std::filesystem::path(output).parent_path());
    const pid_t child = StartImport(input, output, temporary);
    if (child < 0)
    {
        ADD_FAILURE() << "cannot start " << kTool;
        return 0;
    }
    int seen = 0;
    int status = 0;
    for (;;)
    {
        // Tested before the first wait, so point 0 kills at once. Events arrive in batches, so the
        // count may go past the point: with 4 seen and a batch of 3, a point of 5 kills at 7.
        // INT_MAX is out of reach and lets the import finish.
        if (seen >= point)
        {
            kill(child, SIGKILL);
            (void)waitpid(child, &status, 0);
            return seen;
        }
        // The wait is at most 2 ms, so that the end of the child is also noticed when no further
        // event comes.
        seen += events.Take(2);
        if (waitpid(child, &status, WNOHANG) == child)
            break;
    }
    // Events may have been queued between the last Take and the child's end; they are fetched here
    // so that a full run gives the full count.
    for (int more; (more = events.Take(0)) > 0;)
        seen += more;
    // Only an import that was not killed gets here, and it has to have succeeded.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return seen;
}
} // namespace

TEST(ImportTool, AFailedWriteKeepsThePreviousRun)
{
    struct Case
    {
        const char* name;
        bool fullDisk; // a real file system filled up, else a file size limit
        const char* reason;
    };
    for (const Case& c : {Case{"file size limit", false, "File too large"},
                          Case{"full file system", true, "The disk is full"}})
    {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string input = folder / "in.mzXML";
        TempFolder::WriteBytes(input, RandomRun(200, 20));
        const std::string out = folder / "out";
        const std::string output = out + "/run.ims";
        std::filesystem::create_directories(out);
        // Declared after the folder and so destroyed before it: the disk is unmounted before the
        // folder beneath is cleaned up, also on continue and after a failed ASSERT.
        std::optional<SmallDisk> disk;
        if (c.fullDisk)
        {
            disk.emplace(out, 16 << 20);
            if (!disk->IsMounted())
            {
                std::printf("%s: skipped, no tmpfs can be mounted (root only)\n", c.name);
                continue;
            }
        }
        ASSERT_EQ(Import(input, output, "--mass-step 0.5").status, 0);
        const std::string previous = TempFolder::ReadBytes(output);
        // The second import takes the same input at the same step, so the end of the image in the
        // first result tells where the image of the second will end.
        MSImageFile::Header header;
        ASSERT_TRUE(MSImageFile::IsMSImageFile(PathOf(output), header));
        // The parts of the new MS-Run need another page behind its image.
        ASSERT_GT(previous.size(), header.endOffset + kPage);
        std::vector<std::string> files{"run.ims"};
        std::optional<FileSizeLimit> limit;
        // The pages are rounded up: an image ending at 10000 needs (10000 + 4095) / 4096 = 3
        // pages, or 12288 bytes. Less than one page is then left behind the image, while the
        // ASSERT above showed that the rest needs more.
        if (c.fullDisk)
        {
            // The new image fits, its parts do not: a disk that fills up behind the image.
            ASSERT_TRUE(FillUpTo(out + "/filler", (header.endOffset + kPage - 1) / kPage));
            // FilesIn returns sorted names, and "filler" comes before "run.ims".
            files.insert(files.begin(), "filler");
        }
        else
            limit.emplace(header.endOffset);
        const ToolRun run = Import(input, output, "--mass-step 0.5");
        // Lifted before the results are read, so that the limit applies to the import alone.
        limit.reset();
        EXPECT_EQ(run.status, 1);
        // One message naming the file and the reason, no box of the MS-Run before it.
        EXPECT_EQ(run.output, input + ": Error while saving MS image. run.ims: " + c.reason + "\n");
        // The old file must be the same byte for byte, and the listing after it shows that no
        // partly written file stays beside it.
        EXPECT_TRUE(TempFolder::ReadBytes(output) == previous);
        EXPECT_EQ(FilesIn(out), files);
    }
}

TEST(ImportTool, AKilledImportLeavesThePreviousRunOrACompleteNewOne)
{
    TempFolder folder;
    const std::string input = folder / "in.mzXML";
    TempFolder::WriteBytes(input, RandomRun(200, 300));
    const std::string output = folder / "out/run.ims";
    std::filesystem::create_directories(folder / "out");
    std::filesystem::create_directories(folder / "tmp");
    // A run to the end counts the file events of a whole import; this is the range from which the
    // points to kill at are drawn.
    const int total = ImportKilledAt(INT_MAX, input, output, folder / "tmp");
    ASSERT_GT(total, 0);
    ExpectCompleteRun(output);
    std::string previous = TempFolder::ReadBytes(output);
    std::mt19937 random(11);
    // Both ends belong to the range: 0 kills right after the start, and total kills at the last
    // event, when the import may already be done.
    std::uniform_int_distribution<int> points(0, total);
    int replaced = 0;
    for (int i = 0; i < 30; ++i)
    {
        const int point = points(random);
        SCOPED_TRACE("killed after " + std::to_string(point) + " of " + std::to_string(total) +
                     " file events");
        (void)ImportKilledAt(point, input, output, folder / "tmp");
        // Unchanged bytes mean that the previous run survived. Any difference means that the
        // output was replaced, and then it has to be a complete run, which becomes the previous
        // one for the next round.
        const std::string now = TempFolder::ReadBytes(output);
        if (now == previous)
            continue;
        ExpectCompleteRun(output);
        previous = now;
        ++replaced;
    }
    // Recorded but not checked, because how many of the kills come after the replacement depends
    // on timing.
    RecordProperty("replaced", replaced);
    // The next import takes the place of the killed ones' temporary files.
    ASSERT_GT(ImportKilledAt(INT_MAX, input, output, folder / "tmp"), 0);
    ExpectCompleteRun(output);
    // After a successful import the output folder holds the run alone, with no remains of the up
    // to 30 killed ones.
    EXPECT_EQ(FilesIn(folder / "out"), std::vector<std::string>{"run.ims"});
}
