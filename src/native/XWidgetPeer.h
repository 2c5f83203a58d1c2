#pragma once

#include "native/XKeyboardFocus.h"
#include "native/XText.h"
#include "resources/DialogTemplate.h"
#include "ui/QControl.h"

#include <wx/event.h>
#include <wx/window.h>

#include <algorithm>
#include <string>
#include <utility>

/// The common part of the native control peers: Interface (QControlPeer or one of its
/// refinements) over a wx control of class Widget that the peer made and destroys. When the wx
/// control goes first (with its parent), the peer goes with it, and with the peer its control.
/// A derived peer calls DestroyWidget first thing in its destructor, so that no event reaches
/// it half destroyed; its event handlers act only on GetLiveControl. Handlers bound with the peer
/// as their object are unbound when it goes, so a wx control in its last moments (losing the
/// focus as it is destroyed) calls none of them. User-interface thread only.
template <class Interface, class Widget> class XWidgetPeer : public Interface, public wxEvtHandler
{
public:
    ~XWidgetPeer() override { DestroyWidget(); }

    /// Null once the wx control is gone.
    [[nodiscard]] Widget* GetWidget() const { return m_widget; }
    void* GetNativeWindow() override { return static_cast<wxWindow*>(m_widget); }

    QPoint GetPosition() override
    {
        const wxPoint position = m_widget != nullptr ? m_widget->GetPosition() : wxPoint();
        return QPoint(position.x, position.y);
    }
    QPoint GetSize() override
    {
        const wxSize size = m_widget != nullptr ? m_widget->GetSize() : wxSize();
        // A size below zero lives on here: the toolkit shows the control empty.
        if (m_belowZero && size == Shown(m_logical))
            return QPoint(m_logical.x, m_logical.y);
        return QPoint(size.x, size.y);
    }
    void Move(const QPoint& position, bool repaint) override
    {
        if (m_widget == nullptr)
            return;
        m_widget->Move(position.x, position.y);
        if (repaint)
            m_widget->Refresh();
    }
    /// A window narrower than its layout gives its stretched controls a size below zero,
    /// which the toolkit refuses; it gets an empty control, and the size comes back as asked.
    void Resize(const QPoint& size) override
    {
        if (m_widget == nullptr)
            return;
        m_logical = wxSize(size.x, size.y);
        m_belowZero = size.x < 0 || size.y < 0;
        m_widget->SetSize(Shown(m_logical));
    }
    void Show(bool show) override
    {
        if (m_widget != nullptr)
            (void)m_widget->Show(show);
    }
    void Enable(bool enable) override
    {
        if (m_widget != nullptr)
            (void)m_widget->Enable(enable);
    }
    bool IsShown() override { return m_widget != nullptr && m_widget->IsShown(); }
    bool IsEnabled() override { return m_widget != nullptr && m_widget->IsEnabled(); }
    void Repaint() override
    {
        if (m_widget == nullptr)
            return;
        m_widget->Refresh();
        // A control of a window not shown yet has nothing on the display to update.
        if (m_widget->IsShownOnScreen())
            m_widget->Update();
    }
    /// The resource text the control was made from, until SetText; else the label shown.
    void GetText(NString& out) override
    {
        if (m_widget == nullptr)
            out = NString();
        else if (m_keepsResourceText)
            out.SetText(m_resourceText.data(), int(m_resourceText.size()));
        else
            out = FromWxString(m_widget->GetLabel());
    }
    void SetText(const NBaseString& text) override
    {
        m_keepsResourceText = false;
        if (m_widget != nullptr)
            m_widget->SetLabel(ToWxString(text));
    }
    void SetFocus() override
    {
        if (m_widget != nullptr)
            (void)XKeyboardFocus::Give(*m_widget);
    }

protected:
    /// Takes over widget (not null).
    explicit XWidgetPeer(Widget* widget) { Attach(widget); }

    /// The label of a control made from a resource text: the text without its anchor codes.
    [[nodiscard]] static wxString ShownResourceText(const char* text)
    {
        return wxString::FromUTF8(QControl::WithoutAnchorCodes(text));
    }
    /// GetText answers text, with its anchor codes, until SetText changes the label.
    void KeepResourceText(const char* text)
    {
        m_resourceText = text;
        m_keepsResourceText = true;
    }

    /// The control, while both it and the wx control are there; null otherwise.
    [[nodiscard]] QControl* GetLiveControl() const
    {
        return m_widget != nullptr ? this->GetControl() : nullptr;
    }

    /// Destroys the wx control, once; its events no longer reach the peer.
    void DestroyWidget()
    {
        if (Widget* widget = Release())
            (void)widget->Destroy();
    }

    /// Stops following the wx control and answers it (null when none); the caller decides its
    /// fate.
    Widget* Release()
    {
        Widget* widget = std::exchange(m_widget, nullptr);
        if (widget != nullptr)
            widget->Unbind(wxEVT_DESTROY, &XWidgetPeer::OnWidgetDestroyed, this);
        return widget;
    }
    /// Follows widget (not null) from now on, in place of a released one.
    void Attach(Widget* widget)
    {
        m_widget = widget;
        m_widget->Bind(wxEVT_DESTROY, &XWidgetPeer::OnWidgetDestroyed, this);
    }

private:
    void OnWidgetDestroyed(wxWindowDestroyEvent& event)
    {
        event.Skip();
        // The event also comes up from the wx control's children.
        if (m_widget == nullptr || event.GetEventObject() != m_widget)
            return;
        m_widget = nullptr;
        delete this; // and with it the control
    }

    static wxSize Shown(const wxSize& size)
    {
        return wxSize(std::max(size.x, 0), std::max(size.y, 0));
    }

    Widget* m_widget = nullptr; // owned as a wx child of its parent; null once destroyed
    wxSize m_logical;           // the size last asked for
    bool m_belowZero = false;   // ... was below zero and shown as empty
    std::string m_resourceText;
    bool m_keepsResourceText = false;
};
