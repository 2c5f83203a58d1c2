#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// A synthetic LC-MS run as mzXML with its truth table, written once per machine (fixed seed)
/// into a folder under $TMPDIR: scans over 60-3600 s, noise peaks at uniform m/z over the size's
/// range (300-1800) with exponential intensities of mean 200, and isotope features of three peaks
/// of charge 1-3.
/// Beside the mzXML, "features-truth.tsv": mz, rt, width, height, charge of each feature.
class SyntheticLcms
{
public:
    struct Size
    {
        int scans;
        int noisePeaks;
        int features;
        double lowMz;
        double highMz;
    };
    static constexpr Size kFull{2000, 5000, 3000, 300, 1800};
    static constexpr Size kSmall{600, 1000, 300, 300, 1800};
    /// Few scans of few peaks over a wide mass range: about 44,000 x 279 bins at the mass step
    /// 0.05, where fixed costs weigh most.
    static constexpr Size kWide{279, 300, 150, 200, 2399.2};

    /// A twin of the run: the same features eluting at Warp(t) instead of t, with noise drawn
    /// afresh from seed.
    struct Twin
    {
        std::uint64_t seed;
        double shift = 15.0;     // s
        double amplitude = 20.0; // s
        double phase = 0.0;      // rad
        /// Feature i's height is the run's times change[i % size] (unchanged when empty).
        std::vector<double> change = {};
        /// t + shift + amplitude x sin(pi (t - 60 s) / 3540 s + phase).
        [[nodiscard]] double Warp(double t) const;
    };

    /// The run of size in $TMPDIR/folder/name (folder itself when absolute), written when
    /// missing.
    SyntheticLcms(const Size& size, const std::string& folder, const std::string& name);
    /// A twin of that run, written when missing; its truth table holds the warped times.
    SyntheticLcms(const Size& size, const std::string& folder, const std::string& name,
                  const Twin& twin);

    [[nodiscard]] const std::string& GetPath() const { return m_path; }
    [[nodiscard]] const std::string& GetFolder() const { return m_folder; }
    [[nodiscard]] std::string GetTruthPath() const { return m_folder + "/features-truth.tsv"; }
    [[nodiscard]] std::int64_t GetSize() const { return m_size; }

private:
    void Open(const std::string& folder, const std::string& name);
    void Write();

    Size m_run;
    std::optional<Twin> m_twin;
    std::string m_folder;
    std::string m_path;
    std::int64_t m_size = 0;
};
