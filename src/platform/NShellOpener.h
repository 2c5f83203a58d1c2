#pragma once

#include "base/NString.h"

/// Hands a document or an address to the program that the desktop opens it with. The program
/// normally uses NOpenerProgram; tests install one that records what it is given.
class NShellOpener
{
public:
    enum class Result
    {
        Opened,
        NotFound,
        NoAssociation,
        AccessDenied,
        NotEnoughMemory,
        SharingViolation,
        Failed,
    };

    NShellOpener() = default;
    NShellOpener(const NShellOpener&) = delete;
    NShellOpener& operator=(const NShellOpener&) = delete;
    virtual ~NShellOpener() = default;

    /// target is an absolute path or a checked address; callers decide what may be opened.
    virtual Result Open(const NBaseString& target) = 0;

    /// The installed opener, else an NOpenerProgram over "xdg-open".
    [[nodiscard]] static NShellOpener& Get();
    /// Installs opener (null returns to the default) and answers the one it replaces; not owned.
    static NShellOpener* Install(NShellOpener* opener);
};

/// Opens through an opener program such as xdg-open, started with the target as its one
/// argument. The program's exit status tells the result: 0 opened, 2 not found, 3 no program
/// for it, anything else failed. A program still running after the wait has handed the target on
/// (some desktops show the document from the opener itself): opened.
class NOpenerProgram : public NShellOpener
{
public:
    static constexpr int kDefaultWait = 2000;

    /// program as NChildProcess::Start takes it; waitMilliseconds for its answer.
    explicit NOpenerProgram(const NBaseString& program, int waitMilliseconds = kDefaultWait);

    Result Open(const NBaseString& target) override;

private:
    NString m_program;
    int m_wait;
};
