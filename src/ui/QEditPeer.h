#pragma once

#include "ui/QControlPeer.h"

/// The native side of a single-line edit field; the native layer implements it.
class QEditPeer : public QControlPeer
{
public:
    /// Selects the characters from start to end and scrolls the caret into view; (0, 1000)
    /// selects the text, (1000, 1000) puts the caret at the end.
    virtual void SetSelection(int start, int end) = 0;
    /// The native edit accepts no more characters than length.
    virtual void SetMaxLength(int length) = 0;
    /// Repaints the native window at once.
    virtual void UpdateNow() = 0;
};
