/*
 * Makes a synthetic LC-MS run as an mzXML file, with a table of the features placed in it. The
 * constructors store the size and any twin settings and then call Open, which settles the paths
 * and calls Write only when the run or its table is not there yet. Write draws features from a
 * fixed seed, lets a twin shift and scale them, and turns them into sorted, compressed, Base64
 * coded scans. Both files grow under temporary names and are renamed at the end.
 */
#include "SyntheticLcms.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace
{
// Seconds. The header text in Write and the 3540 in Warp repeat this span as literals, so change
// them together.
constexpr double kFirstTime = 60;
constexpr double kLastTime = 3600;
constexpr double kIsotopeSpacing = 1.00335;

std::string Base64(const std::vector<std::uint8_t>& bytes)
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Three bytes become four letters. Bytes past the end count as zero and their letters become
    // '=': the single byte 0x4D gives "TQ==".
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

// One peptide signal. Despite its name, mass holds an m/z: it is drawn between lowMz and highMz,
// and the charge only narrows the isotope spacing. The width is the standard deviation of the
// elution peak in seconds.
struct Feature
{
    double mass;
    int charge;
    double apex;
    double height;
    double width;
};
} // namespace

SyntheticLcms::SyntheticLcms(const Size& size, const std::string& folder, const std::string& name)
    : m_run(size)
{
    Open(folder, name);
}

// The twin must be stored before Open runs, since Open may go straight on to Write, which reads
// it.
SyntheticLcms::SyntheticLcms(const Size& size, const std::string& folder, const std::string& name,
                             const Twin& twin)
    : m_run(size), m_twin(twin)
{
    Open(folder, name);
}

void SyntheticLcms::Open(const std::string& folder, const std::string& name)
{
    const char* root = std::getenv("TMPDIR");
    // A relative folder goes under $TMPDIR or /tmp, not the working directory: "x" becomes
    // "/tmp/x" when TMPDIR is unset.
    m_folder = folder.starts_with('/')
                   ? folder
                   : std::string(root != nullptr && *root != 0 ? root : "/tmp") + "/" + folder;
    std::filesystem::create_directories(m_folder);
    m_path = m_folder + "/" + name;
    // Files are reused by name alone, so after a change to the generator, size or twin the old
    // ones must be deleted to be made again.
    if (!std::filesystem::exists(m_path) || !std::filesystem::exists(GetTruthPath()))
        Write();
    m_size = std::int64_t(std::filesystem::file_size(m_path));
}

double SyntheticLcms::Twin::Warp(double t) const
{
    // Adds a constant shift and half a sine wave over the run. With shift 12, amplitude 18 and
    // phase 0, time 60 becomes 72, 1830 becomes 1860 and 3600 becomes 3612.
    return t + shift +
           amplitude * std::sin(3.14159265358979323846 * (t - kFirstTime) / 3540.0 + phase);
}

