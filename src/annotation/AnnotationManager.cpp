/*
 * Holds the annotations and categories of one MS-Run and connects them to the rest of the program.
 * InstallAnnotationModel sets the factories and function tables through which Gel, BaseSpot and
 * the category kinds reach this code, so it has to run before they are used. FindOrCreateCategory
 * then picks a factory by the kind of the program-wide definition, and the functions of
 * AnnotationTextFunctions load, save, copy, crop and clear the annotations of an MS-Run. The plot
 * category's link opener is installed separately and replaces the ordinary opening of links.
 */
#include "annotation/AnnotationManager.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/AnnotationUndo.h"
#include "annotation/Data1dPlotAnnotationManager.h"
#include "annotation/LabelImport.h"
#include "annotation/LandmarkCategory.h"
#include "base/NFilePath.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/GelAnnotationText.h"
#include "msrun/SpotsManager.h"
#include "prefs/SharedCategoryData.h"

#include <cassert>
#include <utility>

const NRuntimeInfo LandmarkLabel::s_runtimeInfo("LandmarkLabel");
const NRuntimeInfo LandmarkCategory::s_runtimeInfo("LandmarkCategory");
const NRuntimeInfo Data1dPlotAnnotationManager::s_runtimeInfo("Data1dPlotAnnotationManager");
const NRuntimeInfo Data1dPlotCategoryLabel::s_runtimeInfo("Data1dPlotCategoryLabel");

namespace
{
Data1dPlotAnnotationManager::LinkOpener s_plotLinkOpener = nullptr; // user-interface thread
} // namespace

CategoryLabel* Data1dPlotAnnotationManager::CreateCategoryLabel(const NBaseString& text)
{
    return new Data1dPlotCategoryLabel(text, *this);
}

// Until an opener is installed, the links open as those of an ordinary category do.
void Data1dPlotAnnotationManager::OpenLink(const std::vector<CategoryLabel*>& values)
{
    if (s_plotLinkOpener == nullptr)
    {
        AnnotationCategory::OpenLink(values);
        return;
    }
    s_plotLinkOpener(values);
}

Data1dPlotAnnotationManager::LinkOpener
Data1dPlotAnnotationManager::InstallLinkOpener(LinkOpener opener)
{
    // The caller gets the former opener back and can install it again later.
    return std::exchange(s_plotLinkOpener, opener);
}

bool Data1dPlotCategoryLabel::OpenLink()
{
    // A single value goes as a list of one, so it takes the same path as several, including the
    // installed opener.
    GetCategory().OpenLink({this});
    return true;
}

