#pragma once
// Opening a gel image database file, shared by the component and the gelimagedb tool.

#include <sqlite3.h>

#include <cstdint>
#include <string>

/// Opens path read-only or read-write, never creating it, and checks its schema version.
/// Null with the reason in error when that fails.
sqlite3* OpenGelImageDb(const std::string& path, bool writable, std::string& error);

/// The largest width and height of a stored image.
inline constexpr std::int64_t kMaxGelImageSide = 32767;

/// Password hashes in the forms the database accepts.
bool IsAcceptedPasswordHash(const std::string& hash);
