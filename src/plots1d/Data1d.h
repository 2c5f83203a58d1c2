#pragma once

#include "base/Listener.h"
#include "base/NDynamicArray.h"
#include "base/QColor.h"
#include "base/QRect.h"

#include <memory>
#include <vector>

class Annotation;
class BaseSpotOverlay;
class DataExtractor;
class Gel;
class GelPane;
class NPlotterAxe;
class NString;
class QPoint;
class OverlayAnnotation;

/// One curve: the chromatogram (kind 1, intensity over the scans, the object's columns merged)
/// or the mass spectrum (kind 0, intensity over the columns, its rows merged) of an object
/// shown by an annotation overlay in an MS-Run pane.
class Data1d
{
public:
    static constexpr int kChromatogram = 1;
    static constexpr int kMassSpectrum = 0;

    /// Links to the overlay, sets the ranges and extracts at once. A thick object whose
    /// function is -1 asks for one.
    Data1d(OverlayAnnotation* object, int kind, int function, const QColor& color, int mergedUnit);
    /// The same curve on the same object, with a copy of the extractor's data.
    Data1d(const Data1d& other);
    Data1d& operator=(const Data1d&) = delete;
    virtual ~Data1d();

    void InitRanges();
    /// Creates the extractor when there is none, prepares it and collects the objects.
    void Prepare();
    /// The peaks and annotations on the object's line, for an object one pixel thick.
    void CollectObjects();
    /// Follows the object after a change; false when it is gone.
    bool UpdateFromObject();
    /// The profile between the profile pixels first and last at count points; false, x and y
    /// untouched, when the region does not read.
    bool ExtractProfile(int first, int last, int count, std::vector<double>& x,
                        std::vector<double>& y);
    void ClearObjects();
    /// "Create Annotation by Click" at the plot's (data pixel, intensity pixel) clickPixel:
    /// the category and text are asked ("Create Annotation"), the annotation is made on the
    /// MS-Run at the data value and the start of the merged range, recorded for undo and
    /// selected in the MS-Run's panes of the current sheet. False when cancelled or outside.
    bool CreateAnnotationAt(const QPoint& clickPixel, const NPlotterAxe& xAxis,
                            const NPlotterAxe& yAxis);
    /// Selects (on) or unselects every overlay of the collected peaks (annotations).
    void SelectPeaks(bool on);
    void SelectAnnotations(bool on);

    [[nodiscard]] OverlayAnnotation* GetObject() const;
    /// Null once the object is gone.
    [[nodiscard]] GelPane* GetPane() const;
    [[nodiscard]] Gel* GetMSRun() const;
    [[nodiscard]] Annotation* GetAnnotation() const;
    /// Thickness across the profile of the object's rectangle; 0 when it is inverted.
    [[nodiscard]] int GetThickness() const;

    [[nodiscard]] bool IsMerged() const;
    /// The text of the object's "Plot1d" label; empty without one.
    void GetObjectName(NString& out) const;
    void GetFunctionName(NString& out) const;
    /// "low-high unit" of the merged axis (just "low unit" when not merged).
    void GetRangeText(NString& out) const;

    [[nodiscard]] DataExtractor* GetExtractor() const { return m_extractor.get(); }
    /// The next Prepare makes a new extractor.
    void DropExtractor();
    [[nodiscard]] double GetFullLow() const { return m_fullLow; }
    [[nodiscard]] double GetFullHigh() const { return m_fullHigh; }
    [[nodiscard]] double GetObjectLow() const { return m_objectLow; }
    [[nodiscard]] double GetObjectHigh() const { return m_objectHigh; }
    /// The merged axis's bounds that the object is given next (in its unit).
    void SetObjectRange(double low, double high)
    {
        m_objectLow = low;
        m_objectHigh = high;
    }
    [[nodiscard]] int GetMergedUnit() const { return m_mergedUnit; }
    [[nodiscard]] int GetFunction() const { return m_function; }
    void SetFunction(int function) { m_function = function; }
    [[nodiscard]] int GetLastFunction() const { return m_lastFunction; }
    [[nodiscard]] double GetMinimumStep() const { return m_minimumStep; }
    [[nodiscard]] int GetKind() const { return m_kind; }
    [[nodiscard]] bool IsVisible() const { return m_visible != 0; }
    void SetVisible(bool visible) { m_visible = visible ? 1 : 0; }
    [[nodiscard]] const QColor& GetColor() const { return m_color; }
    void SetColor(const QColor& color) { m_color = color; }
    [[nodiscard]] const NDynamicArray<BaseSpotOverlay*>& GetPeaks() const { return m_peaks; }
    [[nodiscard]] const NDynamicArray<OverlayAnnotation*>& GetAnnotations() const
    {
        return m_annotations;
    }

private:
    /// The merged axis's bounds of the object's current rectangle.
    void ObjectRange(double& low, double& high) const;
    /// Asks for a merge function when the object is thick and none is chosen.
    void AskFunctionWhenThick();

    std::unique_ptr<DataExtractor> m_extractor;
    double m_fullLow = 0.0;
    double m_fullHigh = 0.0;
    double m_objectLow = 0.0;
    double m_objectHigh = -1.0;
    int m_mergedUnit = 0;
    int m_function = -1;
    int m_lastFunction = -1;
    double m_minimumStep = 1.0;
    unsigned char m_kind = kChromatogram;
    unsigned char m_visible = 1;
    QColor m_color;
    Listener::Ptr<OverlayAnnotation> m_object;
    NDynamicArray<BaseSpotOverlay*> m_peaks;         // not owned
    NDynamicArray<OverlayAnnotation*> m_annotations; // not owned
};

/// The panes of the current sheet that show run.
void PanesShowingRun(const Gel& run, NDynamicArray<GelPane*>& panes);