namespace
{
// Answers a reference to the pointer itself, so InstallAnnotationModel can assign through it. The
// path is not copied and must outlive its use here.
const NFilePath*& InstalledFolder()
{
    static const NFilePath* folder = nullptr;
    return folder;
}

AnnotationCategory* MakeDefault(CategoryData& definition, AnnotationManager& manager)
{
    return new AnnotationCategory(definition, manager, AnnotationCategory::kSaveOrdinary);
}

AnnotationCategory* MakeMSMS(CategoryData& definition, AnnotationManager& manager)
{
    return new MSMSAnnotationManager(definition, manager);
}

AnnotationCategory* MakeLandmark(CategoryData& definition, AnnotationManager& manager)
{
    return new LandmarkCategory(definition, manager);
}

AnnotationCategory* MakePlot1d(CategoryData& definition, AnnotationManager& manager)
{
    return new Data1dPlotAnnotationManager(definition, manager);
}

AnnotationManager* MakeManager(Gel& gel)
{
    return new AnnotationManager(gel);
}

void DeleteManager(AnnotationManager* manager)
{
    delete manager;
}

void UnlinkFromPeak(Annotation& annotation)
{
    annotation.LinkToPeak(nullptr);
}

bool LoadText(AnnotationManager& manager, const std::string& text, int version)
{
    return manager.Load(text, version);
}

void SaveText(const AnnotationManager& manager, std::string& text, int mask)
{
    manager.Save(text, mask);
}

void ClearAll(AnnotationManager& manager)
{
    // Entries recorded on the annotations about to go would meet other annotations of the
    // same identifiers.
    DropAnnotationsUndo(manager.GetGel());
    manager.DeleteAllCategories();
}

void ClearLandmarks(AnnotationManager& manager)
{
    manager.DeleteCategory(NStr("Landmark"));
}

/// The base's annotations copied with their rectangles and labels; those with a "pI_MW" label
/// go onto the peak at their top-left corner.
void CopyFromBase(AnnotationManager& own, AnnotationManager& base)
{
    const NStr linkedName("pI_MW");
    SpotsManager* peaks = own.GetGel().GetSpotsManager();
    const AnnotationContainer& annotations = base.GetContainer();
    for (int i = 0; i < annotations.GetCount(); ++i)
    {
        const Annotation& source = *annotations[i];
        Annotation* copy = Annotation::CreateAt(own, source.GetRect(), nullptr);
        bool link = false;
        for (int k = 0; k < source.GetLabelCount(); ++k)
        {
            const AnnotationLabel& label = *source.GetLabel(k);
            (void)copy->CopyLabel(label);
            // One "pI_MW" label is enough to link the copy; the labels after it cannot clear the
            // flag.
            link = link || label.GetCategory().HasName(linkedName);
        }
        if (link && peaks != nullptr)
        {
            const QRect rect = source.GetRect();
            // The corner is taken over unshifted, so own's peaks must lie at the same coordinates
            // as base's. Where no peak is found, the copy stays unlinked.
            if (BaseSpot* peak = peaks->FindSpotAt(QPoint(rect.left, rect.top)))
                copy->LinkToPeak(peak);
        }
    }
}

/// Each identification-result category of own changed since baseTime replaces base's.
void PushToBase(AnnotationManager& own, AnnotationManager& base, const NTime& baseTime)
{
    std::vector<AnnotationCategory*> changed;
    for (int i = 0; i < own.GetCategoryCount(); ++i)
    {
        AnnotationCategory* category = own.GetCategory(i);
        // The negated comparison lets a category changed exactly at baseTime count as changed.
        if (category->GetSaveKind() == AnnotationCategory::kSaveResults &&
            !(category->GetModificationTime() < baseTime))
            changed.push_back(category);
    }
    for (AnnotationCategory* category : changed)
        category->CopyTo(base);
}

bool HasAnnotations(const AnnotationManager& manager)
{
    return manager.GetContainer().GetCount() > 0;
}

void ClearCategory(AnnotationManager& manager, const char* name)
{
    manager.DeleteCategory(NStr(name));
}

/// Whether the annotation meets region: a row by its top, a column by its left, any other by
/// its rectangle.
bool MeetsRegion(const QRect& rect, const QRect& region)
{
    // The kind tells RectTouchesRegion which sides to compare: 2 for a row without left and right,
    // 4 for a column without top and bottom, 0 for a full rectangle. With all four sides absent
    // the first test wins and gives 2.
    int kind = 0;
    if (rect.left == Annotation::kNoPosition && rect.right == Annotation::kNoPosition)
        kind = 2;
    else if (rect.top == Annotation::kNoPosition && rect.bottom == Annotation::kNoPosition)
        kind = 4;
    return RectTouchesRegion(rect, region, kind);
}

/// A coordinate moved by delta; an absent one stays absent.
int Moved(int coordinate, int delta)
{
    // With a delta of -100, 120 becomes 20. Adding to kNoPosition would turn the mark for "absent"
    // into an ordinary coordinate, and a row or column would no longer be known as one.
    return coordinate == Annotation::kNoPosition ? coordinate : coordinate + delta;
}

// Keeps the annotations that meet region and shifts them so that its top-left corner becomes the
// origin. With region.left 100 and region.top 50, the rectangle 120, 60, 140, 80 becomes 20, 10,
// 40, 30. One that only partly meets region is kept whole and may get negative coordinates.
void CropInPlace(AnnotationManager& manager, const QRect& region)
{
    AnnotationContainer& annotations = manager.GetContainer();
    std::vector<Annotation*> outside;
    for (int i = annotations.GetCount() - 1; i >= 0; --i)
    {
        Annotation& annotation = *annotations[i];
        const QRect rect = annotation.GetRect();
        if (!MeetsRegion(rect, region))
        {
            // Only noted here and deleted together after the loop, so the indices stay valid while
            // it runs.
            outside.push_back(&annotation);
            continue;
        }
        // The peak is read before SetRect and linked again after it, so the link holds even if the
        // new rectangle undoes it.
        BaseSpot* peak = annotation.GetLinkedPeak();
        annotation.SetRect(QRect(Moved(rect.left, -region.left), Moved(rect.top, -region.top),
                                 Moved(rect.right, -region.left),
                                 Moved(rect.bottom, -region.top)));
        if (peak != nullptr)
            annotation.LinkToPeak(peak);
    }
    if (!outside.empty())
        annotations.DeleteAnnotations(outside);
}

// Copies annotations in two ways. One linked to a peak follows that peak, whatever region says; a
// free one must meet region and is shifted to its origin. The target's peaks must be in place
// before the call, or no linked annotation is copied.
void CopyRegion(AnnotationManager& source, AnnotationManager& target, const QRect& region)
{
    SpotsManager* peaks = target.GetGel().GetSpotsManager();
    const AnnotationContainer& annotations = source.GetContainer();
    for (int i = 0; i < annotations.GetCount(); ++i)
    {
        const Annotation& annotation = *annotations[i];
        if (const BaseSpot* peak = annotation.GetLinkedPeak())
        {
            // The peak is matched by its identifier, not its position. When the target lacks it,
            // the annotation is left out rather than copied without a link.
            BaseSpot* copied = peaks != nullptr ? peaks->FindSpot(peak->GetId()) : nullptr;
            if (copied != nullptr)
                annotation.CopyInto(target)->LinkToPeak(copied);
            continue;
        }
        const QRect rect = annotation.GetRect();
        if (MeetsRegion(rect, region))
            annotation.CopyInto(target)->SetPosition(
                QPoint(Moved(rect.left, -region.left), Moved(rect.top, -region.top)));
    }
}

const GelAnnotationText& AnnotationTextFunctions()
{
    // The entries are matched to the members of GelAnnotationText by position. ClearAll and
    // ClearLandmarks have the same signature, so exchanging them would still compile.
    static const GelAnnotationText functions{
        &LoadText,   &SaveText,      &ClearAll,      &ClearLandmarks,
        &CopyFromBase, &PushToBase, &HasAnnotations, &ClearCategory,
        &CropInPlace,  &CopyRegion, &ImportLabels};
    return functions;
}
} // namespace

