#pragma once

#include "base/NStringArray.h"
#include "msrun/ImageAxes.h"
#include "msrun/MassScale.h"

#include <cstdint>
#include <memory>

class NBigString;
class NString;
class MSDataAccess;
class QRect;
class LocalToGlobalCoordinateMapper;

/// The axes of an MS-Run image: X the m/z direction (one index per column), Y the scans (one
/// index per row), and one label per row, the scan number as the import wrote it.
class MSImageAxes : public ImageAxes
{
public:
    /// What the axes text is read and written against: the image info of the MS-Run's data and,
    /// for a spectra MS-Run, the spectra file's mass scale and bin count.
    struct ImageInfo
    {
        int width = 0;
        int height = 0;
        double xOrigin = -1.0;
        double xStep = -1.0;
        double yOrigin = -1.0;
        double yStep = -1.0;
        bool spectra = false;
        MSFile::MassScaleParams scale;
        std::int32_t binCount = 0;

        /// The info of an opened data access.
        static ImageInfo FromAccess(const MSDataAccess& access);
    };

    /// Two empty axes of unit 0, no labels.
    MSImageAxes();
    ~MSImageAxes() override;
    MSImageAxes(const MSImageAxes&) = delete;
    MSImageAxes& operator=(const MSImageAxes&) = delete;

    [[nodiscard]] const Axis* GetXAxis() const override { return m_x.get(); }
    [[nodiscard]] const Axis* GetYAxis() const override { return m_y.get(); }
    [[nodiscard]] Axis* GetXAxis() { return m_x.get(); }
    [[nodiscard]] Axis* GetYAxis() { return m_y.get(); }
    /// Takes ownership of an axis.
    void SetXAxis(std::unique_ptr<Axis> axis);
    void SetYAxis(std::unique_ptr<Axis> axis);
    [[nodiscard]] NStringArray& GetRowLabels() { return m_labels; }
    [[nodiscard]] const NStringArray& GetRowLabels() const { return m_labels; }

    /// Appends the axes text: the X block, the Y block (values only for an axis whose step in
    /// info is not positive), then every row label followed by 0x07.
    void Write(const ImageInfo& info, NBigString& text) const;
    /// Replaces the contents from an axes text; *end receives the position after the text, or -1
    /// when the read failed early. A failed read may leave the object partly changed.
    [[nodiscard]] bool Read(const ImageInfo& info, const char* text, int* end);
    [[nodiscard]] std::unique_ptr<MSImageAxes> Clone() const;
    /// Keeps the pixels of rect (inclusive).
    void Crop(const QRect& rect);

    /// The label of row, the row number for a row without one, "-" outside the Y axis.
    void GetRowLabel(int row, NString& out) const;
    /// The scan number of row, or kNoPixel.
    [[nodiscard]] int GetRowScan(int row) const;
    /// The last row whose scan is not above scan (searching from the bottom), or kNoPixel.
    [[nodiscard]] int FindRowOfScan(int scan) const;

    /// Replaces the mapper in slot by one for a frame of size (w, h) showing the image pixels of
    /// rect (inclusive, inside the image).
    void BuildFrameMapper(const ImageInfo& info, const QRect& rect, int width, int height,
                          bool transposed,
                          std::unique_ptr<LocalToGlobalCoordinateMapper>& slot) const;

    /// The m/z per pixel along the m/z axis: 0 when neither axis is m/z.
    [[nodiscard]] double GetMzStepPerPixel() const;

private:
    std::unique_ptr<Axis> m_x;
    std::unique_ptr<Axis> m_y;
    NStringArray m_labels;
};

/// The axes of one pane frame: for every frame pixel the axis values of the image pixel it shows.
class LocalToGlobalCoordinateMapper : public ImageAxes
{
public:
    explicit LocalToGlobalCoordinateMapper(bool transposed) : ImageAxes(transposed) {}

    [[nodiscard]] const Axis* GetXAxis() const override { return &m_first; }
    [[nodiscard]] const Axis* GetYAxis() const override { return &m_second; }
    [[nodiscard]] AxisWithArrayImplementation& GetFirst() { return m_first; }
    [[nodiscard]] AxisWithArrayImplementation& GetSecond() { return m_second; }

private:
    AxisWithArrayImplementation m_first;
    AxisWithArrayImplementation m_second;
};
