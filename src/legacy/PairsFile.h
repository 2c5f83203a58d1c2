#pragma once

#include <cstdint>
#include <vector>

class FileID;

/// Whether a pairs file of the two MS-Runs exists: F(a)/pairs/T(a)/T(b) or F(b)/pairs/T(b)/T(a),
/// with F the folder of an MS-Run's registered file and T its identifier's text. A name missing
/// as written is looked for ignoring case (the files were named on such a file system).
[[nodiscard]] bool PairsFileExists(const FileID& a, const FileID& b);

/// The pairs of the file of x and y (the one under y's folder first): index for index, the peak
/// identifiers of x and those of y, oriented by the file's "Gel1". False, both lists empty, when
/// there is no file, it is no "Gels" document or it lacks "Gel1" or "Gel2". A "Pair" without
/// "Id1" or "Id2" is skipped.
bool ReadPairsFile(const FileID& x, const FileID& y, std::vector<std::int32_t>& xPeaks,
                   std::vector<std::int32_t>& yPeaks);
