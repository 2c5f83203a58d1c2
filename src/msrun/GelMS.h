#pragma once

#include "msrun/GelPtr.h"
#include "msrun/GrayLevels.h"
#include "msrun/MSImageAxes.h"
#include "msrun/_BaseGel.h"
#include "numeric/NImage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class AnnotationManager;
class BaseSpot;
class DeisotopeParameters;
class DetectionParameters;
class Gel;
class GelPane;
class MappingImageToPixmap;
class MSDataAccess;
class MSMatchingParameters;
class NFilePath;
class NString;
class QRect;
class Sheet;
class SpotsManager;
class TagParts;

/// The display mass step of the current sheet, as the sheets provide it.
class DisplayMassStep
{
public:
    virtual ~DisplayMassStep() = default;
    /// The step in m/z, or 0 when the current sheet shows no mass step.
    [[nodiscard]] virtual double GetActiveMassStep() const = 0;
};

/// The mass-spectrometry layer of an MS-Run: its image axes, the intensity scale of its stored
/// values, the grey levels found at import, the parameter sets last used on it, and its data
/// access and display images.
class GelMS : public _Gel
{
public:
    /// Tag-store slots of this layer.
    static constexpr int kIntensityScaleSlot = 8;
    static constexpr int kAxesSlot = 15;
    static constexpr int kDetectionSlot = 20;
    static constexpr int kDeisotopeSlot = 21;
    static constexpr int kMatchingSlot = 22;
    static constexpr int kGrayLevelsSlot = 24;
    static constexpr int kIntensityScaleTextSize = 255;

    /// An MS-Run (kind 1) of id with the default scale (1, 0), empty axes and no levels.
    explicit GelMS(const GelID& id);
    ~GelMS() override;

    // Supplied by Gel.
    [[nodiscard]] virtual MappingImageToPixmap* GetContrastMapping() = 0;
    [[nodiscard]] virtual SpotsManager* GetSpotsManager() = 0;
    [[nodiscard]] virtual AnnotationManager* GetAnnotationManager() = 0;
    /// Writes the MS-Run's parts of mask; false when writing failed.
    virtual bool Save(int mask) = 0;

    /// Empties the "MS/MS" category when present: its annotations go, and a category without
    /// any goes itself unless its definition is permanent.
    void RemoveMSMSAnnotations();

    /// A new empty peak of the kind: 1 a Charge, 2 or 4 an Isotope, any other kind null.
    [[nodiscard]] static BaseSpot* CreateSpot(int kind);

    /// Shares the axes, grey levels and properties of base (null: this MS-Run's own again).
    void ShareBase(GelMS* base);
    [[nodiscard]] bool SharesBase() const { return m_base != nullptr; }

    // Intensity scale: intensity = factor x stored value + offset.
    void SetIntensityScale(float factor, float offset);
    [[nodiscard]] float GetIntensityFactor() const { return m_factor; }
    [[nodiscard]] float GetIntensityOffset() const { return m_offset; }
    [[nodiscard]] bool IsIntensityScaleModified() const { return m_scaleModified; }
    void ClearIntensityScaleModified() { m_scaleModified = false; }
    [[nodiscard]] float GetIntensity(int stored) const;
    /// 0 when the factor is 0.
    [[nodiscard]] float GetStoredValue(float intensity) const;
    /// The pair as "factor\toffset" in a new 255-byte text, in the C locale with 9 significant
    /// digits (still read by a "%f" reader).
    [[nodiscard]] std::unique_ptr<char[]> GetIntensityScaleText() const;
    /// Slot 8: no text gives (1, 0); false, pair unchanged, when it does not begin with two
    /// reals; else the pair is set and its modified flag cleared.
    [[nodiscard]] bool ReadIntensityScaleText(const TagParts& parts);

    // Grey levels.
    void AddGrayLevel(int level, double intensity);
    [[nodiscard]] const GrayLevels& GetGrayLevels() const { return *m_grayLevels; }
    /// The levels as XML rooted at "GrayLevels", one "GrayLevel" per level in list order.
    [[nodiscard]] std::unique_ptr<char[]> GetGrayLevelsText() const;
    /// Adds the levels of slot 24, last first; an MS-Run sharing a base reads nothing. False
    /// when the text does not parse (no level is added then).
    bool ReadGrayLevelsText(const TagParts& parts);

