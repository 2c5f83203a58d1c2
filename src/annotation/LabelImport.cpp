#include "annotation/LabelImport.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/AnnotationUndo.h"
#include "annotation/CategoryName.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/QuestionKey.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "prefs/SharedCategoryData.h"
#include "tables/LabelData.h"
#include "tables/TableFileReader.h"
#include "ui/ApplicationQuestion.h"
#include "ui/PropertyCatalogue.h"
#include "view/NVisualObject.h"

#include <array>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int kRealXProperty = 40;
constexpr int kRealYProperty = 41;
constexpr int kPeakIdProperty = 30;
constexpr int kFileNameProperty = 2;
constexpr int kRealWidthProperty = 108;
constexpr int kRealHeightProperty = 109;

bool IsBlankCell(const NString* cell)
{
    return cell == nullptr || cell->IsEmpty() || cell->Matches(NStr("-"));
}

/// The whole cell as a real number (blanks around it allowed).
bool ReadReal(const NString* cell, double& value)
{
    if (cell == nullptr)
        return false;
    TRange<int> read;
    if (!cell->ToDouble(0, value, &read))
        return false;
    return read.last >= cell->GetTrimmedRange().last;
}

/// An extent cell: empty, "-" or not a number give 0.
double ReadExtent(const std::vector<const NString*>& row, int column)
{
    if (column < 0 || column >= int(row.size()) || IsBlankCell(row[std::size_t(column)]))
        return 0.0;
    double value = 0.0;
    return ReadReal(row[std::size_t(column)], value) ? value : 0.0;
}

const QuestionKey& ImportQuestionKey()
{
    static const QuestionKey key(NStr("ImportLabels"));
    return key;
}

bool IsSetStyle(const NBaseString& category)
{
    if (category.GetLength() >= 4 && strncasecmp(category.GetText(), "Set:", 4) == 0)
        return true;
    const CategoryData* definition = SharedCategoryData::Find(category);
    return definition != nullptr && definition->GetType() == CategoryDataBase::kSet;
}

/// The annotations of a container by rectangle, in container order: the last of a rectangle is
/// the one AnnotationContainer::FindAtRect finds, without its walk over every annotation.
class RectIndex
{
public:
    explicit RectIndex(const AnnotationContainer& container)
    {
        m_byRect.reserve(std::size_t(container.GetCount()) * 2);
        for (int i = 0; i < container.GetCount(); ++i)
            Add(*container[i]);
    }
    [[nodiscard]] Annotation* Find(const QRect& rect) const
    {
        const auto found = m_byRect.find(Key(rect));
        return found == m_byRect.end() || found->second.empty() ? nullptr : found->second.back();
    }
    /// An annotation appended to the container.
    void Add(Annotation& annotation) { m_byRect[Key(annotation.GetRect())].push_back(&annotation); }
    /// The last annotation added, deleted again.
    void RemoveLast(const Annotation& annotation)
    {
        std::vector<Annotation*>& same = m_byRect[Key(annotation.GetRect())];
        if (!same.empty() && same.back() == &annotation)
            same.pop_back();
    }

private:
    using RectKey = std::array<int, 4>;
    struct Hash
    {
        std::size_t operator()(const RectKey& k) const
        {
            std::size_t h = 0;
            for (const int v : k)
                h = h * 1000003u ^ std::hash<int>()(v);
            return h;
        }
    };
    static RectKey Key(const QRect& r) { return {r.left, r.top, r.right, r.bottom}; }

    std::unordered_map<RectKey, std::vector<Annotation*>, Hash> m_byRect;
};

} // namespace

bool ReadLabelTable(TableFileReader& table, NStringArray& names, std::vector<LabelData>& labels)
{
    names.DeleteAll();
    labels.clear();
    int firstLabelColumn = 3;
    bool withPeakId = table.CheckColumns({kRealXProperty, kRealYProperty, kPeakIdProperty}, false);
    if (!withPeakId)
    {
        if (!table.CheckColumns({kRealXProperty, kRealYProperty}, true))
            return true;
        firstLabelColumn = 2;
    }
    const int widthColumn = table.FindColumn(kRealWidthProperty);
    const int heightColumn = table.FindColumn(kRealHeightProperty);

    // Which columns carry labels depends on the caption alone: decided once.
    std::vector<const NString*> header;
    table.GetHeader(header);
    const NStr peakIdCaption = GetPropertyCaption(kPeakIdProperty);
    const NStr fileNameCaption = GetPropertyCaption(kFileNameProperty);
    std::vector<int> labelColumns;
    std::vector<int> nameColumns;
    for (int c = firstLabelColumn; c < int(header.size()); ++c)
    {
        const NString& caption = *header[std::size_t(c)];
        if (caption.Matches(fileNameCaption, false))
            nameColumns.push_back(c);
        else if (!caption.IsEmpty() && !caption.Matches(peakIdCaption, false) &&
                 CheckCategoryName(NStr("Read Annotations"), caption, false))
            labelColumns.push_back(c);
    }

    std::vector<const NString*> row;
    labels.reserve(std::size_t(table.GetRowCount()) * labelColumns.size());
    for (int r = table.GetRowCount() - 1; r >= 0; --r)
    {
        table.GetRow(r, row);
        double x = LabelData::kNoPosition;
        double y = LabelData::kNoPosition;
        if (!ReadReal(row[0], x) || !ReadReal(row[1], y))
        {
            x = LabelData::kNoPosition;
            y = LabelData::kNoPosition;
        }
        int peakId = -1;
        if (withPeakId && row[2] != nullptr && !row[2]->IsEmpty() && !row[2]->ToInt(0, peakId))
            peakId = -1;
        // The row's own name, wherever its column stands: every label of the row is on it.
        NString runName;
        for (const int c : nameColumns)
            if (!row[std::size_t(c)]->IsEmpty())
                runName = *row[std::size_t(c)];
        for (const int c : labelColumns)
        {
            const NString* cell = row[std::size_t(c)];
            if (IsBlankCell(cell))
                continue;
            const double width = ReadExtent(row, widthColumn);
            const double height = ReadExtent(row, heightColumn);
            if (names.IndexOf(runName, true) < 0)
                (void)names.Add(runName);
            labels.emplace_back(runName, x, y, width, height, peakId, -1, *header[std::size_t(c)],
                                *cell);
        }
    }
    return true;
}

