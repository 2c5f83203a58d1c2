#pragma once
// The lab's gel image database as an in-process component: class CLSID_GelImageDatabase in
// libgelimagedb.so, registered with mcom-regsvr, interface IGelImageDatabase.
//
// A database is one SQLite file, filled with the gelimagedb tool:
// - meta: name/value texts; "schema_version" is "1".
// - users: name and password_hash, the crypt(3) form of the system's shadow file ("$y$..." as
//   the tool writes it, or "$6$..."); no other form is accepted.
// - images: file_key (64-bit, the row key), width and height (1..32767), min_dynamics and
//   max_dynamics, and pixels: exactly 2 x width x height bytes, 16-bit little-endian values,
//   row after row, row 0 first.
//
// Login opens the file named by its database text read-only (never creating it) and checks the
// password; the password is never kept, written or logged. The image opened last stays current
// until the next OpenImage. Calls may come from any thread; the component serialises them.

#include "pairvect/mcom/McomInterfaces.h"

inline constexpr CLSID CLSID_GelImageDatabase = {
    0x3F6A2C18, 0x8E41, 0x4D5B, {0xA7, 0x0C, 0x2B, 0x91, 0xE4, 0x56, 0x7D, 0x10}};
inline constexpr IID IID_IGelImageDatabase = {
    0x3F6A2C18, 0x8E41, 0x4D5B, {0xA7, 0x0C, 0x2B, 0x91, 0xE4, 0x56, 0x7D, 0x11}};
inline constexpr const char* kGelImageDatabaseProgId = "GelImageDb.Database.1";
inline constexpr const char* kGelImageDatabaseVersionIndependentProgId = "GelImageDb.Database";

inline constexpr const char* kGelImageDbSchemaVersion = "1";
inline constexpr const char* kGelImageDbSchema =
    "CREATE TABLE meta (name TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) STRICT;\n"
    "INSERT INTO meta (name, value) VALUES ('schema_version', '1');\n"
    "CREATE TABLE users (name TEXT PRIMARY KEY NOT NULL, password_hash TEXT NOT NULL) STRICT;\n"
    "CREATE TABLE images (file_key INTEGER PRIMARY KEY NOT NULL, width INTEGER NOT NULL,\n"
    "    height INTEGER NOT NULL, min_dynamics INTEGER NOT NULL, max_dynamics INTEGER NOT NULL,\n"
    "    pixels BLOB NOT NULL) STRICT;\n";

/// Every method returns an HRESULT; refusals are answered in the Boolean out value.
struct IGelImageDatabase : IUnknown
{
    /// accepted: 1 when the database file opens and the user's password matches, else 0.
    virtual HRESULT Login(BSTR user, BSTR password, BSTR database, BSTR clientTerminal,
                          SHORT applicationNumber, LONG* accepted) = 0;
    /// mode 1 only; found: 1 when the database holds fileKey. E_UNEXPECTED before a login.
    virtual HRESULT OpenImage(LONGLONG fileKey, LONG mode, LONG* found) = 0;
    /// The current image's width x height pixels, row after row, allocated with
    /// CoTaskMemAlloc (the caller frees them); ok 0 and no pixels when there is no current
    /// image or its stored sizes or pixels do not agree.
    virtual HRESULT GetImagePixels(LONG* count, USHORT** pixels, LONG* ok) = 0;
    virtual HRESULT GetHeight(SHORT* height, LONG* ok) = 0;
    virtual HRESULT GetWidth(SHORT* width, LONG* ok) = 0;
    virtual HRESULT GetMinDynamics(LONG* value, LONG* ok) = 0;
    virtual HRESULT GetMaxDynamics(LONG* value, LONG* ok) = 0;
};
