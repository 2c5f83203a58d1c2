#pragma once

#include "base/NFilePath.h"
#include "msrun/MSDataAccess.h"
#include "numeric/NImage.h"

#include <cstdint>
#include <limits>
#include <memory>

/// What a new MS-Run is made of once its image file is written.
struct NewMSRunImage
{
    /// The written file: a temporary beside the MS-Run's path, which replaces the file there
    /// once the MS-Run's parts are saved into it too.
    NFilePath file;
    std::unique_ptr<MSDataAccess> access; // opened on file
    /// Whether the MS-Run takes an intensity scale: value = pixel x factor + offset.
    bool scaled = false;
    float factor = 1.0f;
    float offset = 0.0f;
    /// Display mapping of the stored values.
    std::int32_t mappingLow = 0;
    std::int32_t mappingHigh = 0;
};

/// The MS-Run side of writing an image as a new MS-Run, which the in-memory MS-Run model
/// provides; tests record the calls.
class NewMSRunFactory
{
public:
    virtual ~NewMSRunFactory() = default;

    /// Whether axes are to be handed to the new MS-Run.
    [[nodiscard]] virtual bool HasAxes() const = 0;
    /// Whether the row axis of those axes holds a table of values.
    [[nodiscard]] virtual bool HasRowValueTable() const = 0;
    /// Creates and registers the MS-Run of the file at path (a new identifier), gives it image
    /// (its intensity scale when scaled, the image holder with the data access and the display
    /// mapping) and the axes, and saves its parts with partMask into image.file; answers the
    /// save's result.
    [[nodiscard]] virtual bool Create(const NFilePath& path, NewMSRunImage image, int partMask) = 0;
    /// The file has replaced the one at path: the MS-Run made reads its image there. False when
    /// it cannot.
    [[nodiscard]] virtual bool Placed(const NFilePath& path)
    {
        (void)path;
        return true;
    }
};

/// An axis as (origin, step).
struct AxisValues
{
    double origin = 0.0;
    double step = 1.0;
};

/// The value that stands for an intensity factor or offset not given: the most negative float.
inline constexpr float kIntensityNotGiven = -std::numeric_limits<float>::max();

/// The part mask a new MS-Run is saved with.
inline constexpr int kNewMSRunParts = 0x3BC;

/// Writes image as a new MS-Run at path through factory, image and parts into a temporary beside
/// path that replaces the file there only when complete: a failure leaves it as it was. Values
/// outside 0 .. 65535 are shifted to start at 0, and mapped onto 0 .. 65535 when they span more;
/// the intensity scale then gives back the image's values. A given factor and offset (both other
/// than kIntensityNotGiven) state what the image's values mean, and the scale composes with them.
/// False when the file cannot be written or opened, or the MS-Run cannot be made.
[[nodiscard]] bool WriteImageAsNewMSRun(const NImage<std::int32_t>& image, const NFilePath& path,
                                        NewMSRunFactory& factory, const AxisValues* x,
                                        const AxisValues* y, float factor, float offset);
