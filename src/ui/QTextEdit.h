#pragma once

#include "ui/QControl.h"

class NBaseString;
class NString;
class QTextEditPeer;

/// A multi-line text edit. Its texts break lines with a line feed; the edit control shows a
/// carriage return and a line feed. Text set from code is not a user action. User-interface
/// thread only.
class QTextEdit : public QControl
{
public:
    using RuntimeClass = TRuntimeClass<QTextEdit, QControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Measures the edit's character size. The text has no length limit: a long description
    /// must never be cut and then saved.
    QTextEdit(QTextEditPeer* peer, QControlsSupervisor* supervisor, int identifier);

    /// The whole text; a carriage return before a line feed is dropped, a lone one stays.
    void GetText(NString& out);
    /// False when the selection is empty; else the selected part, converted as GetText.
    bool GetSelectedText(NString& out);
    [[nodiscard]] bool HasSelection();
    /// Line feeds reach the edit with a carriage return before them. The width is then cut to
    /// a whole number of character units.
    void SetText(const NBaseString& text);
    void Copy();
    void Paste();

    /// The size of the text "w" in the edit's font, measured when it was bound.
    [[nodiscard]] QPoint GetCharSize() const { return m_charSize; }

private:
    [[nodiscard]] QTextEditPeer* GetEditPeer() const;
    void TrimWidth();

    QPoint m_charSize;
};
