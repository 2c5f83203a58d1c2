#pragma once

#include "base/NModificationNotifier.h"
#include "base/QRect.h"
#include "msrun/GelHistoryArray.h"
#include "msrun/GelID.h"
#include "msrun/GelImage.h"
#include "msrun/NGelProperties.h"

#include <cstdint>
#include <memory>

class GelInfo;
class MappingImageToPixmap;

/// The root of the MS-Run class chain: the image holder, the identities of the MS-Run file and of
/// its base image file, the descriptive record, the history, the contrast mapping, the
/// selection box and the change notifier.
class _BaseGel
{
public:
    /// id becomes both identities; the record and the default contrast mapping (0 to 65535) are
    /// created. kind is the file kind the MS-Run stands for.
    _BaseGel(const GelID& id, std::int32_t kind);
    virtual ~_BaseGel();
    _BaseGel(const _BaseGel&) = delete;
    _BaseGel& operator=(const _BaseGel&) = delete;

    [[nodiscard]] virtual bool IsDige() const { return false; }
    virtual void RefreshPanes() = 0;

    [[nodiscard]] GelImage_big* GetImageHolder() const { return m_image.get(); }
    /// The size record, or null without an image holder.
    [[nodiscard]] const GelImageInfo* GetImageSize() const;
    [[nodiscard]] const GelID& GetId() const { return m_id; }
    [[nodiscard]] const GelID& GetBaseId() const { return m_baseId; }
    void SetBaseId(const GelID& id) { m_baseId = id; }
    [[nodiscard]] std::int32_t GetKind() const { return m_kind; }
    [[nodiscard]] GelInfo& GetInfo() { return *m_info; }
    [[nodiscard]] const GelInfo& GetInfo() const { return *m_info; }
    /// The data version held in the record.
    [[nodiscard]] std::int32_t GetDataVersion() const;
    [[nodiscard]] GelHistoryArray& GetHistory() { return m_history; }
    [[nodiscard]] const GelHistoryArray& GetHistory() const { return m_history; }
    [[nodiscard]] const QRect& GetSelectionBox() const { return m_selectionBox; }
    void SetSelectionBox(const QRect& box) { m_selectionBox = box; }
    [[nodiscard]] NModificationNotifier::Object& GetNotifier() { return m_notifier; }

    /// The description values: the own ones, or the base's when shared.
    [[nodiscard]] NGelProperties& GetProperties() { return *m_properties; }
    [[nodiscard]] const NGelProperties& GetProperties() const { return *m_properties; }
    /// Takes over every value of other.
    void SetProperties(const NGelProperties& other) { m_properties->CopyFrom(other); }
    /// Sets the value of the category name; true.
    bool SetProperty(const NBaseString& name, const NBaseString& text)
    {
        return m_properties->SetValue(name, text);
    }
    /// False when no category has that name.
    bool RemoveProperty(const NBaseString& name) { return m_properties->RemoveValue(name); }

    /// The mapping held by this layer (Gel answers it as its contrast mapping).
    [[nodiscard]] MappingImageToPixmap& GetOwnContrast() { return *m_contrast; }
    /// With an image, the mapping from its lowest to its highest value; else nothing.
    void ResetContrastMapping();

protected:
    /// Uses properties (not owned) instead of the own values; null: the own values again.
    void ShareProperties(NGelProperties* properties)
    {
        m_properties = properties != nullptr ? properties : m_ownProperties.get();
    }
    /// Replaces the image holder (null allowed) and gives the previous one back.
    std::unique_ptr<GelImage_big> ReplaceImageHolder(std::unique_ptr<GelImage_big> image);

private:
    std::unique_ptr<GelImage_big> m_image;
    GelID m_id;
    std::unique_ptr<GelInfo> m_info;
    GelHistoryArray m_history; // owns its records
    GelID m_baseId;
    std::int32_t m_kind;
    std::unique_ptr<NGelProperties> m_ownProperties;
    NGelProperties* m_properties; // the own values or the base's
    std::unique_ptr<MappingImageToPixmap> m_contrast;
    QRect m_selectionBox = QRect(0, 0, 0, 0);
    NModificationNotifier::Object m_notifier;
};

/// The middle of the MS-Run class chain; it adds nothing.
class _Gel : public _BaseGel
{
public:
    using _BaseGel::_BaseGel;
};
