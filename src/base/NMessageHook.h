#pragma once

class NBaseString;

/// Where the library's notices go: the window toolkit installs its message boxes here. Without
/// one, a notice is written to the standard error stream.
class NMessageHook
{
public:
    /// The message box kinds; the numbers are the toolkit's.
    enum class Kind : int
    {
        Information = 0,
        Warning = 1,
        Error = 2,
    };

    virtual ~NMessageHook() = default;

    /// No parent window; key is a notice key (NewKey), -1 for none.
    virtual void ShowMessage(Kind kind, const NBaseString& title, const NBaseString& text,
                             const NBaseString& detail, int key) = 0;

    /// The installed hook, or null; not owned.
    [[nodiscard]] static NMessageHook* Get();
    /// Installs hook (null removes it) and answers the one it replaces.
    static NMessageHook* Install(NMessageHook* hook);
    /// Through the installed hook, or to the standard error stream.
    static void Show(Kind kind, const NBaseString& title, const NBaseString& text,
                     const NBaseString& detail, int key);
    /// The next number of the process-wide counter of notice keys (0, 1, ...); callers keep
    /// theirs in a function-local static.
    [[nodiscard]] static int NewKey();
};
