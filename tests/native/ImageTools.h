#pragma once

#include "ConvertListing.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>

// Outside tools that read what the exports wrote: their output, and the pixels ImageMagick's
// convert lists.

inline std::string RunTool(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    return out;
}

inline bool HaveTool(const char* name)
{
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

/// Every pixel of an image file as convert lists it, 0x00RRGGBB by (x, y).
inline std::map<std::pair<int, int>, std::uint32_t> PixelsByConvert(const std::string& path)
{
    return ParseConvertListing(RunTool("convert " + Quoted(path) + " -depth 8 txt:- 2>&1"));
}
