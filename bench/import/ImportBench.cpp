// The console import over a synthetic LC-MS mzXML of about 100 MB, run as a child process, with
// two baselines over the same file: reading it, and inflating plus base64-decoding its peak lists.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr int kScans = 2000;
constexpr int kNoisePeaks = 5000;
constexpr int kFeatures = 3000;
constexpr double kFirstTime = 60;
constexpr double kLastTime = 3600;
constexpr double kIsotopeSpacing = 1.00335;

std::string Base64(const std::vector<std::uint8_t>& bytes)
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        const std::uint32_t n = std::uint32_t(bytes[i]) << 16 |
                                (i + 1 < bytes.size() ? std::uint32_t(bytes[i + 1]) << 8 : 0) |
                                (i + 2 < bytes.size() ? std::uint32_t(bytes[i + 2]) : 0);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

/// The mzXML, written once per machine (fixed seed) beside the other temporary files.
class SyntheticMzXml
{
public:
    SyntheticMzXml()
    {
        const char* root = std::getenv("TMPDIR");
        m_folder = std::string(root != nullptr && *root != 0 ? root : "/tmp") +
                   "/spx-import-bench";
        std::filesystem::create_directories(m_folder);
        m_path = m_folder + "/synthetic-lcms.mzXML";
        if (!std::filesystem::exists(m_path))
            Write();
        m_size = std::int64_t(std::filesystem::file_size(m_path));
    }

    [[nodiscard]] const std::string& GetPath() const { return m_path; }
    [[nodiscard]] const std::string& GetFolder() const { return m_folder; }
    [[nodiscard]] std::int64_t GetSize() const { return m_size; }

private:
    struct Feature
    {
        double mass;
        int charge;
        double apex;
        double height;
        double width;
    };

    void Write()
    {
        std::mt19937_64 random(20240613);
        std::uniform_real_distribution<double> mass(300, 1800);
        std::uniform_real_distribution<double> time(kFirstTime, kLastTime);
        std::uniform_real_distribution<double> exponent(3, 6);
        std::uniform_real_distribution<double> width(5, 40);
        std::uniform_int_distribution<int> charge(1, 3);
        std::exponential_distribution<double> noise(1.0 / 200);
        std::vector<Feature> features(kFeatures);
        for (Feature& feature : features)
            feature = Feature{mass(random), charge(random), time(random),
                              std::pow(10.0, exponent(random)), width(random)};

        const std::string part = m_path + ".part";
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
               "<mzXML xmlns=\"http://sashimi.sourceforge.net/schema_revision/mzXML_3.0\">\n"
               "<msRun scanCount=\""
            << kScans << "\" startTime=\"PT60S\" endTime=\"PT3600S\">\n";
        std::vector<std::pair<float, float>> pairs;
        std::vector<std::uint8_t> packed;
        std::vector<std::uint8_t> compressed;
        for (int i = 0; i < kScans; ++i)
        {
            const double t = kFirstTime + (kLastTime - kFirstTime) * i / (kScans - 1);
            pairs.clear();
            for (int p = 0; p < kNoisePeaks; ++p)
                pairs.emplace_back(float(mass(random)), float(noise(random)));
            for (const Feature& feature : features)
            {
                const double distance = (t - feature.apex) / feature.width;
                if (std::fabs(distance) > 3)
                    continue;
                const double height = feature.height * std::exp(-0.5 * distance * distance);
                for (int k = 0; k < 3; ++k)
                    pairs.emplace_back(
                        float(feature.mass + k * kIsotopeSpacing / feature.charge),
                        float(height * std::pow(0.6, k)));
            }
            std::sort(pairs.begin(), pairs.end());
            packed.clear();
            for (const auto& [m, intensity] : pairs)
                for (float value : {m, intensity})
                {
                    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
                    for (int shift = 24; shift >= 0; shift -= 8)
                        packed.push_back(std::uint8_t(bits >> shift));
                }
            uLongf size = compressBound(uLong(packed.size()));
            compressed.resize(size);
            if (compress(compressed.data(), &size, packed.data(), uLong(packed.size())) != Z_OK)
                throw std::runtime_error("zlib failed");
            compressed.resize(size);
            char time[64];
            std::snprintf(time, sizeof time, "PT%.3fS", t);
            out << "<scan num=\"" << i + 1 << "\" msLevel=\"1\" peaksCount=\"" << pairs.size()
                << "\" retentionTime=\"" << time << "\">\n"
                << "<peaks precision=\"32\" byteOrder=\"network\" pairOrder=\"m/z-int\" "
                   "compressionType=\"zlib\" compressedLen=\""
                << size << "\">" << Base64(compressed) << "</peaks>\n</scan>\n";
        }
        out << "</msRun>\n</mzXML>\n";
        out.close();
        if (!out)
            throw std::runtime_error("cannot write " + part);
        std::filesystem::rename(part, m_path);
    }

    std::string m_folder;
    std::string m_path;
    std::int64_t m_size = 0;
};