bool ImportLabels(Gel& gel, const NBaseString& title, const NStringArray& names,
                  std::vector<LabelData>& labels, NStringArray& rejected,
                  std::vector<AnnotationLabel*>& created, AnnotationsUndoCreator* undo)
{
    AnnotationManager* manager = gel.GetAnnotationManager();
    if (manager == nullptr)
        return false;
    bool result = true;
    const NHashString landmark(NStr("Landmark"));
    std::vector<LabelData*> going;
    going.reserve(labels.size());
    for (LabelData& label : labels)
    {
        if (label.category.IsEqual(landmark))
        {
            (void)rejected.AddUnique(label.category.GetText());
            result = false;
        }
        else
            going.push_back(&label);
    }
    if (going.empty())
        return result;

    std::string question = "Do you want to import " + std::to_string(going.size()) + " labels";
    if (names.GetCount() > 0)
        question += " from " + std::to_string(names.GetCount()) + " MS-Runs";
    question += " in " +
                std::string(gel.GetName().GetText(), std::size_t(gel.GetName().GetLength())) + " ?";
    if (!AskApplicationQuestionRemembered(ImportQuestionKey(), title, NStr(question.c_str()),
                                          NStr(""), NStr("Yes"), NStr("No")))
        return true;

    const NDynamicArray<GelPane*>& panes = gel.GetPanes();
    // Thousands of new overlays: past the first areas, each pane redraws once as a whole.
    const AnnotationChangeBatches batches(panes);
    SetAnnotationLayersState(panes, NVisualObject::kClearSelected);
    SpotsManager* spots = gel.GetSpotsManager();
    AnnotationContainer& container = manager->GetContainer();
    RectIndex byRect(container);
    const QRect image = gel.GetImageRect();
    for (auto it = going.rbegin(); it != going.rend(); ++it)
    {
        LabelData& label = **it;
        const double from[2] = {label.x, label.y};
        const double to[2] = {label.x + label.width, label.y + label.height};
        label.rectangle.SetFromPoints(gel.ValueToPixel(from), gel.ValueToPixel(to));
        const QRect& rect = label.rectangle;

        // The value is judged first, so that no annotation is made for a value that is not set.
        const NString& category = label.category.GetText();
        NString text = label.value.GetText();
        if (!text.IsEmpty() && IsSetStyle(category))
        {
            if (text.Matches(NStr("1")))
                text = category;
            else if (!text.Matches(category, false))
                continue; // only "1" sets a label of a set: any other value is no failure
        }
        if (text.IsEmpty() || !manager->CheckValue(category, text))
        {
            (void)rejected.AddUnique(category);
            result = false;
            continue;
        }

        BaseSpot* peak = nullptr;
        if (label.peakId >= 1 && spots != nullptr)
            peak = spots->FindSpot(label.peakId);
        Annotation* annotation = nullptr;
        if (peak != nullptr)
        {
            if (rect.left >= 0 && rect.top >= 0 &&
                spots->FindSpotAt(QPoint(rect.left, rect.top)) != peak)
            {
                peak = nullptr;
                annotation = byRect.Find(rect);
            }
            else if (!peak->GetLinkedAnnotations().empty())
                annotation = peak->GetLinkedAnnotations().front();
        }
        else
            annotation = byRect.Find(rect);

        Annotation* made = nullptr;
        if (annotation != nullptr)
        {
            if (annotation->FindLabel(category) != nullptr)
            {
                BaseSpot* on = annotation->GetLinkedPeak();
                made = Annotation::Create(*manager, -1);
                if (on != nullptr)
                    made->LinkToPeak(on);
                else
                    made->SetRect(rect);
                byRect.Add(*made);
                annotation = made;
            }
        }
        // Without a peak, a rectangle that is not wholly on the image places nothing.
        else if (peak != nullptr ||
                 (!image.IsEmpty() && image.Contains(QPoint(rect.left, rect.top)) &&
                  image.Contains(QPoint(rect.right, rect.bottom))))
        {
            made = Annotation::Create(*manager, -1);
            if (peak != nullptr)
                made->LinkToPeak(peak);
            else
                made->SetRect(rect);
            byRect.Add(*made);
            annotation = made;
        }
        if (annotation == nullptr)
        {
            (void)rejected.AddUnique(category);
            result = false;
            continue;
        }
        if (undo != nullptr)
            undo->Record(*annotation);

        if (AnnotationLabel* set = annotation->SetLabel(category, text))
        {
            set->SetOverlaysState(panes, NVisualObject::kSetSelected);
            created.push_back(set);
            continue;
        }
        if (made != nullptr)
        {
            byRect.RemoveLast(*made);
            container.DeleteAnnotations({made});
        }
        (void)rejected.AddUnique(category);
        result = false;
    }
    return result;
}
