#pragma once

#include <string>
#include <vector>

class AnnotationLabel;
class AnnotationManager;
class AnnotationsUndoCreator;
class Gel;
class LabelData;
class NBaseString;
class NFilePath;
class NStringArray;
class NTime;
class QRect;

/// What the annotation library does with the annotation texts of the MS-Runs; the MS-Runs keep
/// the stored text unread while none is installed.
struct GelAnnotationText
{
    /// Adds the text's content; false when it does not read.
    bool (*load)(AnnotationManager& manager, const std::string& text, int version) = nullptr;
    /// The text of the categories whose save kind meets mask.
    void (*save)(const AnnotationManager& manager, std::string& text, int mask) = nullptr;
    /// Empties every category.
    void (*clear)(AnnotationManager& manager) = nullptr;
    /// Empties the "Landmark" category.
    void (*clearLandmarks)(AnnotationManager& manager) = nullptr;
    /// New annotations of own with the rectangles and labels of base's.
    void (*copyFromBase)(AnnotationManager& own, AnnotationManager& base) = nullptr;
    /// The identification-result categories of own changed since baseTime replace base's.
    void (*pushToBase)(AnnotationManager& own, AnnotationManager& base,
                       const NTime& baseTime) = nullptr;
    /// Whether the manager holds an annotation.
    bool (*hasAnnotations)(const AnnotationManager& manager) = nullptr;
    /// Empties the category of that name when present (AnnotationManager::DeleteCategory).
    void (*clearCategory)(AnnotationManager& manager, const char* name) = nullptr;
    /// The annotations meeting region move to its origin (linked ones stay on their peaks);
    /// the others are deleted.
    void (*cropInPlace)(AnnotationManager& manager, const QRect& region) = nullptr;
    /// Copies into target of the annotations of source meeting region: a linked one onto the
    /// target's peak of the same identifier (none: not copied), an unlinked one as the single
    /// point of its top-left corner moved to the region's origin.
    void (*copyRegion)(AnnotationManager& source, AnnotationManager& target,
                       const QRect& region) = nullptr;
    /// Gel::ImportLabels.
    bool (*importLabels)(Gel& gel, const NBaseString& title, const NStringArray& names,
                         std::vector<LabelData>& labels, NStringArray& rejected,
                         std::vector<AnnotationLabel*>& created,
                         AnnotationsUndoCreator* undo) = nullptr;

    /// Installs text (not owned; null: none).
    static void Install(const GelAnnotationText* text);
    /// The installed functions; null when none.
    [[nodiscard]] static const GelAnnotationText* Get();

    /// The workspace's imported-files folder and the one earlier versions imported into (not
    /// owned; null: none). An MS-Run file written in either keeps every category, one written
    /// elsewhere the identification results only.
    static void SetImportedFilesFolder(const NFilePath* folder, const NFilePath* earlier = nullptr);
    /// The selection of categories written into the image file at path: 3 inside an
    /// imported-files folder, else 1.
    [[nodiscard]] static int ImageSelectionFor(const NFilePath& path);
};
