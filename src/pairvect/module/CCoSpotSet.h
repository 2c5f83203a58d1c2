#pragma once

#include "pairvect/module/Pairvect.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CCoContour;
class CCoSpotMapGroup;
template <typename T> class CRawImg;
class CCoSpot;
class CCoSpotRatio;

/// One spot seen jointly in every gel image: the attributes of a SpotSet40 record, its contour,
/// its spots by spot-map number (owned by the spot maps) and its ratios, one slot per ordered
/// pair of spot maps. Every field access takes the set's lock.
class CCoSpotSet
{
public:
    /// The default attributes (included, unconfirmed, no template, no match values).
    CCoSpotSet();
    /// Every attribute from record; no spots, ratios or contour.
    explicit CCoSpotSet(const SpotSet40& record);
    ~CCoSpotSet();
    CCoSpotSet(const CCoSpotSet&) = delete;
    CCoSpotSet& operator=(const CCoSpotSet&) = delete;

    LONG GetSpotNumber() const;
    LONG GetArea() const;
    LONG GetXPosition() const;
    LONG GetYPosition() const;
    LONG GetAutoAssign() const;
    LONG GetConfirmStatus() const;
    LONG GetTemplatePicked() const;
    std::string GetTemplateComment() const;
    std::string GetTemplateId() const;
    LONG GetTemplateMW() const;
    float GetTemplatePI() const;
    float GetRadius() const;
    LONG GetProteinFunction() const;
    std::string GetMatchComment() const;
    LONG GetMatchStatus() const;
    LONG GetMatchConfidence() const;
    LONG GetExcluded() const;
    LONG GetConfirmed() const;
    LONG GetMWStatus() const;
    /// Sets the pI status to CALIBRATION_STATUS_CALCULATED and returns it.
    LONG GetPIStatus();
    std::string GetTemplateAccession() const;
    std::string GetTemplateName() const;
    float GetSimilarity() const;

    void SetSpotNumber(LONG number);
    void SetArea(LONG area);
    void SetXPosition(LONG x);
    void SetYPosition(LONG y);
    void SetRadius(float radius);
    /// Automatic status SPOT_EXCLUDED35 when excluded, else SPOT_INCLUDED35.
    void SetAutoExcluded(bool excluded);
    void SetIncluded(bool included);
    bool IsIncluded() const;

    /// Copies every attribute into record, each text as a new BSTR that the caller frees.
    void FillRecord(SpotSet40* record) const;

    CCoContour* GetContour() const;
    /// Deletes the contour held so far and takes contour.
    void SetContour(std::unique_ptr<CCoContour> contour);

    SHORT GetSpotCount() const;
    /// The spot under a spot-map number, or none.
    CCoSpot* GetSpot(SHORT number) const;
    /// Stores the pointer (not owned); true for none (nothing stored); false when out of memory.
    bool SetSpot(SHORT number, CCoSpot* spot);

    /// Measures the set in every image of group from its polar contour: draws the contour on
    /// a canvas around the position, fills its inside, quantifies every spot and sets radius
    /// and area from the filled pixels. False without a contour or its radii and angles.
    bool Measure(const CCoSpotMapGroup& group);
    /// Draws the contour's steps with 1; canvas pixel (cx, cy) lies at the position.
    void DrawContour(CRawImg<int>& canvas, int cx, int cy) const;
    /// Fills with 2 from (cx, cy) over 4-connected pixels that hold 0, inside the rectangle
    /// left, top .. right, bottom (exclusive of its border).
    static void FillSegment(CRawImg<int>& canvas, int cx, int cy, int left, int top, int right,
                            int bottom);
    SHORT GetRatioCount() const;
    /// Sizes the ratio list to count slots, deleting ratios beyond it; empty slots are none.
    bool ResizeRatios(int count);
    /// The ratio in slot, or none.
    CCoSpotRatio* GetRatio(int slot) const;
    /// Puts ratio (taken) into an existing slot, deleting what was there; true for none; false
    /// when the slot is outside the list (the ratio stays with the caller).
    bool SetRatio(int slot, std::unique_ptr<CCoSpotRatio>& ratio);
    /// The first ratio in slot order that matches, or none.
    CCoSpotRatio* FindRatio(SHORT primaryNumber, SHORT secondaryNumber, LONG type) const;
    /// Deletes the first matching ratio and empties its slot; false when none matches.
    bool RemoveRatio(SHORT primaryNumber, SHORT secondaryNumber, LONG type);

private:
    /// read() under the lock.
    template <typename Read>
    auto Locked(Read read) const
    {
        std::scoped_lock lock(m_lock);
        return read();
    }

    mutable std::mutex m_lock;
    LONG m_spotNumber;
    LONG m_area;
    LONG m_xPosition;
    LONG m_yPosition;
    LONG m_autoAssign;
    LONG m_confirmStatus;
    LONG m_templatePicked;
    std::string m_templateComment;
    std::string m_templateId;
    LONG m_templateMW;
    float m_templatePI;
    float m_radius;
    LONG m_proteinFunction;
    std::string m_matchComment;
    LONG m_matchStatus;
    LONG m_matchConfidence;
    std::map<SHORT, CCoSpot*> m_spots; // not owned
    std::vector<std::unique_ptr<CCoSpotRatio>> m_ratios;
    std::unique_ptr<CCoContour> m_contour;
    LONG m_excluded;
    LONG m_confirmed;
    LONG m_mwStatus;
    LONG m_piStatus;
    std::string m_templateAccession;
    std::string m_templateName;
    float m_similarity;
};
