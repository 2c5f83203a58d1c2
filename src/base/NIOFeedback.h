#pragma once

class NBaseString;

/// What file and folder operations show the user: the error box of a failed whole-file write and
/// the progress display of a folder search. The window toolkit installs its own; without one
/// nothing is shown and nothing is cancelled.
class NIOFeedback
{
public:
    virtual ~NIOFeedback() = default;

    /// An error box with title, text and detail: no parent window, no remembered answer.
    virtual void ShowError(const NBaseString& title, const NBaseString& text,
                           const NBaseString& detail) = 0;
    /// Starts a cycling progress display that Esc may cancel; ended by EndProgress.
    virtual void BeginProgress(const NBaseString& title, const NBaseString& message) = 0;
    /// Redraws the display; true when Esc was pressed since the last call.
    virtual bool RefreshProgress() = 0;
    virtual void SetProgressMessage(const NBaseString& message) = 0;
    virtual void EndProgress() = 0;

    /// The installed feedback, or null; not owned.
    [[nodiscard]] static NIOFeedback* Get();
    /// Installs feedback (null removes it) and answers the one it replaces.
    static NIOFeedback* Install(NIOFeedback* feedback);
};