const SyntheticMzXml& Input()
{
    static const SyntheticMzXml input;
    return input;
}

/// One run of the console import as a child process.
struct ChildRun
{
    double seconds = 0;
    double cpuSeconds = 0; // user and system time of the child and its threads
    double peakMegabytes = 0;
    double parseSeconds = 0;
    double buildSeconds = 0;
    std::int64_t imsBytes = 0;
};

ChildRun RunImport(const std::string& input, const std::string& output)
{
    const std::string log = output + ".log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::string tool = SPX_IMPORT_TOOL;
    std::vector<char*> argv = {tool.data(), const_cast<char*>(input.c_str()),
                               const_cast<char*>(output.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + tool);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        throw std::runtime_error("the import failed");
    ChildRun run;
    run.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    run.peakMegabytes = double(usage.ru_maxrss) / 1024; // kilobytes on Linux
    run.imsBytes = std::int64_t(std::filesystem::file_size(output));
    std::ifstream lines(log);
    for (std::string line; std::getline(lines, line);)
        (void)std::sscanf(line.c_str(), "parse %lf s, image building %lf s", &run.parseSeconds,
                          &run.buildSeconds);
    return run;
}

void BM_Import_MzXmlToIms(benchmark::State& state)
{
    const SyntheticMzXml& input = Input();
    const std::string output = input.GetFolder() + "/synthetic-lcms.ims";
    ChildRun last;
    double peak = 0;
    double cpu = 0;
    for (auto _ : state)
    {
        last = RunImport(input.GetPath(), output);
        state.SetIterationTime(last.seconds);
        peak = std::max(peak, last.peakMegabytes);
        cpu += last.cpuSeconds;
    }
    // The speed on one core: the child's processor time, its coding threads included.
    cpu /= double(state.iterations());
    state.counters["cpu_s"] = cpu;
    state.counters["MB_per_cpu_s"] = double(input.GetSize()) / 1e6 / cpu;
    state.SetBytesProcessed(state.iterations() * input.GetSize());
    state.counters["mzXML_MB"] = double(input.GetSize()) / 1e6;
    state.counters["peak_RSS_MB"] = peak;
    state.counters["ims_MB"] = double(last.imsBytes) / 1e6;
    state.counters["parse_s"] = last.parseSeconds;
    state.counters["build_s"] = last.buildSeconds;
    std::filesystem::remove(output);
    std::filesystem::remove(output + ".log");
}
BENCHMARK(BM_Import_MzXmlToIms)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text;
    in.seekg(0, std::ios::end);
    text.resize(std::size_t(in.tellg()));
    in.seekg(0);
    in.read(text.data(), std::streamsize(text.size()));
    return text;
}

// Baseline: the file read into memory.
void BM_Import_ReadFileOnly(benchmark::State& state)
{
    const SyntheticMzXml& input = Input();
    for (auto _ : state)
    {
        std::string text = ReadAll(input.GetPath());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * input.GetSize());
}
BENCHMARK(BM_Import_ReadFileOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: every peak list base64-decoded and inflated, the text already in memory.
void BM_Import_InflateAndDecodeOnly(benchmark::State& state)
{
    const SyntheticMzXml& input = Input();
    const std::string text = ReadAll(input.GetPath());
    std::array<std::int8_t, 256> codes;
    codes.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        codes[std::uint8_t(alphabet[i])] = std::int8_t(i);
    std::vector<std::uint8_t> compressed;
    std::vector<std::uint8_t> inflated(1 << 22);
    for (auto _ : state)
    {
        std::size_t at = 0;
        std::uint64_t values = 0;
        while ((at = text.find("<peaks", at)) != std::string::npos)
        {
            const std::size_t begin = text.find('>', at) + 1;
            const std::size_t end = text.find('<', begin);
            compressed.clear();
            std::uint32_t group = 0;
            int filled = 0;
            for (std::size_t i = begin; i < end; ++i)
            {
                const std::int8_t code = codes[std::uint8_t(text[i])];
                if (code < 0)
                    continue;
                group = group << 6 | std::uint32_t(code);
                if (++filled == 4)
                {
                    compressed.push_back(std::uint8_t(group >> 16));
                    compressed.push_back(std::uint8_t(group >> 8));
                    compressed.push_back(std::uint8_t(group));
                    filled = 0;
                    group = 0;
                }
            }
            if (filled == 3)
            {
                compressed.push_back(std::uint8_t(group >> 10));
                compressed.push_back(std::uint8_t(group >> 2));
            }
            else if (filled == 2)
                compressed.push_back(std::uint8_t(group >> 4));
            uLongf size = uLongf(inflated.size());
            if (uncompress(inflated.data(), &size, compressed.data(), uLong(compressed.size())) !=
                Z_OK)
                throw std::runtime_error("damaged peak list");
            values += size / 4;
            at = end;
        }
        benchmark::DoNotOptimize(values);
    }
    state.SetBytesProcessed(state.iterations() * input.GetSize());
}
BENCHMARK(BM_Import_InflateAndDecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
