#pragma once

#include "ui/QControlPeer.h"

/// The native side of a multi-line text edit; the native layer implements it. Its texts
/// (GetText, SetText, GetSelectedText) break lines with a carriage return and a line feed, as
/// the edit control shows them.
class QTextEditPeer : public QControlPeer
{
public:
    /// The selection as character positions; start equals end when there is only a caret.
    virtual void GetSelection(int& start, int& end) = 0;
    virtual void GetSelectedText(NString& out) = 0;
    /// The edit accepts no more characters than length.
    virtual void SetMaxLength(int length) = 0;
    /// The width and height of text in the edit's font.
    [[nodiscard]] virtual QPoint MeasureText(const NBaseString& text) = 0;
    /// The average character width of the edit's font; 0 when the font has none.
    [[nodiscard]] virtual int GetAverageCharWidth() = 0;
    /// The screen's horizontal pixels per logical inch.
    [[nodiscard]] virtual int GetScreenPixelsPerInch() = 0;
    virtual void Copy() = 0;
    virtual void Paste() = 0;
};
