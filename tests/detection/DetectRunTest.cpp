// The detection driver end to end: a run written by an outside script, imported by the console
// program, detected, deisotoped and scored.
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#if defined(SPX_DETECT_RUN) && defined(SPX_IMPORT_TOOL) && defined(SPX_BENCH_DETECTION_DIR)
namespace
{
// Single quotes keep blanks and dollar signs in the path literal for the shell. A single quote
// inside the path would end the quoting early, so callers must pass paths without one.
std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

/// "name value" lines of the scorer.
std::map<std::string, double> Scores(const std::string& output)
{
    // A line counts only if a number follows its first word, and the first value of a name wins
    // over later ones. For the two lines "recall 0.97" and "precision 1", each ended by a newline,
    // at goes 0, 12, 24 and the loop stops at 24, the size.
    std::map<std::string, double> scores;
    // Room for the 63 characters that "%63s" may store and the terminating zero.
    char name[64];
    double value = 0;
    std::size_t at = 0;
    while (at < output.size())
    {
        // On a last line without a newline end is npos: substr then cuts the huge count down to
        // the rest of the text, and the step at the bottom sets at to the size, which ends the
        // loop.
        const std::size_t end = output.find('\n', at);
        const std::string line = output.substr(at, end - at);
        if (std::sscanf(line.c_str(), "%63s %lf", name, &value) == 2 && !scores.count(name))
            scores[name] = value;
        at = end == std::string::npos ? output.size() : end + 1;
    }
    return scores;
}
} // namespace

// Later commands read the files that earlier ones wrote, hence ASSERT_EQ on each exit status: the
// script writes the mzXML and the truth, the import makes the MS-Run file, the detection writes
// two lists and the scorer holds these against the truth.
TEST(DetectRun, FindsTheFeaturesOfARunWrittenOutside)
{
    TempFolder temp;
    const std::string mzxml = temp / "run.mzXML";
    const std::string truth = temp / "truth.tsv";
    const std::string ims = temp / "run.ims";
    const std::string found = temp / "found.tsv";
    const std::string isotopes = temp / "isotopes.tsv";
    std::string output;
    ASSERT_EQ(RunShell("/usr/bin/python3 " + Quoted(std::string(SPX_TEST_DATA_DIR) +
                                               "/../detection/write_small_mzxml.py") +
                      " " + Quoted(mzxml) + " " + Quoted(truth),
                  output),
              0)
        << output;
    ASSERT_EQ(RunShell(std::string(SPX_IMPORT_TOOL) + " --mass-step 0.05 " + Quoted(mzxml) + " " +
                      Quoted(ims),
                  output),
              0)
        << output;
    // Taken after the import and before the detection, so that the comparison below shows whether
    // detecting altered its input.
    const std::string before = TempFolder::ReadBytes(ims);
    // The directory macro is joined to the file name at compile time, so it must expand to a
    // string literal.
    ASSERT_EQ(RunShell(std::string(SPX_DETECT_RUN) + " --parameters " +
                      Quoted(SPX_BENCH_DETECTION_DIR "/parameters.xml") + " " + Quoted(ims) +
                      " " + Quoted(found) + " " + Quoted(isotopes),
                  output),
              0)
        << output;
    EXPECT_NE(output.find("read "), std::string::npos) << output;
    EXPECT_EQ(TempFolder::ReadBytes(ims), before) << "the MS-Run file changed";
    const std::string groups = TempFolder::ReadBytes(found);
    // Only the text before the first newline is compared, which pins the column names and their
    // order.
    EXPECT_EQ(groups.substr(0, groups.find('\n')), "mz\trt\tcharge\tintensity\tisotopes");
    const std::string peaks = TempFolder::ReadBytes(isotopes);
    EXPECT_EQ(peaks.substr(0, peaks.find('\n')), "mz\trt\tcharge\tintensity");

    // The empty option scores the feature list, "--isotopes " the isotope list, both against the
    // same truth. The trailing blank keeps the option apart from the quoted path after it.
    for (const char* option : {"", "--isotopes "})
    {
        const std::string list = *option == 0 ? found : isotopes;
        ASSERT_EQ(RunShell("/usr/bin/python3 " + Quoted(SPX_BENCH_DETECTION_DIR "/score_features.py") +
                          " " + option + Quoted(truth) + " " + Quoted(list),
                      output),
                  0)
            << output;
        const std::map<std::string, double> scores = Scores(output);
        // at() throws if the scorer printed no such line, so a missing score fails the test
        // instead of reading as 0.
        EXPECT_GE(scores.at("recall"), 0.95) << option << output;
        EXPECT_GE(scores.at("precision"), 0.95) << option << output;
    }
}

