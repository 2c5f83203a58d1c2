// The warp between two imports of a public sample at mass steps 0.5 and 1, against the column
// table an outside script computes from the two runs' m/z values.
#include "match/Warp1D.h"

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/Gel.h"
#include "msrun/GelID.h"
#include "msrun/MSImageAxes.h"

#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if defined(SPX_IMPORT_TOOL) && defined(SPX_SAMPLES_DIR) && defined(SPX_TEST_OUTPUT_DIR)
namespace
{
const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";

// Single quotes keep spaces and shell metacharacters in one argument. The path itself must hold no
// single quote, which would end the quoting early.
std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// Failed expectations here don't stop the test, so the result can be null and the caller has to
// check it. massStep goes into the command line unquoted.
Ptr<Gel> Import(const std::string& ims, const char* massStep)
{
    std::string output;
    EXPECT_EQ(RunShell(std::string(SPX_IMPORT_TOOL) + " --mass-step " + massStep + " " +
                             Quoted(kSample) + " " + Quoted(ims),
                         output),
              0)
        << output;
    GelID id;
    Ptr<Gel> gel;
    EXPECT_TRUE(id.Register(NFilePath(NFilePath::Empty(), NStr(ims.c_str()))));
    EXPECT_TRUE(OpenGel(id, gel));
    EXPECT_TRUE(gel.Get() != nullptr && gel->EnsureImage());
    return gel;
}

// The m/z values of gel's columns, one per line.
void WriteMz(const Gel& gel, const std::string& path)
{
    std::ofstream out(path);
    const ImageAxes::Axis* axis = gel.GetAxes()->GetXAxis();
    char text[64];
    for (int i = 0; i < axis->GetSize(); ++i)
    {
        // 17 significant digits bring a double back unchanged, so the script starts from the same
        // m/z values as the warp.
        std::snprintf(text, sizeof text, "%.17g\n", axis->GetValue(i));
        out << text;
    }
}
} // namespace

TEST(WarpSample, ColumnTableMatchesAnOutsideComputation)
{
    if (!std::filesystem::exists(kSample))
        GTEST_SKIP() << "no public samples: run scripts/setup.sh";
    TempFolder temp;
    Ptr<Gel> fine = Import(temp / "fine.ims", "0.5");
    Ptr<Gel> coarse = Import(temp / "coarse.ims", "1");
    ASSERT_TRUE(fine.Get() != nullptr && coarse.Get() != nullptr);
    const int fineWidth = fine->GetAxes()->GetXAxis()->GetSize();
    const int coarseWidth = coarse->GetAxes()->GetXAxis()->GetSize();
    ASSERT_GT(coarseWidth, 100);
    // Half the mass step gives about twice the columns. The tolerance covers the ends of the
    // range: 1000 coarse columns allow 1998 to 2002 fine ones.
    EXPECT_NEAR(fineWidth, 2 * coarseWidth, 2);

    Warp1D forward;
    // The finer run is the reference, so the table has one entry per fine column, naming a coarse
    // column. Without anchors only the m/z calibration shapes it.
    ASSERT_TRUE(ComputeWarp1DFromAnchors(fine.Get(), coarse.Get(), AnchorList(), &forward, nullptr,
                                         nullptr));
    ASSERT_TRUE(forward.IsXInAxisUnits());
    const NVector<float>& columns = forward.GetXTable();
    ASSERT_EQ(columns.GetCount(), fineWidth);

    const std::string folder = std::string(SPX_TEST_OUTPUT_DIR) + "/match";
    std::filesystem::create_directories(folder);
    WriteMz(*fine, folder + "/warp-fine-mz.txt");
    WriteMz(*coarse, folder + "/warp-coarse-mz.txt");
    std::string output;
    ASSERT_EQ(RunShell("/usr/bin/python3 " + Quoted(SPX_TEST_SOURCE_DIR "/warp_columns.py") +
                             " " + Quoted(folder + "/warp-fine-mz.txt") + " " +
                             Quoted(folder + "/warp-coarse-mz.txt"),
                         output),
              0)
        << output;
    std::istringstream lines(output);
    std::vector<float> expected;
    // Reading stops at the first token that is no number, so stray script output shortens the list
    // and fails the size check below.
    for (float v = 0; lines >> v;)
        expected.push_back(v);
    ASSERT_EQ(int(expected.size()), fineWidth);
    int differences = 0;
    // The count goes up only for a mismatch and runs on past the tenth, the last one reported
    // singly: 25 mismatches give 10 column messages and a final count of 25.
    for (int c = 0; c < fineWidth; ++c)
        if (columns[c] != expected[c] && ++differences <= 10)
            ADD_FAILURE() << "column " << c << ": " << columns[c] << " against " << expected[c];
    EXPECT_EQ(differences, 0);
}
#endif
