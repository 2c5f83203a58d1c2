#pragma once

#include "base/NDynamicArray.h"
#include "base/NString.h"
#include "base/NTime.h"
#include "msrun/GelMS.h"
#include "msrun/GelPtr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AnnotationLabel;
class AnnotationsUndoCreator;
class BaseSpot;
class GelInfo;
class GelPane;
class GlobalID;
class LabelData;
class NBigString;
class NCmd;
class NFilePath;
class NPopulationLeaf;
class NStringArray;
class NUndoList;
class NewMSRunFile;
class NormalizationParameter;
class SpotsSetManager;
class TagParts;

/// The in-memory MS-Run: the one object that every pane, table, detector and matcher shares
/// for an MS-Run file. It is counted (Ptr<Gel>), registered among the open MS-Runs and in its
/// file's registry entry while it lives, and owns its peaks, peak sets, undo list and flags.
class Gel : public GelMS
{
public:
    /// Part bits of ClearModified (those of the saved parts).
    static constexpr int kPartContrast = 0x04;
    static constexpr int kPartGrayNormalization = 0x08;
    static constexpr int kPartPeaks = 0x10;
    static constexpr int kPartAnnotations = 0x20;
    static constexpr int kPartProperties = 0x80;
    static constexpr int kPartAxes = 0x200;
    /// The parts a load reads and a save writes by default, and every part.
    static constexpr int kDefaultParts = 0x3BC;
    static constexpr int kAllParts = 0xFFFF;
    /// The data version this program writes.
    static constexpr std::int32_t kDataVersion = 73;

    /// Saved slots of this class (GelMS has the others).
    static constexpr int kPeakValuesSlot = 1;
    static constexpr int kContrastSlot = 5;
    static constexpr int kAnnotationsSlot = 7;
    static constexpr int kPeaksSlot = 11;
    static constexpr int kPropertiesSlot = 12;
    static constexpr int kDigePeakValuesSlot = 18;
    static constexpr int kSelectionBoxSlot = 23;
    static constexpr int kSpotsSetsSlot = 25;
    static constexpr int kNormalizationSlot = 26;
    static constexpr int kPairsSlot = 27;
    static constexpr int kDigeSlot = 28;

    /// The MS-Run of the file of id, registered in the first free slot (the highest empty one)
    /// of the open MS-Runs; its name and file time are the file's. Count 0: a Ptr takes it.
    explicit Gel(const GelID& id);
    /// Unaligns the panes aligned on it, drops its delayed callbacks, clears its registry entry
    /// and slot, deletes its peaks.
    ~Gel() override;
    /// The kind flag the strips and labels test: false for every MS-Run of the program.
    [[nodiscard]] virtual bool TypeFlag() const { return false; }

    // Lifetime.
    void AddRef() { ++m_refCount; }
    /// Drops a reference; true when it was the last (the caller deletes).
    [[nodiscard]] bool DropRef() { return --m_refCount <= 0; }
    [[nodiscard]] std::int32_t GetRefCount() const { return m_refCount; }
    [[nodiscard]] std::int32_t GetRegistryIndex() const { return m_registryIndex; }
    [[nodiscard]] std::int32_t GetTraversalStamp() const { return m_traversalStamp; }
    void SetTraversalStamp(std::int32_t stamp) { m_traversalStamp = stamp; }

    // Supplied to the layers below.
    void RefreshPanes() override;
    [[nodiscard]] MappingImageToPixmap* GetContrastMapping() override;
    [[nodiscard]] SpotsManager* GetSpotsManager() override { return m_spots.get(); }
    /// Made on first use by the installed factory; null while none is installed. The stored
    /// annotation text stays kept (GetKeptPart) and is written back as it was.
    [[nodiscard]] AnnotationManager* GetAnnotationManager() override;
    using AnnotationManagerMaker = AnnotationManager* (*)(Gel& gel);
    using AnnotationManagerDeleter = void (*)(AnnotationManager* manager);
    /// The annotation library makes and deletes the MS-Runs' annotation managers.
    static void InstallAnnotationManagerFactory(AnnotationManagerMaker maker,
                                                AnnotationManagerDeleter deleter);
    [[nodiscard]] SpotsSetManager& GetSpotsSetManager() { return *m_spotsSets; }
    [[nodiscard]] NUndoList& GetUndoList() { return *m_undo; }

