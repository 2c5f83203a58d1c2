/*
 * Recognises a T2D file by its fixed-size header.
 */
#include "import/PreviewMSData_T2D.h"

#include "import/MSDataParser_T2D.h"

#include <cstdint>
#include <cstdio>

bool PreviewMSData_T2D::TestFileType()
{
    std::FILE* file = std::fopen(GetPath().GetText(), "rb");
    if (file == nullptr)
        return false;
    std::uint8_t bytes[MSDataParser_T2D::kFileHeaderSize];
    const std::size_t read = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    // The length is tested first, so a short file never has unfilled bytes examined.
    return read == sizeof bytes && MSDataParser_T2D::IsFileHeader(bytes);
}
