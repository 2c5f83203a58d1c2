/*
 * Keeps the login fields of the preferences and exchanges them with a three-item parameter list.
 * Reset fills in the defaults, asking the settings store for the password. Read replaces the names
 * but may leave the password alone, so Reset belongs before Read when a default password is
 * wanted.
 */
#include "prefs/Database.h"

#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "platform/NSettingsStore.h"
#include "prefs/PreferenceSchemas.h"

namespace
{
constexpr int kCurrentUserRoot = 1;
constexpr char kKey[] = "Software\\Spexia\\Database";
constexpr char kDefaultPassword[] = "Visitorly";
} // namespace

NString Database::GetDefaultPassword()
{
    // The built-in text is set first, so it is the answer when the store yields no value; the
    // call's result is therefore dropped.
    NString password(kDefaultPassword);
    (void)NSettingsStore::Get().GetValue(kCurrentUserRoot, NStr(kKey), NStr("Password"), password);
    return password;
}

void Database::Reset()
{
    serverName = NString::Empty();
    userName = "Guest";
    password = GetDefaultPassword();
}

void Database::Write(NOutputXML& writer) const
{
    const std::unique_ptr<NParameterList> list = NDatabasePreferenceParam::Instance().NewList();
    list->GetAt(0)->SetString(serverName);
    // Item 2, the password, is deliberately not filled, so the login's password stays out of the
    // file.
    list->GetAt(1)->SetString(userName);
    writer.WriteParameters(*list);
}

bool Database::Read(NInputXML& reader)
{
    const std::unique_ptr<NParameterList> list = NDatabasePreferenceParam::Instance().NewList();
    if (!reader.ReadParameters(*list))
        return false;
    serverName = list->GetAt(0)->GetString();
    userName = list->GetAt(1)->GetString();
    // Write leaves this item empty, so an empty text means "not stored" and must not wipe the
    // current password.
    if (!list->GetAt(2)->GetString().IsEmpty())
        password = list->GetAt(2)->GetString();
    return true;
}
