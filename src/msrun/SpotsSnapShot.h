#pragma once

#include "base/NDynamicArray.h"
#include "base/QRect.h"
#include "msrun/BaseSpot.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class Gel;

/// The peaks a restore has re-created so far, by identifier.
using CreatedSpots = std::unordered_map<std::int32_t, BaseSpot*>;

/// The state of one peak, enough to put it back: identity, kind, values, links and status.
/// Holds one counted reference on the peak, so a deleted peak object stays alive for re-creation.
class BaseSpotSnapShot
{
public:
    BaseSpotSnapShot(const BaseSpotSnapShot&) = delete;
    BaseSpotSnapShot& operator=(const BaseSpotSnapShot&) = delete;
    virtual ~BaseSpotSnapShot();

    /// Puts the recorded state into spot; links resolve among gel's peaks, then among created.
    virtual void Restore(Gel& gel, BaseSpot& spot, const CreatedSpots& created);
    /// 1 charge group, 2 isotope in a group, 4 isotope on its own.
    [[nodiscard]] virtual int GetKind() const = 0;

    /// A full snapshot of spot; null for a kind that has none.
    [[nodiscard]] static std::unique_ptr<BaseSpotSnapShot> Create(BaseSpot& spot);
    /// A snapshot stating that the peak id of kind does not exist (spot: the object, or null).
    [[nodiscard]] static std::unique_ptr<BaseSpotSnapShot> CreateAbsent(std::int32_t id, int kind,
                                                                        BaseSpot* spot);

    [[nodiscard]] BaseSpot* GetSpot() const { return m_spot; }
    [[nodiscard]] std::int32_t GetId() const { return m_id; }
    [[nodiscard]] bool IsAbsent() const { return m_absent; }
    [[nodiscard]] bool HasOwner() const { return m_owner != nullptr; }

protected:
    [[nodiscard]] int GetStoredKind() const { return m_kind; }
    BaseSpotSnapShot(BaseSpot* spot, std::int32_t id, int kind);
    /// Copies the common state of spot.
    void Capture(const BaseSpot& spot);

private:
    BaseSpot* m_spot; // one counted reference, or null
    std::int32_t m_id;
    int m_kind;
    bool m_enabled = true;
    QPoint m_position;
    std::unique_ptr<SpotValue> m_values;
    std::int32_t m_area = 0;
    NDynamicArray<int> m_annotations;
    bool m_absent = true;
    std::vector<std::unique_ptr<SpotID>> m_members;
    std::unique_ptr<SpotID> m_owner;
    std::uint8_t m_firstStatus = 0;
    std::uint8_t m_secondStatus = 0;
};

/// A charge group's snapshot: adds its charge.
class ChargeSnapShot : public BaseSpotSnapShot
{
public:
    ChargeSnapShot(BaseSpot* spot, std::int32_t id);
    /// A full snapshot of charge.
    explicit ChargeSnapShot(BaseSpot& charge);

    void Restore(Gel& gel, BaseSpot& spot, const CreatedSpots& created) override;
    [[nodiscard]] int GetKind() const override { return BaseSpot::kCharge; }

private:
    int m_charge = -1;
};

/// An isotope's snapshot: adds its outline rectangles.
class IsotopeSnapShot : public BaseSpotSnapShot
{
public:
    IsotopeSnapShot(BaseSpot* spot, std::int32_t id, int kind);
    /// A full snapshot of isotope.
    explicit IsotopeSnapShot(BaseSpot& isotope);

    void Restore(Gel& gel, BaseSpot& spot, const CreatedSpots& created) override;
    /// 2 with an owner, else 4.
    [[nodiscard]] int GetKind() const override;

private:
    std::vector<QRect> m_rects;
};

/// The snapshots of several peaks, restored in one pass with one removal and addition step.
class SpotsSnapShot
{
public:
    SpotsSnapShot() : m_items(1024) {}
    SpotsSnapShot(const SpotsSnapShot&) = delete;
    SpotsSnapShot& operator=(const SpotsSnapShot&) = delete;
    ~SpotsSnapShot();

    /// Replaces the held snapshots by full ones of spots, taken from the last to the first.
    void Capture(const NDynamicArray<BaseSpot*>& spots);
    /// Appends a snapshot.
    void Add(std::unique_ptr<BaseSpotSnapShot> snapshot);
    /// Puts the held state back into gel and keeps the state it replaced in its place.
    void Restore(Gel& gel);
    [[nodiscard]] int GetCount() const { return m_items.GetCount(); }
    [[nodiscard]] const BaseSpotSnapShot& Get(int index) const { return *m_items[index]; }

private:
    void Clear();

    NDynamicArray<BaseSpotSnapShot*> m_items; // owned
};
