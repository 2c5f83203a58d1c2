#pragma once

#include "msrun/BaseSpot.h"

/// A charge group: the isotope peaks of one peptide ion of a given charge, kept in ascending
/// order of x. Its position and values are those of its main isotope; it has no pixels.
class Charge : public BaseSpot
{
public:
    using RuntimeClass = TRuntimeClass<Charge, BaseSpot>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    Charge() = default;
    ~Charge() override;

    /// With the members found again in target by identifier (the main isotopes too).
    [[nodiscard]] BaseSpot* Clone(Gel* target) const override;
    [[nodiscard]] const QRect& GetBounds() const override { return m_box; }
    /// Moves the position and box; the members move as peaks of their own.
    void MoveBy(const QPoint& offset) override;
    [[nodiscard]] bool IsInRegion(const QRect& region, bool byPosition) const override;
    /// The group hit test on the square 3 pixels around the point.
    [[nodiscard]] bool Contains(const QPoint& point, bool byPosition) const override;
    [[nodiscard]] float GetCalibratedValue(int which) const override;
    [[nodiscard]] float GetNormalizedValue(int kind) const override;
    void UpdateValue(float& total) override;
    /// "2 id charge n member-ids... status status \n".
    void WriteRow(NBigString& text) const override;
    bool ReadRow(SpotTextReader& text, std::unique_ptr<NDynamicArray<int>>& memberIds) override;
    /// "id\n".
    void WriteValues(NBigString& text) const override;
    bool ReadValues(SpotTextReader& text, int dataVersion) override;
    [[nodiscard]] int GetKind() const override { return kCharge; }
    /// Inserts the member after the last one with a smaller x and widens the box.
    void AddChild(BaseSpot* member) override;
    int RemoveChild(BaseSpot* member) override;
    /// At least two members remain without without, and their m/z spacing fits the charge
    /// (any: one good neighbour pair is enough; else no pair may be bad).
    [[nodiscard]] bool KeepsChildrenWithout(const NDynamicArray<BaseSpot*>* without,
                                            bool any) const override;

    [[nodiscard]] int GetCharge() const { return m_charge; }
    void SetCharge(int charge)
    {
        m_charge = charge;
        DisplayChanged();
    }
    [[nodiscard]] BaseSpot* GetMainIsotope() const { return m_mainIsotope; }
    [[nodiscard]] BaseSpot* GetMonoisotopicIsotope() const { return m_monoisotopicIsotope; }
    /// Chooses the main isotopes by the isotope model and takes position and values from the
    /// main one.
    void UpdateFromIsotopes();
    /// The box made again from the members' boxes as joining them one by one makes it (kept
    /// without members), then UpdateFromIsotopes: the group as a restore that links its
    /// members again leaves it.
    void UpdateFromMembers();
    /// The image row the group's links lie on.
    [[nodiscard]] int CentreRow() const;
    /// At least two members, each neighbour gap within 0.15/z of 1/z in m/z (false for a
    /// charge of 0 or below).
    [[nodiscard]] bool IsConsistent() const { return KeepsChildrenWithout(nullptr, false); }
    /// The highest link (j joins members j and j + 1) whose segment meets rect: between the
    /// members' positions in centre mode, else between the facing box edges on the centre row.
    /// With one member: whether its position lies in rect, link -1. link is -1 when false.
    bool FindLinkNear(const QRect& rect, bool centreMode, int& link) const;

protected:
    /// At once: no member, no main isotopes, an empty box and the position at its centre.
    void RemoveAllChildren() override;

private:
    void MoveToBoxCentre();
    [[nodiscard]] bool LinkMeets(const QRect& rect, bool byPosition) const;

    int m_charge = -1;
    QRect m_box = kEmptyRect;
    BaseSpot* m_mainIsotope = nullptr;         // a member or null
    BaseSpot* m_monoisotopicIsotope = nullptr; // a member or null
};