    // Identity and coordinates.
    [[nodiscard]] const NString& GetName() const { return m_name; }
    /// (0, 0, width - 1, height - 1); empty without an image.
    [[nodiscard]] QRect GetImageRect() const;
    /// Axis values of a pixel; kNoValue without axes.
    void PixelToValue(const QPoint& pixel, double values[2]) const;
    /// The pixel of two axis values; kNoPixel without axes.
    [[nodiscard]] QPoint ValueToPixel(const double values[2]) const;
    /// The identifier text of the spectrum at an image row: its axes' row label, the row number
    /// for a row without one, "-" outside the rows; empty without axes.
    void GetSpectrumIdText(int row, NString& out) const;
    std::int32_t NextPeakIdentifier();
    std::int32_t NextAnnotationIdentifier();
    /// Labels of an imported table through the installed annotation library, after the
    /// question titled title (names: the MS-Runs the table named). Refused categories go into
    /// rejected (each once), the labels set into created; undo may be null. True when every
    /// label was imported or the user declined; false without an annotation library.
    bool ImportLabels(const NBaseString& title, const NStringArray& names,
                      std::vector<LabelData>& labels, NStringArray& rejected,
                      std::vector<AnnotationLabel*>& created, AnnotationsUndoCreator* undo);
    [[nodiscard]] std::int32_t GetAnnotationIdentifierCounter() const;
    /// The file's entry takes newPath; the name follows and the panes retitle.
    void Rename(const NFilePath& newPath);
    [[nodiscard]] NPopulationLeaf* GetLeaf() const { return m_leaf; }
    void SetLeaf(NPopulationLeaf* leaf) { m_leaf = leaf; }
    /// With a leaf, puts the peaks in front of the leaf's ring of peak managers.
    void LinkToLeaf();
    [[nodiscard]] const NTime& GetFileTime() const { return m_fileTime; }
    /// Takes the current last-write time of the file.
    void RefreshFileTime();
    /// A stored part this layer does not read (the annotations), kept to be written back.
    [[nodiscard]] const std::string* GetKeptPart(int slot) const;
    void SetKeptPart(int slot, const char* text);

    // Panes.
    void AddPane(GelPane* pane);
    void RemovePane(GelPane* pane);
    [[nodiscard]] const NDynamicArray<GelPane*>& GetPanes() const { return m_panes; }
    /// Replaces out by the panes of in that show this MS-Run, in the order of in.
    void GetPanesIn(const NDynamicArray<GelPane*>& in, NDynamicArray<GelPane*>& out) const;

    // Modification.
    [[nodiscard]] bool IsModified() const;
    /// Clears the flags of the parts in partMask; false.
    bool ClearModified(int partMask);
    [[nodiscard]] bool ArePeaksModified() const { return m_peaksModified; }
    [[nodiscard]] bool IsNormalizationModified() const { return m_normModified; }
    [[nodiscard]] bool IsContrastModified() const { return m_contrastModified; }
    [[nodiscard]] bool AreAnnotationsModified() const { return m_annotationsModified; }
    void SetAnnotationsModified() { m_annotationsModified = true; }
    [[nodiscard]] const NTime& GetPeaksTime() const { return m_peaksTime; }
    [[nodiscard]] bool HasPeaksPresent() const { return m_peaksPresent; }
    [[nodiscard]] bool AreTemporarySpotsInstalled() const { return m_tempSpotsInstalled; }

