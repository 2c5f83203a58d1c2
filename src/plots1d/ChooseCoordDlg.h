#pragma once

#include "base/NString.h"
#include "ui/QDialog.h"

class Gel;

/// The coordinate arithmetic of ChooseCoordDlg along one image axis of an MS-Run: x (m/z) for a
/// chromatogram, y (scans) for a mass spectrum. Units: 0 the axis value, 1 "Pixel",
/// 2 "SpectrumID" (the scan's number, along y only).
class CoordChooser
{
public:
    static constexpr int kValueUnit = 0;
    static constexpr int kPixelUnit = 1;
    static constexpr int kSpectrumUnit = 2;

    CoordChooser(const Gel& run, bool alongX) : m_run(run), m_alongX(alongX) {}

    [[nodiscard]] bool IsAlongX() const { return m_alongX; }
    [[nodiscard]] int GetLastPixel() const;
    /// A number in unit as a pixel: a value outside the image gives 0 below the value of pixel 0,
    /// else the last pixel; a spectrum identifier gives the row of its scan.
    [[nodiscard]] int ToPixel(double number, int unit) const;
    [[nodiscard]] double PixelToValue(int pixel) const;
    [[nodiscard]] int PixelToSpectrum(int pixel) const;
    /// From unit to unit through the pixel (a value kept when both are values).
    [[nodiscard]] double Convert(double number, int from, int to) const;
    /// Clamped into the image and snapped to a whole pixel, in the same unit.
    [[nodiscard]] double Normalise(double number, int unit) const;
    /// Axis values with 6 significant digits, pixels and identifiers as integers.
    [[nodiscard]] static NString Format(double number, int unit);

private:
    const Gel& m_run;
    bool m_alongX;
};

/// "Choose a coordinate" (resource 10155): a single coordinate or an interval of an MS-Run
/// along one axis, in the axis unit, in pixels or (mass spectra) in spectrum identifiers, and
/// a merge function. The choice is remembered per plot kind while the program runs.
class ChooseCoordDlg : public QDialog
{
public:
    static constexpr int kResourceId = 10155;

    /// The choice kept per plot kind; at start: axis value, pixels 0, "Value", "Max".
    struct Remembered
    {
        int unit = 0;
        int minPixel = 0;
        int maxPixel = 0;
        bool interval = false;
        int function = 0;
    };
    /// That of chromatograms (alongX) or of mass spectra.
    [[nodiscard]] static Remembered& GetRemembered(bool alongX);

    /// A bound of -1 takes the remembered one.
    ChooseCoordDlg(const Gel& run, bool alongX, const NBaseString& unitName,
                   const NBaseString& title, int minPixel, int maxPixel);

    /// On OK the fields are normalised and the choice remembered; true.
    bool RunModal();
    /// The OK step alone (RunModal's callback): fields normalised, choice remembered.
    void Confirm();

    void GetPixels(int& minimum, int& maximum) const;
    /// In "Value" mode the maximum equals the minimum.
    void GetValues(double& minimum, double* maximum) const;
    void SetFunction(int code);
    /// Selects the unit and rewrites both fields in it.
    void SetUnit(int unit);
    void SetInterval(bool interval);

    [[nodiscard]] int GetUnit() const { return m_unit; }
    [[nodiscard]] bool IsInterval() const { return m_interval; }
    [[nodiscard]] int GetFunction() const { return m_function; }
    [[nodiscard]] const CoordChooser& GetChooser() const { return m_chooser; }

    /// The number in an edit field (0 for none or text that reads as no number).
    [[nodiscard]] double ReadField(int identifier) const;
    void WriteField(int identifier, double number);
    /// The field clamped and snapped in the current unit.
    void NormaliseField(int identifier);

private:
    static void OnUnitChosen(QControlsSupervisor* supervisor, QControl* control);
    static void OnKindChosen(QControlsSupervisor* supervisor, QControl* control);
    static void OnFunctionChosen(QControlsSupervisor* supervisor, QControl* control);
    static void OnFieldConfirmed(QControlsSupervisor* supervisor, QEditField* field);

    CoordChooser m_chooser;
    bool m_alongX;
    int m_unit = CoordChooser::kPixelUnit;
    bool m_interval = false;
    int m_function = -1;
};
