#pragma once

// Test support for the MS image file: plain images as vectors of rows, a reference of the file's
// transforms written from their description (not from the code under test), and a temporary
// folder per test.

#include "TempFolder.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/MSImageFile.h"
#include "numeric/NImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace msimage_test
{
using Row = std::vector<std::int32_t>;
using Image = std::vector<Row>; // rows top to bottom

using ScratchFolder = TempFolder;

inline NFilePath PathOf(const std::string& text)
{
    NFilePath path;
    path.Set(NFilePath::Empty(), NStr(text.c_str()));
    return path;
}

inline std::string ReadBytes(const std::string& path)
{
    return TempFolder::ReadBytes(path);
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    TempFolder::WriteBytes(path, bytes);
}

/// Uniform 16-bit noise, or with sparse set mostly zeros with a few peaks.
inline Image RandomImage(int width, int height, std::uint32_t seed, bool sparse)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, 65535);
    std::uniform_int_distribution<int> chance(0, 99);
    Image image(static_cast<std::size_t>(height), Row(static_cast<std::size_t>(width)));
    for (Row& row : image)
        for (std::int32_t& pixel : row)
            pixel = !sparse || chance(random) < 3 ? value(random) : 0;
    return image;
}

/// Writes image as an MS image file; true when the writer closed it.
inline bool WriteImage(const std::string& path, const Image& image, int declaredHeight = -1)
{
    MSImageFile::Writer writer;
    const int width = int(image.front().size());
    const int height = declaredHeight > 0 ? declaredHeight : int(image.size());
    if (!writer.Open(PathOf(path), QPoint(width, height), 0.0, 1.0, 0.0, 1.0))
        return false;
    for (const Row& row : image)
        writer.AddRow(row);
    return writer.Close();
}

inline Image ToImage(const NImage<std::int32_t>& image)
{
    Image out(std::size_t(image.GetHeight()));
    for (int y = 0; y < image.GetHeight(); ++y)
        out[std::size_t(y)].assign(image[y], image[y] + image.GetWidth());
    return out;
}

// ---- Reference of the file's transforms ----

inline std::int32_t Mean(std::int32_t a, std::int32_t b)
{
    return std::int32_t((std::int64_t(a) + b) >> 1); // floor of the mean
}

/// A band halved count times: pairs become the floor of their mean, an odd last value stays.
inline Row Halve(Row band, int count)
{
    for (int i = 0; i < count && band.size() > 1; ++i)
    {
        Row next;
        for (std::size_t j = 0; j + 1 < band.size(); j += 2)
            next.push_back(Mean(band[j], band[j + 1]));
        if (band.size() % 2 == 1)
            next.push_back(band.back());
        band = next;
    }
    return band;
}

/// The vertical pyramid: V levels of (mean, difference) pairs over the rows.
struct Pyramid
{
    std::vector<Image> differences; // per level, in pair order
    Image top;
};

inline Pyramid BuildPyramid(const Image& image, int levels)
{
    Pyramid pyramid;
    Image rows = image;
    for (int level = 0; level < levels; ++level)
    {
        Image up;
        Image differences;
        for (std::size_t p = 0; p + 1 < rows.size(); p += 2)
        {
            Row d(rows[p].size());
            Row s(rows[p].size());
            for (std::size_t x = 0; x < d.size(); ++x)
            {
                d[x] = rows[p + 1][x] - rows[p][x];
                s[x] = rows[p][x] + (d[x] >> 1);
            }
            differences.push_back(d);
            up.push_back(s);
        }
        if (rows.size() % 2 == 1)
            up.push_back(rows.back());
        pyramid.differences.push_back(differences);
        rows = up;
    }
    pyramid.top = rows;
    return pyramid;
}

/// The whole image as the file rebuilds it at horizontal level h and vertical level v: every
/// stored row reduced h times along its length, then the pairs undone from the top down to
/// level v, or the top rows averaged further when v is above the pyramid.
inline Image ReferenceLevel(const Pyramid& pyramid, int h, int v)
{
    const int levels = int(pyramid.differences.size());
    Image rows;
    for (const Row& row : pyramid.top)
        rows.push_back(Halve(row, h));
    for (int level = levels - 1; level >= v; --level)
    {
        const Image& differences = pyramid.differences[std::size_t(level)];
        Image down;
        for (std::size_t p = 0; p < rows.size(); ++p)
        {
            if (p >= differences.size())
            {
                down.push_back(rows[p]);
                continue;
            }
            const Row d = Halve(differences[p], h);
            Row even(d.size());
            Row odd(d.size());
            for (std::size_t x = 0; x < d.size(); ++x)
            {
                even[x] = rows[p][x] - (d[x] >> 1);
                odd[x] = even[x] + d[x];
            }
            down.push_back(even);
            down.push_back(odd);
        }
        rows = down;
    }
    for (int level = levels; level < v && rows.size() > 1; ++level)
    {
        Image up;
        for (std::size_t j = 0; j + 1 < rows.size(); j += 2)
        {
            Row mean(rows[j].size());
            for (std::size_t x = 0; x < mean.size(); ++x)
                mean[x] = Mean(rows[j][x], rows[j + 1][x]);
            up.push_back(mean);
        }
        if (rows.size() % 2 == 1)
            up.push_back(rows.back());
        rows = up;
    }
    return rows;
}

/// Columns x0 .. x1 and rows y0 .. y1 of image.
inline Image Crop(const Image& image, int x0, int y0, int x1, int y1)
{
    Image out;
    for (int y = y0; y <= y1; ++y)
        out.emplace_back(image[std::size_t(y)].begin() + x0,
                         image[std::size_t(y)].begin() + x1 + 1);
    return out;
}
} // namespace msimage_test
