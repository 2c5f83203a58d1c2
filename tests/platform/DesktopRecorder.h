#pragma once

#include "base/NString.h"
#include "platform/NDesktop.h"

#include <string>
#include <vector>

/// Stands in for the desktop while it lives: records alerts and beeps, answers a set work area
/// and theme.
class DesktopRecorder : public NDesktop
{
public:
    DesktopRecorder() : m_previous(Install(this)) {}
    ~DesktopRecorder() override { Install(m_previous); }

    void ShowCriticalAlert(const NBaseString& text) override
    {
        alerts.emplace_back(text.GetText());
    }
    void Beep() override { ++beeps; }
    QRect GetWorkArea() override { return workArea; }
    bool GetThemeColorName(NString& out) override
    {
        out = themeColor.c_str();
        return themeActive;
    }

    std::vector<std::string> alerts;
    int beeps = 0;
    QRect workArea{0, 0, 1023, 767};
    bool themeActive = false;
    std::string themeColor;

private:
    NDesktop* m_previous;
};
