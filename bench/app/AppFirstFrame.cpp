// The program started with an MS-Run on its command line: the time from the start of its
// process to the first paint that put the run's frame on screen, and the CPU the process spent
// until then, over five starts with a fresh home each, under Xvfb. The run is the small
// synthetic mzXML imported once at the mass step 0.05. Each start is ended through the exit
// path.
#include "ProgramStarts.h"
#include "SyntheticLcms.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kStarts = 5;
constexpr double kTargetSeconds = 0.5;

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    RunUnderADisplay(argc, argv);
    const SyntheticLcms run(SyntheticLcms::kSmall, "spx-app-frame-bench",
                            "synthetic-lcms-small.mzXML");
    const std::string ims = run.GetFolder() + "/synthetic-lcms-0.05.ims";
    if (!std::filesystem::exists(ims))
    {
        const std::string part = run.GetFolder() + "/synthetic-lcms-0.05.part.ims";
        const std::string command = std::string(SPX_IMPORT_TOOL) + " --mass-step 0.05 '" +
                                    run.GetPath() + "' '" + part + "' > /dev/null";
        if (std::system(command.c_str()) != 0)
        {
            std::fprintf(stderr, "the import failed: %s\n", command.c_str());
            return 1;
        }
        std::filesystem::rename(part, ims);
    }
    std::printf("run: %s (%.1f MB mzXML, %.1f MB image file)\n", ims.c_str(),
                double(run.GetSize()) / 1e6, double(std::filesystem::file_size(ims)) / 1e6);

    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    for (int start = 0; start < kStarts; ++start)
    {
        const std::string load = LoadAverage();
        const std::string home = NewStartHome();
        if (home.empty())
            return 1;
        ProgramRun program(SPX_PROGRAM, home);
        const std::uint64_t begin = ProgramRun::MonotonicNanoseconds();
        const pid_t pid = program.Start({ims}, start);
        const std::string drawn =
            pid > 0 ? program.WaitForLine("drawn ", std::chrono::seconds(60)) : std::string();
        if (drawn.empty())
        {
            std::fprintf(stderr, "start %d showed no frame of the run\n", start + 1);
            if (pid > 0)
                (void)ProgramRun::WaitForExit(pid, std::chrono::milliseconds(0));
            return 1;
        }
        unsigned long long shown = 0;
        unsigned long long cpu = 0;
        (void)std::sscanf(drawn.c_str(), "drawn %llu %llu", &shown, &cpu);
        seconds.push_back(double(shown - begin) / 1e9);
        cpuSeconds.push_back(double(cpu) / 1e9);
        // Whether a start-up question came before the picture.
        bool askedFirst = false;
        for (const std::string& line : program.HookLines())
        {
            if (line.rfind("drawn ", 0) == 0)
                break;
            askedFirst = askedFirst || line.rfind("dialog ", 0) == 0;
        }
        if (!EndStart(pid, home, start))
            return 1;
        std::printf("start %d: first frame %.3f s, CPU %.3f s%s (load %s)\n", start + 1,
                    seconds.back(), cpuSeconds.back(),
                    askedFirst ? ", start-up dialog before it" : "", load.c_str());
    }
    std::printf("program start to the run's first frame, %d starts: minimum %.3f s, median "
                "%.3f s, CPU median %.3f s (target under %.1f s at low load); load now %s\n",
                kStarts, *std::min_element(seconds.begin(), seconds.end()), Median(seconds),
                Median(cpuSeconds), kTargetSeconds, LoadAverage().c_str());
    return 0;
}
