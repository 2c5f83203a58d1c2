#pragma once

#include "base/NString.h"

class NInputXML;
class NOutputXML;

/// The database login kept in the user preferences: server name, user name and password. The
/// password is never written to the preferences file: its default comes from the settings store
/// ("Password" of the key "Software\Spexia\Database" of the current user), else "Visitorly".
class Database
{
public:
    /// Empty server, user "Guest", the default password.
    void Reset();
    /// A "Database" list under the cursor, its "Password" empty.
    void Write(NOutputXML& writer) const;
    /// On success takes the server and user names, and a password that is not empty (as an
    /// older file may hold); false, nothing changed, when the list does not read.
    bool Read(NInputXML& reader);

    /// The settings-store default of the password.
    [[nodiscard]] static NString GetDefaultPassword();

    bool operator==(const Database& other) const
    {
        return serverName.IsEqual(other.serverName) && userName.IsEqual(other.userName) &&
               password.IsEqual(other.password);
    }

    NString serverName;
    NString userName;
    NString password;
};
