/*
 * Times the import of a generated tab-separated results file into annotations on a gel, next to a
 * baseline that only splits the same file into fields. WriteTable produces the file from pixel
 * positions, and LinearAxis maps the values read back onto those pixels, so the constants of the
 * two must agree. The import benchmark builds a new gel for each pass and checks the number of
 * annotations made, while the category registry and the annotation model are set up once before
 * the loop.
 */
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationManager.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/Gel.h"
#include "msrun/MSImageAxes.h"
#include "prefs/SharedCategoryData.h"
#include "results/QuorinResults.h"

#include "MessageRecorder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

// The identification import of a generated table (random m/z and times over a 20 000 x 4 000
// MS-Run, a tenth of the rows on pixels shared with another row), answered "Yes", against a
// plain split of the same file into fields.
namespace
{
constexpr int kWidth = 20000;
constexpr int kHeight = 4000;

class LinearAxis : public ImageAxes::Axis
{
public:
    LinearAxis(double origin, double step, int size, int unit)
        : m_origin(origin), m_step(step), m_size(size)
    {
        m_unit = unit;
    }
    double GetValue(int index) const override { return m_origin + m_step * index; }
    int GetIndex(double value) const override
    {
        // Adding 0.5 before the cut rounds to the nearest pixel: with origin 300 and step 0.05,
        // 300.13 gives 2.6 + 0.5 = 3.1, so index 3. The range is tested on the double, because
        // int() would turn -0.4 into 0 and could overflow on far values.
        const double i = (value - m_origin) / m_step + 0.5;
        return i >= 0 && i < m_size ? int(i) : kNoPixel;
    }
    int GetSize() const override { return m_size; }
    void Crop(int, int) override {}
    std::unique_ptr<Axis> Clone() const override
    {
        return std::make_unique<LinearAxis>(m_origin, m_step, m_size, m_unit);
    }
    void Clear() override {}

private:
    double m_origin;
    double m_step;
    int m_size;
};

std::string Folder()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp");
}

/// The table of rows rows; answers its path.
std::string WriteTable(int rows)
{
    const std::string path = Folder() + "/spx-quorin-bench-" + std::to_string(rows) + ".txt";
    std::ofstream out(path, std::ios::binary);
    out << "job 4711\n#Compound_key\tpmRefKey\tprecursor.moz\tprecursor.acquTime\tzscore\tstatus\t"
           "comment\n";
    static const char* kStatus[] = {"dbValid", "dbConflictMultiWinner", "dbConflictRejected"};
    // A fixed seed, so a given row count yields the same file for the import and for the baseline.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(0, kWidth - 1);
    std::uniform_int_distribution<int> y(0, kHeight - 1);
    int lastX = 0;
    int lastY = 0;
    for (int i = 0; i < rows; ++i)
    {
        int px = x(random);
        int py = y(random);
        // Rows 9, 19, 29 and so on repeat the pixel of the row before them, which makes 5,000
        // repeats in 50,000 rows.
        if (i % 10 == 9)
        {
            px = lastX;
            py = lastY;
        }
        lastX = px;
        lastY = py;
        char line[256];
        // Positions follow the axes set in BM_QuorinImport, with the time in seconds where the
        // axis counts minutes. px = 100 gives 305.0000, and py = 50 gives PT120.000S, which is 2.0
        // minutes.
        std::snprintf(line, sizeof line, "C%d\tPM%d\t%.4f\tPT%.3fS\t%.2f\t%s\tfree text %d\n", i,
                      i % 977, 300.0 + 0.05 * px, 60.0 * (1.0 + 0.02 * py), 1.5, kStatus[i % 3],
                      i);
        out << line;
    }
    // The stream closes as the function returns, so the file is complete before a caller opens it.
    return path;
}

class Answers : public MessageRecorder
{
};

void BM_QuorinImport(benchmark::State& state)
{
    const std::string path = WriteTable(int(state.range(0)));
    InitCategoryRegistry(NStr("https://quorin.example.org/show"));
    InstallAnnotationModel(nullptr);
    for (auto _ : state)
    {
        // Making the gel and its axes is not part of the import. A new gel for each pass keeps
        // annotations from piling up and spoiling the count below.
        state.PauseTiming();
        Ptr<Gel> gel;
        CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr((Folder() + "/spx-quorin.ims").c_str())),
                            gel);
        auto axes = std::make_unique<MSImageAxes>();
        axes->SetXAxis(std::make_unique<LinearAxis>(300.0, 0.05, kWidth, kAxisMz));
        axes->SetYAxis(std::make_unique<LinearAxis>(1.0, 0.02, kHeight, kAxisMinutes));
        gel->SetAxes(std::move(axes));
        Answers answers;
        state.ResumeTiming();
        Quorin::Results reader(NStr("Import"));
        if (!ReadQuorinResults(reader, NFilePath(NFilePath::Empty(), NStr(path.c_str()))) ||
            !CreateQuorinAnnotations(reader, *gel))
            state.SkipWithError("import failed");
        // For 50,000 rows the accepted count runs from 42,500 to 45,000.
        const int made = gel->GetAnnotationManager()->GetContainer().GetCount();
        // Every row lies inside; a tenth share their pixel with the row before (a few random
        // rows meet by chance).
        if (made > state.range(0) - state.range(0) / 10 || made < state.range(0) * 85 / 100)
            state.SkipWithError("wrong number of annotations");
        // Keeps the release of the gel and its annotations out of the time.
        state.PauseTiming();
        gel.Release();
        state.ResumeTiming();
    }
    DestroyCategoryRegistry();
    std::filesystem::remove(path);
}

void BM_QuorinImport_Baseline(benchmark::State& state)
{
    const std::string path = WriteTable(int(state.range(0)));
    for (auto _ : state)
    {
        FILE* file = std::fopen(path.c_str(), "r");
        char* buffer = nullptr;
        std::size_t capacity = 0;
        std::vector<std::string> fields;
        std::size_t count = 0;
        // getline reuses the buffer and enlarges it when a line needs more room, so it is freed
        // once, after the loop.
        while (getline(&buffer, &capacity, file) > 0)
        {
            fields.clear();
            const char* start = buffer;
            for (const char* p = buffer;; ++p)
                if (*p == '\t' || *p == '\n' || *p == '\r' || *p == 0)
                {
                    // Empty fields are dropped, so the "\r\n" of a line end adds none.
                    if (p > start)
                        fields.emplace_back(start, p);
                    // Tested after the field is stored, so a last line without a newline keeps its
                    // final field.
                    if (*p == 0)
                        break;
                    start = p + 1;
                }
            count += fields.size();
        }
        std::free(buffer);
        std::fclose(file);
        benchmark::DoNotOptimize(count);
    }
    std::filesystem::remove(path);
}
} // namespace

// Each Arg is a row count, which the benchmarks read through state.range(0).
BENCHMARK(BM_QuorinImport)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuorinImport_Baseline)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
