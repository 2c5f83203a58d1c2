#pragma once

/// The display settings that every 3D view of the running program shares: each new view starts
/// from them and each toggle writes back. Kept in memory only, never in a file.
/// User-interface thread only.
struct Gel3DSettings
{
    bool axes = false;
    bool grid = false;
    bool pixels = false;
    bool wireframe = false;
    bool coordinates = false;
    bool squareSize = false;
    bool normalizedSize = false;
    bool smooth = true;
    bool lights = true;
    int peakShape = 3;           // 1 filled, 2 crossed, 3 outlined, -1 none
    int synchronisationMode = 0; // 0 Peaks, 1 Region

    /// The program's values.
    [[nodiscard]] static Gel3DSettings& Shared();
    /// The shared values become those of a program just started.
    static void ResetShared();
};
