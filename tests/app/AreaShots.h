#pragma once

#include "GuiLoop.h"
#include "ImageTools.h"
#include "TestOutput.h"

#include <wx/window.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

/// The screen as the X server shows it, written to file (a PNG under the output folder), then
/// the part of area read back through ImageMagick, 0x00RRGGBB by (x, y) in area's pixels.
inline std::map<std::pair<int, int>, std::uint32_t> OneShotOf(const wxWindow& area,
                                                              const std::string& file)
{
    const std::filesystem::path shot = OutputFolder() / file;
    std::filesystem::remove(shot);
    if (std::system(("import -window root " + Quoted(shot.string())).c_str()) != 0)
        return {};
    const wxPoint at = area.GetScreenPosition();
    const wxSize size = area.GetClientSize();
    const std::filesystem::path part = OutputFolder() / ("part-" + file);
    const std::string crop = std::to_string(size.x) + "x" + std::to_string(size.y) + "+" +
                             std::to_string(at.x) + "+" + std::to_string(at.y);
    if (std::system(("convert " + Quoted(shot.string()) + " -crop " + crop + " +repage " +
                     Quoted(part.string()))
                        .c_str()) != 0)
        return {};
    return PixelsByConvert(part.string());
}

/// OneShotOf once the area has settled: two pictures taken after the loop ran a while agree
/// (the window has painted what it shows, however long a loaded machine takes).
inline std::map<std::pair<int, int>, std::uint32_t> ShotOf(const wxWindow& area,
                                                           const std::string& file)
{
    using namespace std::chrono_literals;
    RunLoopFor(400ms);
    std::map<std::pair<int, int>, std::uint32_t> last = OneShotOf(area, file);
    for (const auto end = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < end;)
    {
        RunLoopFor(200ms);
        std::map<std::pair<int, int>, std::uint32_t> now = OneShotOf(area, file);
        const bool same = now == last;
        last = std::move(now);
        if (same && !last.empty())
            break;
    }
    return last;
}
