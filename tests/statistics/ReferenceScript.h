#pragma once

#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

/// Lines for references.py: an operation and its samples; run once, one answer per line.
class ReferenceScript
{
public:
    void Add(const std::string& operation, const std::vector<std::vector<float>>& samples)
    {
        m_text += operation;
        for (const std::vector<float>& sample : samples)
        {
            m_text += '\t';
            for (std::size_t i = 0; i < sample.size(); ++i)
            {
                char number[32];
                // Nine digits give the float back exactly.
                std::snprintf(number, sizeof number, "%.9g", double(sample[i]));
                m_text += (i > 0 ? "," : "");
                m_text += number;
            }
        }
        m_text += '\n';
    }

    /// The answers, in the order of Add; a failed run fails the test (a missing module too).
    [[nodiscard]] std::vector<std::string> Run() const
    {
        TempFolder folder;
        TempFolder::WriteBytes(folder / "cases.tsv", m_text);
        std::string output;
        const int status = RunShell(std::string("/usr/bin/python3 ") + SPX_TEST_SOURCE_DIR +
                                        "/references.py " + (folder / "cases.tsv"),
                                    output);
        EXPECT_EQ(status, 0) << output;
        std::vector<std::string> lines;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::string m_text;
};

/// Fixed-seed samples of 1 to 40 values: small integers with ties and zeros, or reals.
class SampleMaker
{
public:
    explicit SampleMaker(unsigned seed) : m_random(seed) {}

    std::vector<float> Make(bool integers, bool positive = false)
    {
        std::uniform_int_distribution<int> size(1, 40);
        std::vector<float> values(std::size_t(size(m_random)));
        std::uniform_int_distribution<int> small(positive ? 1 : 0, 5);
        std::uniform_real_distribution<float> real(positive ? 0.01f : -100.0f, 100.0f);
        for (float& v : values)
            v = integers ? float(small(m_random)) : real(m_random);
        return values;
    }
    std::mt19937& Engine() { return m_random; }

private:
    std::mt19937 m_random;
};

inline double ParseReference(const std::string& text)
{
    return std::stod(text);
}

/// The largest magnitude among the values, at least 1.
inline double Scale(const std::vector<float>& values)
{
    double scale = 1.0;
    for (float v : values)
        scale = std::max(scale, std::fabs(double(v)));
    return scale;
}
