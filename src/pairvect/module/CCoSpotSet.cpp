/*
 * Keeps the attributes of a spot set between two conversions: the constructor reads a SpotSet40
 * record into members, turning BSTR texts into std::string, and FillRecord writes them out again
 * with new BSTRs. One non-recursive mutex guards the fields, so a method that holds it must not
 * call another that locks. Ratios sit in numbered slots that ResizeRatios has to create before
 * SetRatio can fill them. Contour and ratio pointers handed out remain the set's property and die
 * with their replacement or removal, while the spots are only borrowed.
 */
#include "pairvect/module/CCoSpotSet.h"

#include "pairvect/mcom/McomStrings.h"
#include "pairvect/module/CCoContour.h"
#include "pairvect/module/CCoSpotRatio.h"

#include <new>

namespace {

SpotSet40 DefaultRecord()
{
    // Fields not named below stay zero or null. That includes bIsExcluded and bIsConfirmed, so
    // IsIncluded is true for a default set.
    SpotSet40 record{};
    record.autoAssign = SPOT_INCLUDED35;
    record.confirmStat = SPOT_UNCONFIRMED35;
    record.nTemplMW = -1;
    record.fTemplPI = -1.0f;
    record.proteinFunction = FUNCTION_NOVALUE35;
    record.matchStatus = MATCH_NOVALUE35;
    record.matchConf = MATCH_CONF_NOVALUE35;
    record.MWstatus = CALIBRATION_STATUS_CALCULATED;
    record.PIstatus = CALIBRATION_STATUS_CALCULATED;
    return record;
}

} // namespace

CCoSpotSet::CCoSpotSet() : CCoSpotSet(DefaultRecord()) {}

// The enum fields are kept as LONG here; FillRecord casts them back to the record's types.
CCoSpotSet::CCoSpotSet(const SpotSet40& record)
    : m_spotNumber(record.nSpotNo),
      m_area(record.nArea),
      m_xPosition(record.nXpos),
      m_yPosition(record.nYpos),
      m_autoAssign(record.autoAssign),
      m_confirmStatus(record.confirmStat),
      m_templatePicked(record.bTemplPicked),
      m_templateComment(BstrToUtf8(record.sTemplComment)),
      m_templateId(BstrToUtf8(record.sTemplID)),
      m_templateMW(record.nTemplMW),
      m_templatePI(record.fTemplPI),
      m_radius(record.fRadius),
      m_proteinFunction(record.proteinFunction),
      m_matchComment(BstrToUtf8(record.sMatchComment)),
      m_matchStatus(record.matchStatus),
      m_matchConfidence(record.matchConf),
      m_excluded(record.bIsExcluded),
      m_confirmed(record.bIsConfirmed),
      m_mwStatus(record.MWstatus),
      m_piStatus(record.PIstatus),
      m_templateAccession(BstrToUtf8(record.sTemplAC)),
      m_templateName(BstrToUtf8(record.sTemplName)),
      m_similarity(record.fSimilarity)
{
}

// The spots belong to their spot maps; ratios and contour go with the set.
CCoSpotSet::~CCoSpotSet() = default;

LONG CCoSpotSet::GetSpotNumber() const
{
    return Locked([&] { return m_spotNumber; });
}

LONG CCoSpotSet::GetArea() const
{
    return Locked([&] { return m_area; });
}

LONG CCoSpotSet::GetXPosition() const
{
    return Locked([&] { return m_xPosition; });
}

LONG CCoSpotSet::GetYPosition() const
{
    return Locked([&] { return m_yPosition; });
}

LONG CCoSpotSet::GetAutoAssign() const
{
    return Locked([&] { return m_autoAssign; });
}

LONG CCoSpotSet::GetConfirmStatus() const
{
    return Locked([&] { return m_confirmStatus; });
}

LONG CCoSpotSet::GetTemplatePicked() const
{
    return Locked([&] { return m_templatePicked; });
}

std::string CCoSpotSet::GetTemplateComment() const
{
    // The lambda returns by value, so the text is copied while the lock is held and the caller's
    // copy is independent of the set.
    return Locked([&] { return m_templateComment; });
}

std::string CCoSpotSet::GetTemplateId() const
{
    return Locked([&] { return m_templateId; });
}

