#pragma once

#include "base/NDynamicArray.h"
#include "base/NStr.h"

#include <limits>
#include <memory>

/// Axis unit codes of image axes.
enum AxisUnit : int
{
    kAxisUndefined = 0,
    kAxisYPosAbs = 1,
    kAxisXPixels = 2,
    kAxisYPixels = 3,
    kAxisSpecIndex = 4,
    kAxisMassIndex = 5,
    kAxisMinutes = 6,
    kAxisSeconds = 7,
    kAxisMz = 8,
    kAxisPI = 9,
    kAxisMW = 10,
    kAxisIntensity = 11,
};

/// The name of a unit code; "Undefined" for a code outside 0 .. 11 (codes come from saved texts).
const NStr& GetAxisUnitName(int code);

/// The index of a value outside an axis.
inline constexpr int kNoPixel = -32000;
/// The value of a pixel outside an axis: minus the largest float.
inline constexpr double kNoValue = -double(std::numeric_limits<float>::max());

/// Two axes that turn an image pixel (x, y) into two axis values and back.
class BaseImageAxes
{
public:
    virtual ~BaseImageAxes() = default;

    /// value[0] of the first axis, value[1] of the second; kNoValue outside.
    virtual void PixelToValue(const int pixel[2], double value[2]) const = 0;
    /// pixel (x, y); either may be kNoPixel.
    virtual void ValueToPixel(const double value[2], int pixel[2]) const = 0;
    [[nodiscard]] virtual int GetXUnit() const { return 0; }
    [[nodiscard]] virtual int GetYUnit() const { return 0; }

    [[nodiscard]] bool IsTransposed() const { return m_transposed; }

protected:
    BaseImageAxes() = default;
    explicit BaseImageAxes(bool transposed) : m_transposed(transposed) {}

    /// When set, x runs along the second axis and y along the first.
    bool m_transposed = false;
};

/// Image axes made of two axis objects.
class ImageAxes : public BaseImageAxes
{
public:
    class Axis;
    class AxisWithArrayImplementation;

    void PixelToValue(const int pixel[2], double value[2]) const override;
    void ValueToPixel(const double value[2], int pixel[2]) const override;
    [[nodiscard]] int GetXUnit() const override;
    [[nodiscard]] int GetYUnit() const override;
    [[nodiscard]] virtual const Axis* GetXAxis() const = 0;
    [[nodiscard]] virtual const Axis* GetYAxis() const = 0;

    /// (width, height) of the pixel grid: the two axis sizes, swapped when transposed.
    void GetImageSize(int size[2]) const;

protected:
    using BaseImageAxes::BaseImageAxes;
};

/// One direction of an image: pixel indices 0 .. GetSize() - 1 and their values.
class ImageAxes::Axis
{
public:
    virtual ~Axis() = default;

    /// The value of index i; callers check i against GetSize.
    [[nodiscard]] virtual double GetValue(int index) const = 0;
    /// The index of the sample nearest to value, or kNoPixel.
    [[nodiscard]] virtual int GetIndex(double value) const = 0;
    [[nodiscard]] virtual int GetSize() const = 0;
    /// Keeps the indices first .. last (cut to the axis), which become 0 .. last - first.
    virtual void Crop(int first, int last) = 0;
    [[nodiscard]] virtual std::unique_ptr<Axis> Clone() const = 0;
    virtual void Clear() = 0;

    [[nodiscard]] int GetUnit() const { return m_unit; }

protected:
    int m_unit = 0;
};

/// An axis holding one value per index.
class ImageAxes::AxisWithArrayImplementation : public ImageAxes::Axis
{
public:
    [[nodiscard]] double GetValue(int index) const override { return m_values[index]; }
    /// Nearest sample of a monotonic array; ties go to the larger value, and values within
    /// 1e-6 of an end give that end.
    [[nodiscard]] int GetIndex(double value) const override;
    [[nodiscard]] int GetSize() const override { return m_values.GetCount(); }
    void Crop(int first, int last) override;
    [[nodiscard]] std::unique_ptr<Axis> Clone() const override;
    void Clear() override { m_values.SetCount(0); }

    [[nodiscard]] const NDynamicArray<double>& GetValues() const { return m_values; }
    [[nodiscard]] NDynamicArray<double>& GetValues() { return m_values; }
    void SetUnit(int unit) { m_unit = unit; }

protected:
    NDynamicArray<double> m_values;
};