// The same chain with --detector 1 and that detector's own parameter file. Two lists are written,
// but only the isotope list is scored.
TEST(DetectRun, FirstDetectorFindsTheIsotopesOfARunWrittenOutside)
{
    TempFolder temp;
    const std::string mzxml = temp / "run.mzXML";
    const std::string truth = temp / "truth.tsv";
    const std::string ims = temp / "run.ims";
    const std::string found = temp / "found.tsv";
    const std::string isotopes = temp / "isotopes.tsv";
    std::string output;
    ASSERT_EQ(RunShell("/usr/bin/python3 " + Quoted(std::string(SPX_TEST_DATA_DIR) +
                                               "/../detection/write_small_mzxml.py") +
                      " " + Quoted(mzxml) + " " + Quoted(truth),
                  output),
              0)
        << output;
    ASSERT_EQ(RunShell(std::string(SPX_IMPORT_TOOL) + " --mass-step 0.05 " + Quoted(mzxml) + " " +
                      Quoted(ims),
                  output),
              0)
        << output;
    ASSERT_EQ(RunShell(std::string(SPX_DETECT_RUN) + " --detector 1 --parameters " +
                      Quoted(SPX_BENCH_DETECTION_DIR "/parameters1.xml") + " " + Quoted(ims) +
                      " " + Quoted(found) + " " + Quoted(isotopes),
                  output),
              0)
        << output;
    ASSERT_EQ(RunShell("/usr/bin/python3 " + Quoted(SPX_BENCH_DETECTION_DIR "/score_features.py") +
                      " --isotopes " + Quoted(truth) + " " + Quoted(isotopes),
                  output),
              0)
        << output;
    const std::map<std::string, double> scores = Scores(output);
    EXPECT_GE(scores.at("recall"), 0.95) << output;
    EXPECT_GE(scores.at("precision"), 0.95) << output;
}

// Status 2 is expected for a command line that cannot be used, status 1 for a well-formed one
// whose files are missing or hold values out of range.
TEST(DetectRun, FailsWithTheFirstError)
{
    TempFolder temp;
    std::string output;
    struct Case
    {
        const char* what;
        std::string arguments;
        int status;
    };
    const std::string bad = temp / "bad.xml";
    TempFolder::WriteBytes(bad, "<P><Deisotope_Parameters><MinCharge>0</MinCharge>"
                                "</Deisotope_Parameters></P>");
    const Case cases[] = {
        {"no arguments", "", 2},
        {"unknown option", "--fast a.ims b.tsv", 2},
        {"bad region", "--region 1,2,3 a.ims b.tsv", 2},
        {"unknown detector", "--detector 3 a.ims b.tsv", 2},
        {"missing run", Quoted(temp / "none.ims") + " " + Quoted(temp / "f.tsv"), 1},
        {"missing parameters", "--parameters " + Quoted(temp / "none.xml") + " a.ims b.tsv", 1},
        {"parameters out of range", "--parameters " + Quoted(bad) + " a.ims b.tsv", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunShell(std::string(SPX_DETECT_RUN) + " " + c.arguments, output), c.status)
            << c.what << ": " << output;
}

TEST(DetectRun, TwoProcessesFindTheSamePeaks)
{
    TempFolder temp;
    const std::string mzxml = temp / "run.mzXML";
    const std::string truth = temp / "truth.tsv";
    const std::string ims = temp / "run.ims";
    std::string output;
    ASSERT_EQ(
        RunShell("/usr/bin/python3 " +
                     Quoted(std::string(SPX_TEST_DATA_DIR) + "/../detection/write_small_mzxml.py") +
                     " " + Quoted(mzxml) + " " + Quoted(truth),
                 output),
        0)
        << output;
    ASSERT_EQ(RunShell(std::string(SPX_IMPORT_TOOL) + " --mass-step 0.05 " + Quoted(mzxml) + " " +
                           Quoted(ims),
                       output),
              0)
        << output;
    // The second process runs on one processor: its reading threads take turns.
    const bool pin = RunShell("command -v taskset > /dev/null", output) == 0;
    for (const char* detector : {"2", "1"})
    {
        // Run 0 starts plainly, run 1 on processor 0 if taskset was found. Without taskset two
        // plain runs are compared.
        std::string lists[2];
        for (int run = 0; run < 2; ++run)
        {
            // Each run keeps its own isotope list for the comparison; both write the same
            // features.tsv, which is not read back.
            const std::string isotopes = temp / ("isotopes" + std::to_string(run) + ".tsv");
            ASSERT_EQ(
                RunShell(std::string(run == 1 && pin ? "taskset -c 0 " : "") +
                             SPX_DETECT_RUN " --detector " + detector + " --parameters " +
                             Quoted(std::string(SPX_BENCH_DETECTION_DIR) +
                                    (*detector == '1' ? "/parameters1.xml" : "/parameters.xml")) +
                             " " + Quoted(ims) + " " + Quoted(temp / "features.tsv") + " " +
                             Quoted(isotopes),
                         output),
                0)
                << output;
            lists[run] = TempFolder::ReadBytes(isotopes);
        }
        // Two empty lists would be equal as well, so more than 10 lines must be there before
        // equality means anything.
        EXPECT_GT(std::count(lists[0].begin(), lists[0].end(), '\n'), 10) << detector;
        EXPECT_EQ(lists[0], lists[1]) << "detector " << detector;
    }
}
#endif
