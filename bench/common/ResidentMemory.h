#pragma once

#include <fstream>
#include <string>

/// Resident kilobytes now (VmRSS) or at the peak since the last ResetPeakMemory (VmHWM).
inline long ResidentKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size() + 1));
    return 0;
}

inline void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
