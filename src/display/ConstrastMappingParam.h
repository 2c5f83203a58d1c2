#pragma once

#include "command/NParameterList.h"

class MappingImageToPixmap;

/// A contrast mapping as a parameter list: "Min Gray", "Max Gray", "Bending", "Colors" and
/// "Invert". Recorded under "Contrast Mapping", read back when a script replays it.
class ConstrastMappingParam : public NParameterList::Def
{
public:
    /// The least bending taken: a bending of 0 or below would divide by zero in the ramp.
    static constexpr float kMinBending = 0.01f;

    ConstrastMappingParam();
    [[nodiscard]] static const ConstrastMappingParam& Instance();

    /// Records the mapping's five values with the command being recorded.
    static void RecordParameters(const MappingImageToPixmap& mapping);
    /// The script's values into mapping, its levels rebuilt, while a script gives them; false,
    /// mapping untouched, otherwise. A bending of 0 or below is raised to kMinBending and a
    /// colour table outside the display's falls back to the grey one.
    [[nodiscard]] static bool ReadScriptParameters(MappingImageToPixmap& mapping);
    /// Bending as taken from outside input: kMinBending when it is not above 0 (or not a number).
    [[nodiscard]] static float ValidBending(float bending);
};
