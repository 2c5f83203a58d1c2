#pragma once

#include "base/NString.h"
#include "ui/QCaptionPeer.h"
#include "ui/QProgressPeer.h"
#include "ui/QSliderPeer.h"
#include "ui/QTrackBarPeer.h"

#include <algorithm>
#include <string>
#include <vector>

// Stand-ins for the native scroll bar, track bar, progress bar and static text, keeping their
// state as the native controls do.
namespace fake_range
{
/// What every fake native control keeps.
template <class Interface> class FakePeer : public Interface
{
public:
    QPoint GetPosition() override { return QPoint(); }
    QPoint GetSize() override { return QPoint(100, 20); }
    void Move(const QPoint& /*position*/, bool /*repaint*/) override {}
    void Resize(const QPoint& /*size*/) override {}
    void Show(bool show) override { shown = show; }
    void Enable(bool enable) override { enabled = enable; }
    bool IsShown() override { return shown; }
    bool IsEnabled() override { return enabled; }
    void Repaint() override { ++repaints; }
    void GetText(NString& out) override { out = text.c_str(); }
    void SetText(const NBaseString& value) override { text = value.GetText(); }

    bool shown = true;
    bool enabled = true;
    int repaints = 0;
    std::string text;
};

/// A static text; counts the repaints asked for at once.
class CaptionPeer : public FakePeer<QCaptionPeer>
{
public:
    explicit CaptionPeer(const char* initial = "") { text = initial; }
    void UpdateNow() override { ++updates; }
    void ShowPixmap(const QPixmap& /*pixmap*/) override {}

    int updates = 0;
};

/// A scroll bar as the native one behaves: 0 to 100 at first, and with a page the thumb stops
/// a page before the maximum (a page of 0 or 1 reaches it).
class SliderPeer : public FakePeer<QSliderPeer>
{
public:
    int GetScrollPosition() override { return position; }
    int GetMinimum() override { return minimum; }
    int GetMaximum() override { return maximum; }
    void SetNativePosition(int value) override
    {
        const int last = maximum - std::max(page - 1, 0);
        position = std::max(minimum, std::min(value, last));
    }
    void SetNativeRange(int low, int high) override
    {
        minimum = low;
        maximum = high;
        SetNativePosition(position);
    }
    void SetPageSize(int size) override
    {
        page = size;
        SetNativePosition(position);
    }

    int position = 0;
    int minimum = 0;
    int maximum = 100;
    int page = 0;
};

/// A track bar: 0 to 100 at first; keeps its thumb in its range.
class TrackBarPeer : public FakePeer<QTrackBarPeer>
{
public:
    int GetThumbPosition() override { return position; }
    void SetThumbPosition(int value, bool /*redraw*/) override
    {
        position = std::max(minimum, std::min(value, maximum));
    }
    void SetNativeRange(int low, int high, bool /*redraw*/) override
    {
        minimum = low;
        maximum = high;
        SetThumbPosition(position, false);
    }
    void SetPageSize(int size) override { page = size; }
    int GetNativeMinimum() override { return minimum; }
    int GetNativeMaximum() override { return maximum; }

    int position = 0;
    int minimum = 0;
    int maximum = 100;
    int page = 0;
};

/// A progress bar that logs what it is told, one line per call.
class ProgressPeer : public FakePeer<QProgressPeer>
{
public:
    void SetBarRange(int low, int high) override
    {
        log.push_back("range " + std::to_string(low) + "," + std::to_string(high));
    }
    void SetBarPosition(int position) override
    {
        log.push_back("position " + std::to_string(position));
    }
    void SetMarquee(bool on, int intervalMs) override
    {
        log.push_back(std::string(on ? "marquee on " : "marquee off ") +
                      std::to_string(intervalMs));
    }
    void PumpTimers() override { log.push_back("pump"); }

    std::vector<std::string> log;
};
} // namespace fake_range
