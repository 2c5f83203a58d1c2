#pragma once

/// Scope that switches the library's exception reporting; scopes nest, each restoring what it
/// found. While reporting is on, file operations throw NIOException instead of returning false.
class NExceptionManager
{
public:
    explicit NExceptionManager(bool raise);
    virtual ~NExceptionManager();
    NExceptionManager(const NExceptionManager&) = delete;
    NExceptionManager& operator=(const NExceptionManager&) = delete;

    /// The current flag; false at start.
    [[nodiscard]] static bool IsReporting();

private:
    bool m_previous;
};
