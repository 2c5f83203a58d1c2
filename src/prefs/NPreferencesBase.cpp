#include "prefs/NPreferencesBase.h"

#include "base/DamagedFile.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/NTime.h"

namespace
{
const NTagName& RootTag()
{
    static const NTagName tag(NStr("Preferences"));
    return tag;
}
} // namespace

bool NPreferencesBase::ReadFile()
{
    ResetToDefaults();
    m_keepFile = false;
    if (!m_filePath.Exists())
        return false;
    NInputXML reader;
    // Quiet: the one notice below names the file and where it went.
    if (reader.Open(m_filePath, RootTag(), false, true))
        return Read(reader);
    // The defaults written at exit must not take the place of the user's only copy.
    const DamagedFile damaged = SetAsideDamagedFile(m_filePath, NTime());
    m_keepFile = !damaged.IsKept();
    ShowDamagedFile(damaged);
    return false;
}

bool NPreferencesBase::WriteFile()
{
    if (m_keepFile)
        return false;
    NOutputXML writer(RootTag());
    Write(writer);
    return writer.Save(m_filePath);
}

bool NPreferencesBase::WriteToString(NBigString& out)
{
    NOutputXML writer(RootTag());
    Write(writer);
    return writer.WriteToString(out);
}
