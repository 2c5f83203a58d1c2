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

    /// ResetToDefaults, then, when the file exists and opens as XML rooted at "Preferences" (the
    /// reader tells the user why not), Read. False without a file or when it does not open.
    bool ReadFile();
    /// The document of Write saved to the file (the writer tells the user why not); false when
    /// the save fails.
    bool WriteFile();
    /// The document of Write as text.
    bool WriteToString(NBigString& out);

    [[nodiscard]] const NFilePath& GetFilePath() const { return m_filePath; }
    void SetFilePath(const NFilePath& path) { m_filePath = path; }

private:
    NFilePath m_filePath;
};
