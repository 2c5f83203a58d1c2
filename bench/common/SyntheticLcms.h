#pragma once

#include <cstdint>
#include <string>

/// A synthetic LC-MS run as mzXML with its truth table, written once per machine (fixed seed)
/// into a folder under $TMPDIR: scans over 60-3600 s, noise peaks at uniform m/z over 300-1800
/// with exponential intensities of mean 200, and isotope features of three peaks of charge 1-3.
/// Beside the mzXML, "features-truth.tsv": mz, rt, width, height, charge of each feature.
class SyntheticLcms
{
public:
    struct Size
    {
        int scans;
        int noisePeaks;
        int features;
    };
    static constexpr Size kFull{2000, 5000, 3000};
    static constexpr Size kSmall{600, 1000, 300};

    /// The run of size in $TMPDIR/folder/name, written when missing.
    SyntheticLcms(const Size& size, const std::string& folder, const std::string& name);

    [[nodiscard]] const std::string& GetPath() const { return m_path; }
    [[nodiscard]] const std::string& GetFolder() const { return m_folder; }
    [[nodiscard]] std::string GetTruthPath() const { return m_folder + "/features-truth.tsv"; }
    [[nodiscard]] std::int64_t GetSize() const { return m_size; }

private:
    void Write();

    Size m_run;
    std::string m_folder;
    std::string m_path;
    std::int64_t m_size = 0;
};