    // Parameter sets: the detection, deisotoping and matching sets, saved as XML rooted at
    // "Detection Parameters", "Deisotope Parameters" and "Matching Parameters".
    /// The saved text of slot 20, 21 or 22 (a kept stored text that did not read, see
    /// ReadParameterSets); null when no set is held.
    [[nodiscard]] const std::string* GetParameterSetText(int slot) const;
    /// The set of slot 20, 21 or 22 read from text (the detection set of the second detector's
    /// class while that detector is current, else of the first's); a text that is no such
    /// document leaves the set held.
    void SetParameterSetText(int slot, const char* text);
    /// Null when none is held.
    [[nodiscard]] DetectionParameters* GetDetectionParameters() const { return m_detection.get(); }
    /// Replaces the detection set (null for none).
    void SetDetectionParameters(std::unique_ptr<DetectionParameters> set);
    [[nodiscard]] DeisotopeParameters* GetDeisotopeParameters() const { return m_deisotope.get(); }
    void SetDeisotopeParameters(std::unique_ptr<DeisotopeParameters> set);
    /// Null when none is held.
    [[nodiscard]] MSMatchingParameters* GetMatchingParameters() const { return m_matching.get(); }
    /// Holds a clone of set in place of the held one; an undefined set writes no text.
    void SetMatchingParameters(const MSMatchingParameters& set);
    /// Slot 22's text read into a new matching set; false (the held set and text unchanged) when
    /// it is no "Matching Parameters" document or its values do not read.
    bool ReadMatchingParameters(const char* text);
    /// The slot's text of parts kept when it has one; a set already held stays otherwise. A
    /// text that does not read is kept as the slot's text, written back unchanged until the set
    /// is replaced.
    void ReadParameterSets(const TagParts& parts);
    /// A copy of the deisotoping set's text; null when none was read.
    [[nodiscard]] std::unique_ptr<char[]> GetDeisotopeParametersText() const;
    /// The deisotoping set read from text when it opens as XML rooted at "Deisotope Parameters";
    /// false (and no set held) otherwise.
    bool ReadDeisotopeParameters(const char* text);

    // Axes.
    [[nodiscard]] MSImageAxes* GetAxes() const { return m_axes; }
    /// Takes ownership of axes; the previous ones are deleted unless they are the base's.
    void SetAxes(std::unique_ptr<MSImageAxes> axes);
    /// The axes text (slot 15) in a new zero-terminated array: a kept text that did not read, or
    /// that of the axes; null without axes or text.
    [[nodiscard]] std::unique_ptr<char[]> GetAxesText() const;
    /// Reads slot 15 into fresh axes that replace the present ones only when the text reads;
    /// a text that does not read is kept and given back by GetAxesText until SetAxes. An MS-Run
    /// sharing a base reads nothing. Always true.
    bool ReadAxesText(const TagParts& parts);
    void GetRowLabel(int row, NString& out) const;
    [[nodiscard]] int GetRowScan(int row) const;
    [[nodiscard]] int FindRowOfScan(int scan) const;
    [[nodiscard]] double GetMzStepPerPixel() const;
    /// What the axes text is read and written against.
    [[nodiscard]] MSImageAxes::ImageInfo GetAxesImageInfo() const;

    // Image.
    [[nodiscard]] MSDataAccess* GetDataAccess() const;
    [[nodiscard]] bool HasSpectraFile() const;
    /// Replaces the image holder; with mapping it becomes the contrast mapping, else the mapping
    /// is reset to the image's range.
    void SetImage(std::unique_ptr<GelImage_big> image, const MappingImageToPixmap* mapping);
    /// Opens the MS-Run's data file when there is no image holder yet: false when it cannot be
    /// opened. Throws NIOException for a damaged file.
    [[nodiscard]] bool EnsureImage();
    /// A new holder over the file at path, the mapping 0 to a tenth of its maximum. False, with
    /// nothing changed, when it cannot be opened; throws NIOException for a damaged file.
    [[nodiscard]] bool ReopenImage(const NFilePath& path);
    /// The image file was renamed to path: a new holder over it, the contrast mapping kept.
    /// False, with nothing changed, when it cannot be opened; throws NIOException for a damaged
    /// file.
    [[nodiscard]] bool MoveImageTo(const NFilePath& path);