void SyntheticLcms::Write()
{
    // The order of the draws fixes the file: keep it. A twin draws its noise from its own
    // generator, so that its features are the run's.
    std::mt19937_64 random(20240613);
    std::mt19937_64 twinRandom(m_twin ? m_twin->seed : 0);
    // Without a twin the noise goes on from the generator that drew the features, so another
    // feature count changes the noise as well.
    std::mt19937_64& noiseRandom = m_twin ? twinRandom : random;
    std::uniform_real_distribution<double> mass(m_run.lowMz, m_run.highMz);
    std::uniform_real_distribution<double> time(kFirstTime, kLastTime);
    // A power of ten, so heights run from 1000 to 1000000 with each decade equally likely.
    std::uniform_real_distribution<double> exponent(3, 6);
    std::uniform_real_distribution<double> width(5, 40);
    std::uniform_int_distribution<int> charge(1, 3);
    std::exponential_distribution<double> noise(1.0 / 200);
    std::vector<Feature> features(std::size_t(m_run.features));
    // The braces matter: a braced list is evaluated from left to right, which fixes the order of
    // the five draws. Arguments in parentheses have no such order.
    for (Feature& feature : features)
        feature = Feature{mass(random), charge(random), time(random),
                          std::pow(10.0, exponent(random)), width(random)};
    // Runs after all feature draws and before the table is written, so the table holds the twin's
    // own times and heights. The factors repeat in turn: with seven of them, feature 8 takes
    // factor 1. An empty list would divide by zero, hence the check.
    if (m_twin)
        for (std::size_t i = 0; i < features.size(); ++i)
        {
            features[i].apex = m_twin->Warp(features[i].apex);
            if (!m_twin->change.empty())
                features[i].height *= m_twin->change[i % m_twin->change.size()];
        }

    const std::string truthPart = GetTruthPath() + ".part";
    {
        std::ofstream truth(truthPart, std::ios::binary | std::ios::trunc);
        truth << "mz\trt\twidth\theight\tcharge\n";
        char line[160];
        // Rows keep the order of the draws, so row n of two twins of the same size is the same
        // feature.
        for (const Feature& feature : features)
        {
            std::snprintf(line, sizeof line, "%.6f\t%.4f\t%.4f\t%.3f\t%d\n", feature.mass,
                          feature.apex, feature.width, feature.height, feature.charge);
            truth << line;
        }
        // Flushing here brings out a late write error, which the destructor would swallow.
        if (!truth.flush())
            throw std::runtime_error("cannot write " + truthPart);
    }

    const std::string part = m_path + ".part";
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
           "<mzXML xmlns=\"http://sashimi.sourceforge.net/schema_revision/mzXML_3.0\">\n"
           "<msRun scanCount=\""
        << m_run.scans << "\" startTime=\"PT60S\" endTime=\"PT3600S\">\n";
    std::vector<std::pair<float, float>> pairs;
    std::vector<std::uint8_t> packed;
    std::vector<std::uint8_t> compressed;
    for (int i = 0; i < m_run.scans; ++i)
    {
        // Spreads the scans evenly with both ends included, so at least two are needed. With 119
        // scans the step is 30 seconds and scan index 1 lies at 90.
        const double t = kFirstTime + (kLastTime - kFirstTime) * i / (m_run.scans - 1);
        pairs.clear();
        for (int p = 0; p < m_run.noisePeaks; ++p)
            pairs.emplace_back(float(mass(noiseRandom)), float(noise(noiseRandom)));
        for (const Feature& feature : features)
        {
            // Distance from the apex in standard deviations. Past 3 the Gaussian is under about
            // 1.1% of its height and is left out.
            const double distance = (t - feature.apex) / feature.width;
            if (std::fabs(distance) > 3)
                continue;
            const double height = feature.height * std::exp(-0.5 * distance * distance);
            // Three isotope peaks at 1, 0.6 and 0.36 of the height. Charge 2 at m/z 500 puts them
            // at 500, 500.501675 and 501.00335.
            for (int k = 0; k < 3; ++k)
                pairs.emplace_back(float(feature.mass + k * kIsotopeSpacing / feature.charge),
                                   float(height * std::pow(0.6, k)));
        }
        // Noise and features were added in turn; this puts the scan in ascending m/z.
        std::sort(pairs.begin(), pairs.end());
        packed.clear();
        for (const auto& [m, intensity] : pairs)
            for (float value : {m, intensity})
            {
                // Shifting from the top byte down writes big-endian on any host, as
                // byteOrder="network" promises: 1.0 becomes 3F 80 00 00.
                const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
                for (int shift = 24; shift >= 0; shift -= 8)
                    packed.push_back(std::uint8_t(bits >> shift));
            }
        // Starts as the upper bound for the buffer; compress replaces it with the real length,
        // which trims the buffer and becomes compressedLen, counted before Base64.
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
    // Closing before the check lets a failure of the last flush show in the stream state.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + part);
    // The table is renamed first and the run last, so a first write broken off in between leaves
    // no run file and the next Open writes again.
    std::filesystem::rename(truthPart, GetTruthPath());
    std::filesystem::rename(part, m_path);
}
