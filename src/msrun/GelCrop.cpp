// Cutting an MS-Run to a region: its image file (in place or into a new MS-Run) and its peaks.

#include "base/MessageBox.h"
#include "base/NException.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/GelAnnotationText.h"
#include "msrun/GelHost.h"
#include "msrun/GelInfo.h"
#include "msrun/GlobalID.h"
#include "msrun/MSDataAccess.h"
#include "msrun/NewMSRunFile.h"
#include "msrun/ScansFile.h"
#include "msrun/SpotsManager.h"
#include "numeric/MappingImageToPixmap.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
bool Inside(const QRect& bounds, const QRect& region)
{
    return bounds.left >= region.left && bounds.right <= region.right &&
           bounds.top >= region.top && bounds.bottom <= region.bottom;
}

/// Writes the spectra of the rows of region, over the m/z of its columns, as a spectra file at
/// destination with the source file's resolution. False, nothing written, when a row does not
/// read or does not give the new file's bins.
bool ExportSpectraRegion(const MSFile::SpectraFile& source, const QRect& region,
                         const NFilePath& destination, bool direct)
{
    const MSFile::MassScale& scale = source.GetMassScale();
    const int a = scale.GetOctaveBits();
    const int b = scale.GetThresholdExponent();
    const TRange<double> masses(scale.FromBin(region.left), scale.FromBin(region.right));
    const double upper = MSFile::MassScale::HarmonicSum(a) / std::ldexp(1.0, a + 1);
    const double lower = std::int64_t(scale.GetBinOffset()) < (std::int64_t(1) << (a + 1))
                             ? 2.0 * MSFile::MassScale::HarmonicSum(a + 1) /
                                   std::ldexp(1.0, a + 2) * std::ldexp(1.0, b)
                             : 1000000.0;
    MSFile::SpectraFile::Writer writer;
    writer.SetDirect(direct);
    if (!writer.Open(destination, masses, TRange<double>(lower, upper), 1000000000))
        return false;
    bool written = true;
    try
    {
        MSFile::SpectraFile::Reader reader(source);
        std::vector<std::int32_t> row;
        row.reserve(1024);
        for (int y = region.top; written && y <= region.bottom; ++y)
        {
            // The reader leaves the scale of the bins it read: each row starts from the file's.
            MSFile::MassScale working = scale;
            written = reader.ReadSpectrumInMassRange(y, masses, row, working) &&
                      row.size() == std::size_t(writer.GetBinCount()) && writer.AddSpectrum(row);
        }
    }
    catch (const NIOException&)
    {
        written = false;
    }
    if (!written)
    {
        writer.Abandon();
        return false;
    }
    return writer.Close();
}
} // namespace

bool ExportRegionOf(const GelMS& gel, const QRect& region, const NFilePath& destination,
                    bool direct)
{
    MSDataAccess* access = gel.GetDataAccess();
    if (access == nullptr)
        return false;
    try
    {
        if (const MSFile::SpectraFile* spectra = access->GetSpectraFile())
            return ExportSpectraRegion(*spectra, region, destination, direct);
        return access->ExportRegion(region, destination, direct);
    }
    catch (const NIOException&)
    {
        return false;
    }
}


namespace
{
/// An annotation text kept unread cannot follow the image: an MS-Run with one is refused.
bool RefuseUnreadAnnotations(Gel& gel)
{
    const Gel* owner = gel.GetBase() != nullptr ? gel.GetBase() : &gel;
    for (const Gel* run : {static_cast<const Gel*>(&gel), owner})
    {
        const std::string* kept = run->GetKeptPart(Gel::kAnnotationsSlot);
        if (kept != nullptr && !kept->empty())
        {
            ShowMessage(nullptr, NMessageKind::Error, NStr("Crop"),
                        NString(NStr("The MS-Run "), gel.GetName(),
                                NStr(" has annotations and cannot be cropped.")),
                        NStr(""), -1);
            return true;
        }
    }
    return false;
}
} // namespace

