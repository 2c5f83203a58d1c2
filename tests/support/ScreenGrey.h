#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

/// A rectangle of the test's screen as the display server holds it, in 8-bit grey levels row by
/// row (ImageMagick's import); empty when it cannot be read.
inline std::string ScreenGrey(int x, int y, int w, int h)
{
    const std::string command = "import -window root -crop " + std::to_string(w) + "x" +
                                std::to_string(h) + "+" + std::to_string(x) + "+" +
                                std::to_string(y) + " -depth 8 gray:- 2>/dev/null";
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        (void)pclose(pipe);
    }
    return out;
}

/// The share of a horizontal gauge's width (grey, w x h) that shows its fill: the columns where
/// a pixel differs from the empty trough near the right end. -1 for a picture of another size.
inline double FilledShare(const std::string& grey, int w, int h)
{
    if (w < 8 || h <= 0 || grey.size() != std::size_t(w) * std::size_t(h))
        return -1.0;
    const auto at = [&](int x, int y)
    { return int(static_cast<unsigned char>(grey[std::size_t(y) * std::size_t(w) + x])); };
    int filled = 0;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (std::abs(at(x, y) - at(w - 4, y)) > 40)
            {
                ++filled;
                break;
            }
    return double(filled) / w;
}
