/*
 * Keeps the user, date and version of a parameter set and helps sets store their values. Stamp
 * fills the three fields, and WriteXML and ReadXML carry them as attributes of the current
 * element. The free functions store a bare value list in its own element and compare reals as they
 * would be written.
 */
#include "prefs/UserParameterInformation.h"

#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/NNumberStr.h"
#include "command/NParameterList.h"

#include <cmath>
#include <string>

namespace
{
// User-interface thread only.
NString& StampUserName()
{
    static NString name;
    return name;
}

int s_currentDetector = 1;

const NTagName& UserTag()
{
    static const NTagName tag(NStr("User"));
    return tag;
}

const NTagName& DateTag()
{
    static const NTagName tag(NStr("Date"));
    return tag;
}

const NTagName& VersionTag()
{
    static const NTagName tag(NStr("Version"));
    return tag;
}
} // namespace

bool UserParameterInformation::ReadXML(NInputXML& reader)
{
    const XMLNode& node = reader.GetNode();
    NString user;
    NString date;
    int version = 0;
    // Each attribute that is present is taken by itself, so a false result can still leave the set
    // partly updated.
    const bool hasUser = node.GetAttribute(UserTag(), user);
    const bool hasDate = node.GetAttribute(DateTag(), date);
    const bool hasVersion = node.GetAttributeInt(VersionTag(), version);
    if (hasUser)
        m_user = user;
    // A date that does not read leaves the set's date as it was.
    NTime read;
    if (hasDate && read.Parse(date))
        m_date = read;
    if (hasVersion)
        m_version = version;
    return hasUser && hasDate && hasVersion;
}

bool UserParameterInformation::WriteXML(NOutputXML& writer) const
{
    XMLNode& node = writer.GetNode();
    NString date;
    // The stored form, which Parse reads back; the user's short date may drop the century.
    m_date.Format(date, true, NStr(DateTimeSeparator));
    node.SetAttribute(UserTag(), m_user);
    node.SetAttribute(DateTag(), date);
    node.SetAttributeInt(VersionTag(), m_version);
    return true;
}

void UserParameterInformation::AppendInfoText(NString& text) const
{
    NString when;
    m_date.GetDateTimeText(when, false, NStr(" "));
    // The block also ends with a line break, so a second block appended to the same text follows
    // an empty line.
    std::string info = text.IsEmpty() ? "" : "\n";
    info += std::string("Name:") + m_user.GetText() + "\nDate:" + when.GetText() +
            "\nVersion:" + std::to_string(m_version) + "\n";
    text.Append(NStr(info.c_str()));
}

void UserParameterInformation::Stamp()
{
    m_version = GetVersion();
    m_user = StampUserName();
    m_date.SetNow();
}

void UserParameterInformation::SetStampUserName(const NBaseString& name)
{
    StampUserName() = name;
}

const NString& UserParameterInformation::GetStampUserName()
{
    return StampUserName();
}

int GetCurrentDetector()
{
    return s_currentDetector;
}

void SetCurrentDetector(int detector)
{
    s_currentDetector = detector;
}

bool WriteValuesElement(const NParameterList& list, NOutputXML& writer, const NTagName& tag)
{
    // The check comes before BeginNode, so a refused list leaves no empty element behind.
    if (!list.GetListDef().IsValid(list))
        return false;
    writer.BeginNode(tag).WriteParameters(list).EndNode();
    return true;
}

bool ReadValuesElement(NParameterList& list, NInputXML& reader, const NTagName& tag)
{
    if (!reader.EnterNode(tag, false))
        return false;
    const bool read = reader.ReadParameters(list);
    // The node is left even when the values did not read, so the caller's cursor does not stay
    // inside it.
    reader.LeaveNode();
    return read;
}

bool SameStoredReal(float a, float b)
{
    // The equality test is needed for equal infinities, whose difference is NaN and fails the
    // tolerance.
    if (a == b || std::fabs(double(a) - double(b)) <= 1e-8)
        return true;
    // Large values need the text test: 1234567 and 1234568 differ by 1 but share their first six
    // digits after rounding, 1.23457.
    return NNumberStr(double(a), 6, 3).IsEqual(NNumberStr(double(b), 6, 3));
}