    // Crops.
    /// Replaces the MS-Run's image file (the base's when it shares one) by the region R, crops
    /// the axes and saves every part: image and parts are written beside the file, which they
    /// replace as the last step. False, with the file and the MS-Runs as they were, when a step
    /// before that fails. The peaks are the caller's business.
    bool CropInPlace(const QRect& region);
    /// Writes the region R of the image as a new MS-Run at destination (out): its history is
    /// this one's plus this MS-Run, its axes cropped, its properties and intensity scale copied,
    /// every part saved. False, out empty, when the export or the save fails.
    bool CropToNewMSRun(const QRect& region, const NFilePath& destination, Ptr<Gel>& out);

    // Panes.
    /// Makes the pane of an MS-Run for a sheet (null: none); the caller owns the pane.
    using PaneFactory = GelPane* (*)(Gel& gel, Sheet* sheet);
    /// Installs the display's factory (null: none) and answers the one it replaces.
    static PaneFactory SetPaneFactory(PaneFactory factory);
    /// A new pane showing this MS-Run in sheet, owned by the caller; null while no display
    /// installed its factory.
    [[nodiscard]] GelPane* CreatePane(Sheet* sheet);

    // Display images.
    /// Installs the sheets' mass step (null: none); not owned.
    static void SetDisplayMassStep(const DisplayMassStep* source);
    /// The installed mass step's current value; 0 when none is installed or shown.
    [[nodiscard]] static double GetActiveDisplayMassStep();
    /// The display image of the frame read for the image rectangle rect: the frame itself, or
    /// for a spectra file shown with a mass step, one value per m/z step (the largest).
    void BuildDisplayImage(const QRect& rect, const NImage<int>& frame, bool perFramePixel,
                           bool transposed, NImage<std::uint16_t>& out) const;
    /// The mass-step column of an image column for step; kNoPixel outside the image.
    [[nodiscard]] int GetMassStepColumn(int column, double step) const;
    /// The image columns of display column d for step: first, middle and last.
    void GetMassStepColumnRange(int d, double step, int& first, int& middle, int& last) const;

    /// The mass-step image of frame for the image rectangle rect over axes (see
    /// BuildDisplayImage); false, out untouched, when the plain copy is to be made instead.
    [[nodiscard]] static bool BuildMassStepImage(const ImageAxes& axes, double step,
                                                 const QRect& rect, const NImage<int>& frame,
                                                 bool perFramePixel, bool transposed,
                                                 NImage<std::uint16_t>& out);

private:
    /// A holder over the image file at path with that image's maximum; null when the file cannot
    /// be opened. Throws NIOException for a damaged file.
    static std::unique_ptr<GelImage_big> OpenImageHolder(const NFilePath& path,
                                                         std::int32_t& maximum);
    /// SetParameterSetText; false when text is no set of the slot (nothing changes then).
    bool ReadParameterSetText(int slot, const char* text);

    float m_factor = 1.0f;
    float m_offset = 0.0f;
    bool m_scaleModified = false;
    GelMS* m_base = nullptr; // shares its axes and grey levels; not owned
    std::unique_ptr<GrayLevels> m_ownGrayLevels;
    GrayLevels* m_grayLevels; // the own list or the base's
    std::unique_ptr<MSImageAxes> m_ownAxes;
    MSImageAxes* m_axes;                                         // the own axes or the base's
    std::unique_ptr<std::string> m_keptAxesText;                 // a stored text that did not read
    std::array<std::unique_ptr<std::string>, 3> m_parameterSets; // texts of slots 20, 21, 22
    std::unique_ptr<DetectionParameters> m_detection;
    std::unique_ptr<DeisotopeParameters> m_deisotope;
    std::unique_ptr<MSMatchingParameters> m_matching;
};

/// Writes region of gel's image file as a file of the same kind at destination: an MS image file
/// through the region export, a spectra file through the spectra writer. False, with nothing
/// written, when the file has no data access or the export fails. direct: destination is a
/// temporary of the caller's that the writers write straight into.
[[nodiscard]] bool ExportRegionOf(const GelMS& gel, const QRect& region,
                                  const NFilePath& destination, bool direct = false);

/// What the MS matcher's refinement compares of two peak records.
struct PeakDistanceRecord
{
    float value = 0.0f;
    double x = 0.0;
    double y = 0.0;
};

/// (|va - vb| / wv + |xa - xb| / wx + |ya - yb| / wy) / 9; a term with a weight of 0 counts 0.
/// The value difference is taken in single precision.
[[nodiscard]] long double PeakDistance(const PeakDistanceRecord& a, const PeakDistanceRecord& b,
                                       long double wv, long double wx, long double wy);