AnnotationManager::AnnotationManager(Gel& gel)
    : m_gel(gel), m_container(std::make_unique<AnnotationContainer>(*this))
{
}

AnnotationManager::TouchBatch::TouchBatch(AnnotationManager& manager) : m_manager(manager)
{
    // Batches may nest: each adds one to the count, and only the last to end does the work in the
    // destructor.
    ++m_manager.m_touchBatches;
}

AnnotationManager::TouchBatch::~TouchBatch()
{
    if (--m_manager.m_touchBatches > 0)
        return;
    bool touched = false;
    // EndTouchBatch stands left of the "||" so that it runs for every category. The other way
    // round, the first true would skip the rest and leave their batches open.
    for (int i = 0; i < m_manager.GetCategoryCount(); ++i)
        touched = m_manager.GetCategory(i)->EndTouchBatch() || touched;
    if (touched)
        m_manager.m_notifier.Notify();
}

AnnotationManager::~AnnotationManager()
{
    // While the annotations go they still reach the container through this manager.
    m_container->DeleteAll();
    m_container.reset();
    // Relies on a category leaving m_categories as it is deleted; otherwise the loop would meet
    // the same pointer again.
    while (m_categories.GetCount() > 0)
        delete m_categories.GetLast();
}

AnnotationCategory* AnnotationManager::FindCategory(const NBaseString& name) const
{
    for (int i = m_categories.GetCount() - 1; i >= 0; --i)
        if (m_categories[i]->HasName(name))
            return m_categories[i];
    return nullptr;
}

AnnotationCategory& AnnotationManager::FindOrCreateCategory(const NBaseString& name)
{
    if (AnnotationCategory* found = FindCategory(name))
        return *found;
    // The definition is shared by the whole program, while the category made from it belongs to
    // this MS-Run.
    CategoryData& definition = SharedCategoryData::FindOrCreate(name);
    // A kind without a factory falls back to an ordinary category, so the pointer called below is
    // never null.
    const CategoryKind::Factory factory =
        definition.GetKind().factory != nullptr ? definition.GetKind().factory : &MakeDefault;
    return *factory(definition, *this);
}

void AnnotationManager::MoveCategory(AnnotationCategory& category, int index)
{
    assert(m_categories.Contains(&category) && index >= 0 && index < m_categories.GetCount());
    // Read before the move, which changes the category's index; the panes need both the old and
    // the new place to move their overlays alike.
    const int from = category.GetIndex();
    if (from == index)
        return;
    m_categories.Move(from, index);
    const NDynamicArray<GelPane*>& panes = m_gel.GetPanes();
    AnnotationOverlayHost& host = AnnotationOverlayHost::Get();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        host.MoveCategory(*panes[i], from, index);
}

bool AnnotationManager::CheckValue(const NBaseString& name, const NBaseString& text)
{
    if (const AnnotationCategory* category = FindCategory(name))
        return category->CheckValue(text, true, nullptr);
    if (const CategoryData* definition = SharedCategoryData::Find(name))
    {
        CategoryData::CheckConstraint check(*definition);
        return check.CheckText(text, true);
    }
    return false;
}

// Keeps the pointer to the folder, not a copy, so the path must stay alive as long as the model is
// used. Managers are made and deleted through the pair given to Gel, which keeps new and delete
// together here.
void InstallAnnotationModel(const NFilePath* annotationsFolder)
{
    InstalledFolder() = annotationsFolder;
    CategoryKind::Default().factory = &MakeDefault;
    CategoryKind::MSMS().factory = &MakeMSMS;
    CategoryKind::Landmark().factory = &MakeLandmark;
    CategoryKind::Plot1d().factory = &MakePlot1d;
    Gel::InstallAnnotationManagerFactory(&MakeManager, &DeleteManager);
    (void)BaseSpot::InstallAnnotationUnlinker(&UnlinkFromPeak);
    GelAnnotationText::Install(&AnnotationTextFunctions());
}

const NFilePath& GetAnnotationsFolder()
{
    // A static empty path, because the function answers a reference that must stay valid after it
    // returns.
    static const NFilePath none;
    const NFilePath* folder = InstalledFolder();
    return folder != nullptr ? *folder : none;
}