    // Peaks.
    /// Removes the peaks of owners (when any), then adds spots (new identifiers when asked);
    /// true. Nothing changes when both are empty.
    bool AddSpots(const NDynamicArray<BaseSpot*>* owners, const NDynamicArray<BaseSpot*>& spots,
                  bool newIdentifiers, bool updateValues);
    /// Deletes every peak and takes spots instead.
    void ReplaceSpots(const NDynamicArray<BaseSpot*>& spots, bool keepIdentifiers);
    void ReplaceSpotsKeepIds(const NDynamicArray<BaseSpot*>& spots);
    /// The peak counter becomes the largest of itself (0 when reset or negative) and the
    /// identifiers of spots.
    void UpdateNextIdentifier(const NDynamicArray<BaseSpot*>& spots, bool reset);
    /// Recomputes every peak's derived values.
    void UpdateSpotValues();
    bool UpdatePeaksPresentFlag();
    /// Installs the provisional peaks of a detection window (numbered from 2147483646 down,
    /// the last peak first), keeping the peaks' modified flag.
    void InstallTemporarySpots(const NDynamicArray<BaseSpot*>& spots, bool add);
    /// Takes the provisional peaks out again, putting spots back; nothing when none installed.
    void RemoveTemporarySpots(const NDynamicArray<BaseSpot*>& spots);
    /// The end of a detection run, recorded for undo under command: the peak sets go, spots
    /// (taken over) replace the peaks with new identifiers, set becomes the detection set (its
    /// description the property "Detection") and the normalisation is reset.
    void ApplyDetection(NCmd* command, const NDynamicArray<BaseSpot*>& spots,
                        std::unique_ptr<DetectionParameters> set);
    /// Gives the peaks of target (which carry identifiers of this MS-Run's peaks) the group
    /// links of their counterparts here.
    void CopyPeakLinksTo(Gel& target, const NDynamicArray<BaseSpot*>& peaks);

    // Contrast and normalisation.
    /// Installs a copy of mapping unless equal; with refresh, the panes redraw. False when a
    /// pane could not be redrawn (told to the user).
    bool SetContrastMapping(const MappingImageToPixmap& mapping, bool refresh);
    /// Takes the transform (and record) unless both values lie within 1e-6 of the current
    /// ones; then the record is deleted and nothing changes.
    void SetNormalization(float slope, float offset,
                          std::unique_ptr<NormalizationParameter> record);

    /// True when the selection box is proper and differs from the whole image.
    [[nodiscard]] bool HasSelectionBox() const;

    // Region operations (GelCrop.cpp); regions are inclusive, in this image's pixels.
    /// At the own path, crops this MS-Run in place (out shares it); elsewhere writes the region
    /// as a new MS-Run (out). False when the crop failed (told when it is refused).
    bool CropTo(const QRect& region, const NFilePath& path, Ptr<Gel>& out);
    /// Crops the image file in place, then the peaks; false when refused or failed.
    bool CropInPlaceChecked(const QRect& region);
    /// Keeps the peaks lying wholly inside region, moved by its origin; deletes the others.
    void CropInPlace(const QRect& region);
    /// Gives target (the MS-Run of the cropped file) copies of the peaks lying wholly inside
    /// region, moved by its origin, with their links, and the annotations meeting region in
    /// place of its own (the unlinked ones as single points, the linked ones on the copies).
    void CopyRegionTo(const QRect& region, Gel& target);
    /// The history becomes source's plus a record of source; the counters are source's. With
    /// stamp, the record is stamped with the current version.
    void InheritHistory(const Gel& source, bool stamp);

    // Loading (GelParts.cpp).
    /// Reads the default parts; a failure is told with the parts that could not be read, whose
    /// stored texts are kept and written back by the next save unless replaced. True when the
    /// MS-Run has an image, also after a partial failure.
    bool Load();
    /// The load sequence for the parts of mask; errors (when given) collects a line per part
    /// that failed. True when every selected part was read.
    bool ReadParts(int mask, NBigString* errors);
    /// Fills the two tables of the file of id: a data file fills data and names its base image
    /// (bound into baseId, hasBase set), whose store fills image when requireImageTags; an image
    /// file fills image and copies every slot into data. False, with "  - image tag", when a
    /// needed store does not read.
    static bool ReadTagTables(const GelID& id, NPopulationLeaf* leaf, TagParts& image,
                              TagParts& data, GelID& baseId, bool& hasBase, bool requireImageTags,
                              NBigString* errors);
    /// Parses slot 10 of data into the record and history; true when it names the identifier
    /// and kind of this MS-Run's entry.
    bool CheckIdentifiers(const TagParts& data, NBigString* errors);
    /// The base MS-Run whose image this one shows; null when it is its own image.
    [[nodiscard]] Gel* GetBase() const { return m_base.Get(); }

