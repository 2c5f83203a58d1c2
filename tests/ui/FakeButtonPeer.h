#pragma once

#include "base/NString.h"
#include "ui/QButtonPeer.h"

#include <string>

/// A native button that keeps its check state and counts the clicks made through it.
class FakeButtonPeer : public QButtonPeer
{
public:
    explicit FakeButtonPeer(bool checkedAtStart = false) : checked(checkedAtStart) {}

    QPoint GetPosition() override { return QPoint(); }
    QPoint GetSize() override { return QPoint(80, 24); }
    void Move(const QPoint&, bool) override {}
    void Resize(const QPoint&) override {}
    void Show(bool show) override { shown = show; }
    void Enable(bool enable) override { enabled = enable; }
    bool IsShown() override { return shown; }
    bool IsEnabled() override { return enabled; }
    void Repaint() override {}
    void GetText(NString& out) override { out = text.c_str(); }
    void SetText(const NBaseString& to) override { text = to.GetText(); }

    void Press() override { ++presses; }
    bool IsChecked() override { return checked; }
    void SetChecked(bool to) override { checked = to; }
    void SetDrawCallback(ButtonDrawCallback callback) override { drawCallback = callback; }

    bool checked;
    bool shown = true;
    bool enabled = true;
    int presses = 0;
    std::string text;
    ButtonDrawCallback drawCallback = nullptr;
};
