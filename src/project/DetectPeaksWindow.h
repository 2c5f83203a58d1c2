#pragma once

class Sheet;

/// Whether a "Detect Peaks" window is open, as the match sets see it: peak detection installs
/// its finder; without one no such window is open.
class DetectPeaksWindowFinder
{
public:
    virtual ~DetectPeaksWindowFinder() = default;

    /// An open, not minimised "Detect Peaks" window exists.
    [[nodiscard]] virtual bool IsOpen() = 0;
    /// Such a window is open on sheet; without knowing the window's sheet, any open one.
    [[nodiscard]] virtual bool IsOpenFor(const Sheet* /*sheet*/) { return IsOpen(); }

    /// The installed finder, or null; not owned.
    [[nodiscard]] static DetectPeaksWindowFinder* Get();
    /// Installs finder (null for none) and answers the one it replaces.
    static DetectPeaksWindowFinder* Install(DetectPeaksWindowFinder* finder);
};

/// A "Detect Peaks" window is open.
[[nodiscard]] bool IsDetectPeaksWindowOpen();
/// The error box that refuses an operation while peaks are being detected.
void ShowDetectingPeaksRefusal();
