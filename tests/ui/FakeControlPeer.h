#pragma once

#include "base/NString.h"
#include "ui/QControl.h"
#include "ui/QEditPeer.h"

#include <string>

/// A native control (or edit) that keeps its state, counts what changes it and tells when it
/// dies. With echo, a text change is reported to the control as the native layer would.
class FakeControlPeer : public QEditPeer
{
public:
    explicit FakeControlPeer(const char* text = "", int* destroyed = nullptr)
        : m_text(text), m_destroyed(destroyed)
    {
    }
    ~FakeControlPeer() override
    {
        if (m_destroyed != nullptr)
            ++*m_destroyed;
    }

    QPoint GetPosition() override { return position; }
    QPoint GetSize() override { return size; }
    void Move(const QPoint& to, bool /*repaint*/) override
    {
        position = to;
        ++moves;
    }
    void Resize(const QPoint& to) override
    {
        size = to;
        ++resizes;
    }
    void Show(bool show) override { shown = show; }
    void Enable(bool enable) override { enabled = enable; }
    bool IsShown() override { return shown; }
    bool IsEnabled() override { return enabled; }
    void Repaint() override { ++repaints; }
    void GetText(NString& out) override { out = m_text.c_str(); }
    void SetText(const NBaseString& text) override
    {
        m_text = text.GetText();
        if (echo && GetControl() != nullptr)
        {
            GetControl()->NotifyEdit();
            GetControl()->NotifyAction(false);
        }
    }
    void SetSelection(int start, int end) override { selection = QPoint(start, end); }
    void SetMaxLength(int length) override { maxLength = length; }
    void UpdateNow() override { ++updates; }

    QPoint position{10, 20};
    QPoint size{80, 24};
    bool shown = false;
    bool enabled = false;
    int moves = 0;
    int resizes = 0;
    int repaints = 0;
    int updates = 0;
    bool echo = false;
    QPoint selection{-1, -1};
    int maxLength = -1;

private:
    std::string m_text;
    int* m_destroyed; // not owned
};
