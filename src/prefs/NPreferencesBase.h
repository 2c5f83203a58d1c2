#pragma once

#include "base/NFilePath.h"

class NBigString;
class NInputXML;
class NOutputXML;

/// The base of the user and application preferences: the file they live in, and the reading and
/// writing of it as an XML document rooted at "Preferences".
class NPreferencesBase
{
public:
    NPreferencesBase() = default;
    NPreferencesBase(const NPreferencesBase&) = delete;
    NPreferencesBase& operator=(const NPreferencesBase&) = delete;
    virtual ~NPreferencesBase() = default;

    /// Every group under the cursor.
    virtual void Write(NOutputXML& writer) = 0;
    /// Every group from the cursor; true when every group that reports a result was read.
    virtual bool Read(NInputXML& reader) = 0;
    virtual void ResetToDefaults() = 0;

    /// ResetToDefaults, then, when the file exists and opens as XML rooted at "Preferences",
    /// Read. A file that does not open is moved aside (SetAsideDamagedFile) and the user told,
    /// naming both files; one that cannot be moved is never written over. False without a file
    /// or when it does not open.
    bool ReadFile();
    /// The document of Write saved to the file (the writer tells the user why not); false when
    /// the save fails, or, writing nothing, when the file did not read and stayed in place.
    bool WriteFile();
    /// The document of Write as text.
    bool WriteToString(NBigString& out);

    [[nodiscard]] const NFilePath& GetFilePath() const { return m_filePath; }
    void SetFilePath(const NFilePath& path)
    {
        m_filePath = path;
        m_keepFile = false;
    }

private:
    NFilePath m_filePath;
    bool m_keepFile = false; // did not read and could not be moved aside
};