LONG CCoSpotSet::GetTemplateMW() const
{
    return Locked([&] { return m_templateMW; });
}

float CCoSpotSet::GetTemplatePI() const
{
    return Locked([&] { return m_templatePI; });
}

float CCoSpotSet::GetRadius() const
{
    return Locked([&] { return m_radius; });
}

LONG CCoSpotSet::GetProteinFunction() const
{
    return Locked([&] { return m_proteinFunction; });
}

std::string CCoSpotSet::GetMatchComment() const
{
    return Locked([&] { return m_matchComment; });
}

LONG CCoSpotSet::GetMatchStatus() const
{
    return Locked([&] { return m_matchStatus; });
}

LONG CCoSpotSet::GetMatchConfidence() const
{
    return Locked([&] { return m_matchConfidence; });
}

LONG CCoSpotSet::GetExcluded() const
{
    return Locked([&] { return m_excluded; });
}

LONG CCoSpotSet::GetConfirmed() const
{
    return Locked([&] { return m_confirmed; });
}

LONG CCoSpotSet::GetMWStatus() const
{
    return Locked([&] { return m_mwStatus; });
}

std::string CCoSpotSet::GetTemplateAccession() const
{
    return Locked([&] { return m_templateAccession; });
}

std::string CCoSpotSet::GetTemplateName() const
{
    return Locked([&] { return m_templateName; });
}

float CCoSpotSet::GetSimilarity() const
{
    return Locked([&] { return m_similarity; });
}

CCoContour* CCoSpotSet::GetContour() const
{
    return Locked([&] { return m_contour.get(); });
}

SHORT CCoSpotSet::GetSpotCount() const
{
    // Equals the highest spot-map number only while the numbers run 1..n without a gap; the XML
    // export walks 1 to this count and relies on that.
    return Locked([&] { return SHORT(m_spots.size()); });
}

SHORT CCoSpotSet::GetRatioCount() const
{
    // Counts slots, empty ones included, so a loop up to this count must expect GetRatio to return
    // none.
    return Locked([&] { return SHORT(m_ratios.size()); });
}

LONG CCoSpotSet::GetPIStatus()
{
    std::scoped_lock lock(m_lock);
    // This getter writes, which is why it is not const and does not go through Locked. The status
    // that came with the record is lost at the first call, and a later FillRecord reports the
    // calculated one.
    m_piStatus = CALIBRATION_STATUS_CALCULATED;
    return m_piStatus;
}

void CCoSpotSet::SetSpotNumber(LONG number)
{
    std::scoped_lock lock(m_lock);
    m_spotNumber = number;
}

void CCoSpotSet::SetArea(LONG area)
{
    std::scoped_lock lock(m_lock);
    m_area = area;
}

void CCoSpotSet::SetXPosition(LONG x)
{
    std::scoped_lock lock(m_lock);
    m_xPosition = x;
}

void CCoSpotSet::SetYPosition(LONG y)
{
    std::scoped_lock lock(m_lock);
    m_yPosition = y;
}

void CCoSpotSet::SetRadius(float radius)
{
    std::scoped_lock lock(m_lock);
    m_radius = radius;
}

void CCoSpotSet::SetAutoExcluded(bool excluded)
{
    std::scoped_lock lock(m_lock);
    // Touches the automatic status alone. IsIncluded looks at m_excluded, so its answer does not
    // change here.
    m_autoAssign = excluded ? SPOT_EXCLUDED35 : SPOT_INCLUDED35;
}

void CCoSpotSet::SetIncluded(bool included)
{
    std::scoped_lock lock(m_lock);
    // Stored inverted, in the sense of the record's bIsExcluded: included gives 0, excluded gives
    // 1.
    m_excluded = included ? 0 : 1;
}

bool CCoSpotSet::IsIncluded() const
{
    std::scoped_lock lock(m_lock);
    // A record may bring in values other than 0 and 1; anything that is not zero counts as
    // excluded.
    return m_excluded == 0;
}

