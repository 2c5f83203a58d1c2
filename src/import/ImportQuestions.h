#pragma once

class NFilePath;

/// What a file's reader must ask the user before its parse starts. Asked on the user-interface
/// thread, never on the import worker; implemented by whoever runs the import (the import window).
class ImportQuestions
{
public:
    virtual ~ImportQuestions() = default;
    /// The images of path to import: first and last (from 0) come in as the proposal and go out
    /// as the choice, which must lie within it; summary says whether they are added up into one
    /// image. False when the user cancelled.
    virtual bool AskImageRange(const NFilePath& path, int& first, int& last, bool& summary) = 0;
};
