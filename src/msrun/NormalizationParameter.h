#pragma once

#include "base/NString.h"

#include <cstdint>
#include <memory>

class NBigString;

/// How the peak values of an MS-Run were normalised: onto which MS-Run, by which method and
/// with which settings. Stored with the MS-Run, together with the transform, as XML rooted at
/// "Normalization".
class NormalizationParameter
{
public:
    /// Every field at its default, then type.
    explicit NormalizationParameter(std::int32_t type);
    NormalizationParameter(const NormalizationParameter&) = default;
    NormalizationParameter& operator=(const NormalizationParameter&) = default;
    virtual ~NormalizationParameter();

    /// The defaults with type 1 and no reference.
    void SetDefaults();
    /// Every field of other, type and reference included.
    void CopySettings(const NormalizationParameter& other);

    /// The set with the transform (slope, offset) as the stored XML text.
    void ToXMLText(float slope, float offset, NBigString& out) const;
    /// A new set from a stored text, with its transform; null when the text is not such a
    /// document, lacks "Type", "Slope" or "Offset", or (type 2) lacks a setting.
    [[nodiscard]] static std::unique_ptr<NormalizationParameter>
    FromXMLText(const NBaseString& text, float& slope, float& offset);

    NString referenceId;
    std::int32_t type;
    std::int32_t valueType = 0;
    bool filterOutSmallestValue = false;
    std::int32_t filterOutSmallestValueType = 0;
    std::int32_t filterOutSmallestValuePercent = 10;
    bool filterOutSaturedValue = false;
    double standardDeviationScale = 1.0;
    double histogramStep = 0.02;
};