void CCoSpotSet::FillRecord(SpotSet40* record) const
{
    if (!record)
        return;
    std::scoped_lock lock(m_lock);
    record->nSpotNo = m_spotNumber;
    record->nArea = m_area;
    record->nXpos = m_xPosition;
    record->nYpos = m_yPosition;
    record->autoAssign = CONFIRM_STATUS35(m_autoAssign);
    record->confirmStat = CONFIRM_STATUS35(m_confirmStatus);
    record->bIsExcluded = m_excluded;
    record->bIsConfirmed = m_confirmed;
    record->bTemplPicked = m_templatePicked;
    // Text pointers already in record are overwritten without being freed, here and for the four
    // other texts, so pass a record that holds none.
    record->sTemplComment = SysAllocStringUtf8(m_templateComment);
    record->sTemplID = SysAllocStringUtf8(m_templateId);
    record->nTemplMW = m_templateMW;
    record->fTemplPI = m_templatePI;
    record->MWstatus = CALIBRATION_STATUS(m_mwStatus);
    record->PIstatus = CALIBRATION_STATUS(m_piStatus);
    record->sTemplAC = SysAllocStringUtf8(m_templateAccession);
    record->sTemplName = SysAllocStringUtf8(m_templateName);
    record->fRadius = m_radius;
    record->proteinFunction = PROTEIN_FUNCTION35(m_proteinFunction);
    record->sMatchComment = SysAllocStringUtf8(m_matchComment);
    record->matchStatus = MATCH_STATUS35(m_matchStatus);
    record->matchConf = MATCH_CONFIDENCE35(m_matchConfidence);
    record->fSimilarity = m_similarity;
}

void CCoSpotSet::SetContour(std::unique_ptr<CCoContour> contour)
{
    std::scoped_lock lock(m_lock);
    // The previous contour is deleted here with the lock still held, and pointers from earlier
    // GetContour calls dangle from then on.
    m_contour = std::move(contour);
}

CCoSpot* CCoSpotSet::GetSpot(SHORT number) const
{
    std::scoped_lock lock(m_lock);
    const auto found = m_spots.find(number);
    return found == m_spots.end() ? nullptr : found->second;
}

bool CCoSpotSet::SetSpot(SHORT number, CCoSpot* spot)
{
    // An entry already stored under number stays as it is; passing none does not remove it.
    if (!spot)
        return true;
    std::scoped_lock lock(m_lock);
    try
    {
        // Overwrites the pointer when number is known; the earlier spot is not deleted, since its
        // spot map owns it. Only a new number allocates and can fail.
        m_spots[number] = spot;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

bool CCoSpotSet::ResizeRatios(int count)
{
    std::scoped_lock lock(m_lock);
    try
    {
        // A negative count empties the list. Growing from 2 to 6 keeps slots 0 and 1 and adds 2 to
        // 5 as empty ones; when memory runs out the list stays as it was.
        m_ratios.resize(count < 0 ? 0 : std::size_t(count));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

CCoSpotRatio* CCoSpotSet::GetRatio(int slot) const
{
    std::scoped_lock lock(m_lock);
    return slot < 0 || std::size_t(slot) >= m_ratios.size() ? nullptr : m_ratios[slot].get();
}

bool CCoSpotSet::SetRatio(int slot, std::unique_ptr<CCoSpotRatio>& ratio)
{
    if (!ratio)
        return true;
    std::scoped_lock lock(m_lock);
    // Checked before the move, so on false the caller's pointer still holds the ratio; after
    // success it is empty. The parameter is a reference for this reason.
    if (slot < 0 || std::size_t(slot) >= m_ratios.size())
        return false;
    m_ratios[slot] = std::move(ratio);
    return true;
}

CCoSpotRatio* CCoSpotSet::FindRatio(SHORT primaryNumber, SHORT secondaryNumber, LONG type) const
{
    std::scoped_lock lock(m_lock);
    // A linear search that skips empty slots. The order of the numbers matters: a ratio stored for
    // maps 1 and 2 is not found when asking for 2 and 1.
    for (const auto& ratio : m_ratios)
        if (ratio && ratio->Matches(primaryNumber, secondaryNumber, type))
            return ratio.get();
    return nullptr;
}

bool CCoSpotSet::RemoveRatio(SHORT primaryNumber, SHORT secondaryNumber, LONG type)
{
    std::scoped_lock lock(m_lock);
    for (auto& ratio : m_ratios)
        if (ratio && ratio->Matches(primaryNumber, secondaryNumber, type))
        {
            // Emptied and not erased: later ratios keep their slot numbers and GetRatioCount stays
            // the same.
            ratio.reset();
            return true;
        }
    return false;
}
