#pragma once

#include "ui/QControl.h"
#include "ui/QTextControl.h"

class QEditPeer;

/// A single-line edit field with a value kind: an integer or a real number within a range, or a
/// text of limited length. Bad values are accepted while typing; Validate reports them and
/// CorrectValue repairs them. User-interface thread only.
class QEditField : public QControl, public QTextControl
{
public:
    using RuntimeClass = TRuntimeClass<QEditField, QControl, QTextControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    enum ValueKind
    {
        kInteger = 0,
        kReal = 1,
        kText = 2,
    };
    static constexpr int kDefaultMaxLength = 65535;

    /// A text field of at most 65535 characters, the native edit limited alike.
    QEditField(QEditPeer* peer, QControlsSupervisor* supervisor, int identifier);
    /// Drops a scheduled end-of-edit call.
    ~QEditField() override;

    /// The integer the text reads as; 0 when it does not read.
    [[nodiscard]] int GetValue() override;

    void GetText(NString& out) override;
    /// Not a user action.
    void SetText(const NBaseString& text) override;
    /// SetText, then repaints at once.
    void SetTextAndUpdate(const NBaseString& text);
    /// (0, 1000) selects the text; (1000, 1000) puts the caret at the end.
    void SetSelection(int start, int end);

    void SetIntRange(int minimum, int maximum);
    /// Each bound is kept as its six-digit text reads back, the number the messages show.
    void SetRealRange(double minimum, double maximum);
    void SetMaxLength(int length);
    [[nodiscard]] int GetValueKind() const { return m_valueKind; }
    [[nodiscard]] double GetMinimum() const { return m_minimum; }
    [[nodiscard]] double GetMaximum() const { return m_maximum; }

    /// The text read as a decimal integer from its start; false when no digit reads.
    bool GetInt(int& value);
    bool GetReal(double& value);
    /// In range for the number kinds; not longer than the maximum for text.
    [[nodiscard]] bool IsValid();
    /// True when valid; else reports the bad value in an error box, selects the text and
    /// answers false.
    bool Validate();
    /// Brings a number into its range (unreadable: the minimum for a lower bound, else the
    /// maximum), or cuts a text to its maximum length; set as code, not as a user action.
    void CorrectValue(bool isLowerBound);

    using EndOfEditCallback = void (*)(QControlsSupervisor* supervisor, QEditField* field);
    void SetEndOfEditCallback(EndOfEditCallback callback) { m_endOfEdit = callback; }
    /// In-place editing ended (Enter, Tab or a click elsewhere while the field held the
    /// capture): the end-of-edit callback runs at the next idle pass.
    void ScheduleEndOfEdit();
    /// Enter confirmed the text: the end-of-edit callback runs at once, before the window
    /// takes the key (its default button).
    void ConfirmEdit() { RunEndOfEdit(this); }

private:
    [[nodiscard]] QEditPeer* GetEditPeer() const;
    static void RunEndOfEdit(void* field);

    int m_valueKind = kText;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
    int m_maxLength = kDefaultMaxLength;
    EndOfEditCallback m_endOfEdit = nullptr;
};
