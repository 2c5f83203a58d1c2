#pragma once

class NBaseString;

/// The running program's version information: its version as given, with the organisation that
/// the build names (its "Company", the "Organisation" of the files it writes).
void SetProgramVersion(const NBaseString& version);