    // Part readers: each clears its part's modified flag when it reads.
    /// 3 or 5 fields; without text, the image's range (false without an image).
    bool ReadContrast(const char* text);
    bool ReadProperties(const char* text);
    /// The annotation manager reads text with version; on success a version of 35 or below
    /// becomes 30 and the "Landmark" category is emptied. A text that does not read is kept
    /// to be written back.
    bool ReadAnnotationsText(const char* text, std::int32_t version);
    /// Slot 7 of table with the data version; true (a text that does not read stays kept).
    bool ReadMSRunAnnotations(const TagParts& table);
    /// Slot 7 of table read with the data version; its answer.
    bool ReadOldMSRunAnnotations(const TagParts& table);
    /// Replaces the annotations by those of the image table of the MS-Run file at path: from
    /// data version 73 read with this MS-Run's version (true whatever the text gives, not
    /// modified), else with the file's (the reader's answer). False, annotations kept, when the
    /// file's version or tables do not read.
    bool ReadAnnotationsFromFile(const NFilePath& path);
    /// New annotations with the rectangles and labels of the base's, linked to this MS-Run's
    /// peaks for "pI_MW" labels.
    void CopyImageAnnotationsFromBase();
    /// The identification results changed since the base's file time replace the base's.
    void PushImageCategoriesToBase();
    /// Clamped to the image; (0, 0, 0, 0) becomes the whole image.
    void ReadSelectionBox(const char* text);
    /// Peaks, values, normalisation and pairs of the data table (with the parameter sets from
    /// version 72); false when the peaks do not read (the list stays as it was).
    bool ReadPeaksPart(const TagParts& data, std::int32_t version);
    /// A new peak list from text (owned by the caller); false, nothing left, on a bad row.
    bool ReadSpots(const char* text, NDynamicArray<BaseSpot*>& out);
    /// True when every line named a peak and every peak had a line.
    bool ReadSpotValues(const char* text, std::int32_t version);
    /// XML or "%f\t%f"; no text: (1, 0) and no record. False for anything else.
    bool ReadNormalization(const char* text);
    void ReadSpotsSets(const char* text);

    // Part writers: a new zero-terminated text, or null for none. A part that failed to read
    // gives its stored text back until it is replaced.
    [[nodiscard]] std::unique_ptr<char[]> WriteContrastText();
    /// The annotation text of the categories of selection (1 identification results, 2
    /// ordinary, 3 both); the stored text while it did not read and nothing changed.
    [[nodiscard]] std::unique_ptr<char[]> WriteAnnotationsText(int selection);
    [[nodiscard]] std::unique_ptr<char[]> WritePropertiesText();
    [[nodiscard]] std::unique_ptr<char[]> WriteSelectionBoxText() const;
    [[nodiscard]] std::unique_ptr<char[]> WriteDetectionParametersText() const;
    [[nodiscard]] std::unique_ptr<char[]> WriteMatchingParametersText() const;
    [[nodiscard]] std::unique_ptr<char[]> WriteSpotsText();
    [[nodiscard]] std::unique_ptr<char[]> WriteSpotValuesText();
    [[nodiscard]] std::unique_ptr<char[]> WriteNormalizationText();
    [[nodiscard]] std::unique_ptr<char[]> WriteSpotsSetsText();
    [[nodiscard]] std::unique_ptr<char[]> WritePairsText();

    // Saving (GelParts.cpp).
    /// Without a base, writes the image parts into the own file's store; with one, saves the
    /// base when modified. False only when writing failed.
    bool Save(int mask) override;
    /// Writes the image parts into the own file's store (no target, or the own path) or into a
    /// copy of the image at target, whose new identifier goes to identifier. A copy is made
    /// whole beside target and replaces it only then: a failure leaves target as it was.
    bool WriteParts(int mask, const NFilePath* target, GlobalID* identifier);
    /// Save of a new MS-Run without a base, whose identity names its final path, into file: the
    /// temporary holding its image that replaces the final file afterwards (NewMSRunFile). The
    /// file time is the caller's to refresh once it is in place.
    bool SaveNew(int mask, const NFilePath& file);
    /// Save of this MS-Run without a base into file, the temporary beside the own file that holds
    /// its new image, which then replaces the own file (Commit). False, told, with the own file,
    /// the record and the modified flags as they were, when the own file now holds another MS-Run
    /// or a step fails.
    [[nodiscard]] bool SaveReplacing(int mask, NewMSRunFile& file);
    /// Fills data with the parts a match set stores for this MS-Run, in their order; false, told
    /// to the user, while a detection's provisional peaks are installed.
    bool WriteMSRunDataParts(TagParts& data, bool parametersOnly, bool dige);

private:
    /// Writes the image parts into the store of file: with copyTarget, as a copy's at that path
    /// (its new identifier to identifier), else as this MS-Run's own; the modified flags are the
    /// caller's to clear. The message of a failure names copyTarget or the own path.
    bool WriteStore(const NFilePath& file, const NFilePath* copyTarget, GlobalID* identifier);
    void StampPeaksChange();
    /// The kept text of slot when its part is unchanged since the load; else drops it.
    [[nodiscard]] std::unique_ptr<char[]> KeptUnlessChanged(int slot, bool changed);
    /// The slot of data that holds the peak values: 18 for a DIGE run, else 1, or the other
    /// one when only it holds a text.
    [[nodiscard]] int PeakValuesSlotOf(const TagParts& data) const;
    /// Keeps the texts of data the next save is to write back as they were.
    void KeepPeaksTexts(const TagParts& data);