bool GelMS::CropInPlace(const QRect& region)
{
    GelMS& owner = m_base != nullptr ? *m_base : *this;
    const NFilePath path = owner.GetId().GetPath();
    const QRect cut = QRect::Intersected(region, QRect(0, 0, GetImageSize()->width - 1,
                                                       GetImageSize()->height - 1));
    // Image and parts are written beside the file, which the complete file replaces.
    NewMSRunFile file(path);
    if (!file.IsOpen() || !ExportRegionOf(owner, cut, file.GetPath(), true))
        return false;
    std::unique_ptr<GelImage_big> image;
    std::int32_t maximum = 0;
    try
    {
        image = OpenImageHolder(file.GetPath(), maximum);
        if (image == nullptr)
            return false;
    }
    catch (const NIOException&)
    {
        return false;
    }

    // The parts are written from the cropped state; the previous one comes back when the file
    // is not replaced.
    std::unique_ptr<GelImage_big> previousImage = owner.ReplaceImageHolder(std::move(image));
    MappingImageToPixmap previousContrast;
    previousContrast.Assign(owner.GetOwnContrast());
    owner.GetOwnContrast().Assign(MappingImageToPixmap(0, std::int32_t(0.1 * maximum)));
    const bool cropAxes = owner.m_axes != nullptr;
    std::unique_ptr<MSImageAxes> previousAxes;
    std::unique_ptr<std::string> previousAxesText;
    if (cropAxes)
    {
        std::unique_ptr<MSImageAxes> axes = owner.m_axes->Clone();
        axes->Crop(cut);
        previousAxes = std::move(owner.m_ownAxes);
        previousAxesText = std::move(owner.m_keptAxesText);
        owner.SetAxes(std::move(axes));
    }
    const QRect previousBox = owner.GetSelectionBox();
    // The old box lies in the old pixels.
    owner.SetSelectionBox(QRect(0, 0, cut.right - cut.left, cut.bottom - cut.top));
    if (!static_cast<Gel&>(owner).SaveReplacing(0xFFFF, file))
    {
        (void)owner.ReplaceImageHolder(std::move(previousImage));
        owner.GetOwnContrast().Assign(previousContrast);
        if (cropAxes)
        {
            owner.m_ownAxes = std::move(previousAxes);
            owner.m_axes = owner.m_ownAxes.get();
            owner.m_keptAxesText = std::move(previousAxesText);
        }
        owner.SetSelectionBox(previousBox);
        return false;
    }

    // The cropped file is in place and the crop stands: the holders read it there. One that
    // does not open is told (by the opening or here) and keeps what it had.
    try
    {
        (void)owner.MoveImageTo(path);
    }
    catch (const NIOException& error)
    {
        NException::Show(error);
    }
    if (&owner == this)
        return true;
    try
    {
        (void)ReopenImage(path);
    }
    catch (const NIOException& error)
    {
        NException::Show(error);
    }
    ShareBase(&owner);
    SetSelectionBox(owner.GetSelectionBox());
    return Save(0xFFFF);
}

bool GelMS::CropToNewMSRun(const QRect& region, const NFilePath& destination, Ptr<Gel>& out)
{
    out.Release();
    const QRect cut = QRect::Intersected(region, QRect(0, 0, GetImageSize()->width - 1,
                                                       GetImageSize()->height - 1));
    // Image and parts are written beside destination, which the complete file replaces.
    NewMSRunFile file(destination);
    if (!file.IsOpen() || !ExportRegionOf(*this, cut, file.GetPath(), true))
        return false;
    const bool spectra = HasSpectraFile();
    CreateGelForNewFile(destination, out);
    Gel& fresh = *out;
    fresh.InheritHistory(dynamic_cast<const Gel&>(*this), true);
    bool opened = false;
    try
    {
        opened = fresh.ReopenImage(file.GetPath());
    }
    catch (const NIOException&)
    {
        opened = false;
    }
    if (!opened)
    {
        out.Release();
        return false;
    }
    if (spectra)
        (void)fresh.SetContrastMapping(*dynamic_cast<Gel&>(*this).GetContrastMapping(), false);
    if (m_axes != nullptr)
    {
        std::unique_ptr<MSImageAxes> axes = m_axes->Clone();
        axes->Crop(cut);
        fresh.SetAxes(std::move(axes));
    }
    fresh.SetProperties(GetProperties());
    if (m_factor != 1.0f || m_offset != 0.0f)
        fresh.SetIntensityScale(m_factor, m_offset);
    fresh.SetSelectionBox(fresh.GetImageRect());
    // The region's peaks and annotations go with it; the file keeps the annotations its
    // folder selects.
    dynamic_cast<Gel&>(*this).CopyRegionTo(cut, fresh);
    if (!fresh.SaveNew(0xFFFF, file.GetPath()) || !file.Commit())
    {
        out.Release();
        return false;
    }
    if (spectra)
    {
        // Opened again, the m/z axis comes from the new file's own mass scale.
        const GelID id = fresh.GetId();
        out.Release();
        if (!OpenGel(id, out))
            return false;
        return true;
    }
    try
    {
        opened = fresh.MoveImageTo(destination);
    }
    catch (const NIOException&)
    {
        opened = false;
    }
    if (!opened)
    {
        out.Release();
        return false;
    }
    fresh.RefreshFileTime();
    return true;
}

