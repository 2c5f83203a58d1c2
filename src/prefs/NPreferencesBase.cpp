#include "prefs/NPreferencesBase.h"

#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"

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
    if (!m_filePath.Exists())
        return false;
    NInputXML reader;
    if (!reader.Open(m_filePath, RootTag(), true, true))
        return false;
    return Read(reader);
}

bool NPreferencesBase::WriteFile()
{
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
