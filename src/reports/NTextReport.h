#pragma once

#include "ui/QWindow.h"

class NBaseString;
class NString;
class QTextEdit;

/// A free window showing a long plain text in a multi-line edit under a message line, with a
/// tool bar to save it to a file, print it and copy the selection. Bound to no sheet; the text
/// is handed over once. Save and Print take the edit's present text. Made with new: closing
/// deletes it. User-interface thread only.
class NTextReport : public QWindow
{
public:
    using RuntimeClass = TRuntimeClass<NTextReport, QWindow>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kResourceId = 10065;
    static constexpr int kMessageLineId = 1001;
    static constexpr int kEditId = 1201;
    /// The most characters the edit receives.
    static constexpr int kTextLimit = 32000;
    static constexpr int kSaveCommand = 39002;
    static constexpr int kPrintCommand = 39004;
    static constexpr int kCopyCommand = 39006;

    /// On resource (its edit 1201 anchored to every side) among the main window's free
    /// windows, titled title, with message in the message line and the standard buttons;
    /// the remembered placement of the kind, else 450 x 250.
    NTextReport(const QWindowResource& resource, const NBaseString& title,
                const NBaseString& message);

    /// A text report on resource 10065 holding text (SetText), shown; owned by its container.
    static NTextReport* Show(const NBaseString& title, const NBaseString& message,
                             const NBaseString& text);
    using QWindow::Show;

    /// Save, Print and Copy; every other command is refused (false).
    bool DoCommand(QMessage& message) override;

    /// Up to 31,999 characters go into the edit as they are. A longer text first asks whether
    /// to store it whole in a file ("Save..." runs SaveText with it); the edit then receives its
    /// first 32,000 characters in every case.
    virtual void SetText(const NBaseString& text);
    /// Asks a file ("Report", text) and writes text to it; a failed write is told by the file
    /// layer. True when written.
    virtual bool SaveText(const NBaseString& text);
    /// The selection or the whole text (asked when something is selected) through SaveText.
    /// False when cancelled or not written.
    virtual bool Save();
    /// The selection or the whole text, after the print dialog, with the title as document
    /// name; a failed print is told by an error box. True when printed.
    virtual bool Print();
    /// The edit copies its selection to the clipboard.
    virtual void Copy();
    /// Text files.
    [[nodiscard]] virtual int GetFileType() const;

    /// The whole text of the edit.
    void GetText(NString& out) const;
    /// The selected part; false when nothing is selected.
    bool GetSelectedText(NString& out) const;

private:
    /// The selection when the user keeps to it (question with question text), else the whole
    /// text; false when the question was cancelled.
    bool ChooseText(const char* question, NString& out);
    [[nodiscard]] QTextEdit* GetEdit() const;
};