void Gel::InheritHistory(const Gel& source, bool stamp)
{
    GetHistory().AssignFromSource(source.GetHistory(), source.GetId(), source.GetInfo());
    if (stamp)
        GetInfo().Stamp(kDataVersion);
    GetInfo().peakIdCounter = source.GetInfo().peakIdCounter;
    GetInfo().annotationIdCounter = source.GetInfo().annotationIdCounter;
}

bool Gel::CropTo(const QRect& region, const NFilePath& path, Ptr<Gel>& out)
{
    if (path.IsEqual(GetId().GetPath()))
    {
        out = this;
        return CropInPlaceChecked(region);
    }
    return CropToNewMSRun(region, path, out);
}

bool Gel::CropInPlaceChecked(const QRect& region)
{
    if (RefuseUnreadAnnotations(*this) || !GelMS::CropInPlace(region))
        return false;
    CropInPlace(region);
    return true;
}

void Gel::CropInPlace(const QRect& region)
{
    const QPoint offset(-region.left, -region.top);
    NDynamicArray<BaseSpot*> kept;
    NDynamicArray<BaseSpot*> outside;
    for (BaseSpot* spot : m_spots->GetSpots())
        if (!(Inside(spot->GetBounds(), region) ? kept : outside).Add(spot))
            throw QMemoryException();
    for (BaseSpot* spot : kept)
        spot->MoveBy(offset);
    NDynamicArray<BaseSpot*> charges;
    CollectChargesToDelete(outside, false, charges);
    for (BaseSpot* charge : charges)
        if (outside.IndexOf(charge) < 0 && !outside.Add(charge))
            throw QMemoryException();
    if (outside.GetCount() > 0)
    {
        m_spots->DeleteSpots(outside);
        StampPeaksChange();
        UpdateSpotValues();
    }
    const GelAnnotationText* annotations = GelAnnotationText::Get();
    if (AnnotationManager* manager = annotations != nullptr ? GetAnnotationManager() : nullptr)
        annotations->cropInPlace(*manager, region);
    if (m_leaf != nullptr)
        GelHost::Get().CropLandmarks(*m_leaf, *this, region);
}

void Gel::CopyRegionTo(const QRect& region, Gel& target)
{
    NDynamicArray<BaseSpot*> inRegion;
    (void)m_spots->GetSpotsInRegion(region, false, inRegion);
    const QPoint offset(-region.left, -region.top);
    NDynamicArray<BaseSpot*> copies;
    for (int i = inRegion.GetCount() - 1; i >= 0; --i)
    {
        if (!Inside(inRegion[i]->GetBounds(), region))
            continue;
        BaseSpot* copy = inRegion[i]->Clone(nullptr);
        copy->MoveBy(offset);
        if (!copies.Add(copy))
            throw QMemoryException();
    }
    target.ReplaceSpotsKeepIds(copies);
    CopyPeakLinksTo(target, copies);
    const GelAnnotationText* annotations = GelAnnotationText::Get();
    AnnotationManager* own = annotations != nullptr ? GetAnnotationManager() : nullptr;
    AnnotationManager* other = own != nullptr ? target.GetAnnotationManager() : nullptr;
    if (other == nullptr)
        return;
    // Like the peaks, the region's annotations replace the target's: those a match-set run
    // took from its cropped image file would come twice.
    annotations->clear(*other);
    annotations->copyRegion(*own, *other, region);
    target.SetAnnotationsModified();
}

bool SaveGelCopy(Gel& gel, const NFilePath& target, GlobalID* identifier, bool crop)
{
    Gel& base = gel.GetBase() != nullptr ? *gel.GetBase() : gel;
    if (!crop || !base.HasSelectionBox())
        return base.WriteParts(Gel::kDefaultParts, &target, identifier);
    Ptr<Gel> copy;
    if (!base.CropTo(base.GetSelectionBox(), target, copy))
        return false;
    if (identifier != nullptr)
        *identifier = copy->GetId().GetIdentifier();
    return true;
}

bool SaveFileCopy(const NFilePath& source, const NFilePath& target, GlobalID* identifier,
                  bool crop)
{
    GelID id;
    if (!id.Register(source))
        return false;
    Ptr<Gel> gel;
    if (!OpenGel(id, gel))
        return false;
    return SaveGelCopy(*gel, target, identifier, crop);
}