    std::int32_t m_refCount = 0;
    NString m_name;
    NPopulationLeaf* m_leaf = nullptr; // not owned
    std::unique_ptr<SpotsManager> m_spots;
    std::unique_ptr<SpotsSetManager> m_spotsSets;
    bool m_normModified = false;
    bool m_tempSpotsInstalled = false;
    bool m_peaksModified = false;
    NTime m_peaksTime;
    bool m_peaksPresent = false;
    bool m_annotationsModified = false;
    AnnotationManager* m_annotations = nullptr; // owned, deleted by m_annotationsDeleter
    AnnotationManagerDeleter m_annotationsDeleter = nullptr;
    std::map<int, std::string> m_keptParts;
    NDynamicArray<GelPane*> m_panes; // not owned
    bool m_contrastModified = false;
    std::unique_ptr<NUndoList> m_undo;
    NTime m_fileTime;
    std::int32_t m_traversalStamp;
    std::int32_t m_registryIndex = -1;
    Ptr<Gel> m_base;
};

/// The registry of open MS-Runs: one slot per constructed MS-Run, null where freed.
[[nodiscard]] const NDynamicArray<Gel*>& GetOpenGels();
/// Makes the MS-Run of a file a tool has just written: a new identifier registered for path as
/// an MS-Run, a Gel over it recorded as the entry's open MS-Run, assigned to out. Nothing is
/// read from the file.
void CreateGelForNewFile(const NFilePath& path, Ptr<Gel>& out);
/// Opens the MS-Run of the file of id, or shares the one already open; false, out empty, when
/// the file cannot be found, is no MS-Run or does not load (each told to the user).
bool OpenGel(const GelID& id, Ptr<Gel>& out);
/// Kind 1 passes; any other tells that the file is no file of this program.
bool CheckFileKind(const NBaseString& title, std::int32_t kind, const NFilePath& path);
/// Writes the image parts of the MS-Run's base (itself when it has none) into a copy at target:
/// the whole image, or with crop the base's selection box when it has one. The copy's new
/// identifier goes to identifier (when not null). False when the copy could not be made.
bool SaveGelCopy(Gel& gel, const NFilePath& target, GlobalID* identifier, bool crop);
/// SaveGelCopy of the MS-Run file at source, registered and opened for it; false when it does
/// not open.
bool SaveFileCopy(const NFilePath& source, const NFilePath& target, GlobalID* identifier,
                  bool crop);
/// The slot of the data table of the file at path (its own store, or its data file's tags);
/// false when the tables do not read or the slot is empty. Nothing is registered or shown.
bool ReadPartText(const NFilePath& path, int slot, bool requireImageTags, NString& out);
/// The identifiers stored in the MS-Run file at path (slot 10 through the tables that
/// ReadPartText reads), parsed without a message: its identifier, kind and record. A file without
/// them (an older or never saved one) gives the nil identifier, kind 1 and a record of version
/// 30. False, kind -1 and the other outputs untouched, when the tables or the text do not read.
bool ReadFileIdentifiers(const NFilePath& path, GlobalID& identifier, std::int32_t& kind,
                         GelInfo& info);
/// True when any MS-Run of gels is modified (scanned from the last).
[[nodiscard]] bool AnyGelModified(const NDynamicArray<Gel*>& gels);
/// The program-wide counter of the match-set traversals that Gel::GetTraversalStamp is
/// compared with.
[[nodiscard]] std::int32_t& GetGelTraversalCounter();
