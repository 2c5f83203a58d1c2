/*
 * Turns the sheet's match table into lines between the matched peaks of a pane and those of the
 * reference pane. Rebuild fills m_vectors with image positions and m_chains with indices into it,
 * so the two are cleared and filled together. Draw only converts them to view points and paints;
 * it builds nothing. A listener on the table's notifier marks the result stale and may ask for a
 * repaint, but the old vectors stay until the next Rebuild or Invalidate.
 */
#include "display/PairsDisplay.h"

#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "display/PaneMatchTable.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "view/QDrawContext.h"

#include <cfloat>
#include <cmath>

namespace
{
// Compares peaks by axis value, not by pixel, because two MS-Runs need not share a pixel scale. A
// peak without an MS-Run counts as 0.
double XValue(const BaseSpot& spot)
{
    double values[2];
    if (const Gel* gel = spot.GetGel())
        gel->PixelToValue(spot.GetPosition(), values);
    else
        values[0] = 0.0;
    return values[0];
}
} // namespace

PairsDisplay::PairsDisplay(GelPane& pane) : m_pane(pane), m_listener(*this) {}

PairsDisplay::~PairsDisplay()
{
    // m_chains is destroyed before m_listener, and OnNotify can clear m_chains through Invalidate,
    // so the link is cut while all members still exist.
    m_listener.Unlink();
}

void PairsDisplay::Invalidate()
{
    m_vectors.clear();
    m_chains.clear();
    // Clearing this flag alone gets Rebuild past its early return; the stamp and the listener stay
    // as they are.
    m_built = false;
}

void PairsDisplay::Rebuild()
{
    GelPaneHost& host = GelPaneHost::Get();
    PaneMatchTable* table = host.GetMatchTable(m_pane);
    if (table == nullptr)
        return;
    GelPane* reference = host.GetSheetState(m_pane).reference;
    if (reference == nullptr)
        return;
    const std::uint64_t stamp = table->GetModificationStamp();
    // After a build at stamp 7, a table still at 7 returns here and one at 8 builds again.
    if (reference == m_reference && m_built && m_buildStamp >= stamp)
        return;
    m_reference = reference;
    if (m_table != table || m_listener.GetObject() != &table->GetNotifier())
    {
        m_table = table;
        m_listener.Attach(&table->GetNotifier());
    }
    m_built = true;
    m_buildStamp = stamp;
    m_vectors.clear();
    m_chains.clear();

    const Gel& own = m_pane.GetGel();
    const Gel& other = reference->GetGel();
    NDynamicArray<BaseSpot*> mine;
    NDynamicArray<BaseSpot*> theirs;
    const int count = std::min(table->GetMatchCount(), table->GetOwnMatchCount());
    for (int n = count - 1; n >= 0; --n)
    {
        table->GetMatchesInGel(n, own, mine);
        table->GetMatchesInGel(n, other, theirs);
        if (theirs.GetCount() == 0)
        {
            // Own peaks without a partner are kept with the marker position, so that Draw can show
            // them as unmatched.
            for (int i = mine.GetCount() - 1; i >= 0; --i)
                m_vectors.push_back({mine[i]->GetX(), mine[i]->GetY(), kNoPartner, kNoPartner});
            continue;
        }
        for (int i = mine.GetCount() - 1; i >= 0; --i)
        {
            const BaseSpot& a = *mine[i];
            // Each own peak meets each partner of the match: 2 own and 3 reference peaks give 6
            // vectors, unless charge groups are split into isotopes.
            for (int j = theirs.GetCount() - 1; j >= 0; --j)
            {
                const BaseSpot& b = *theirs[j];
                const auto* charge = static_cast<const Charge*>(
                    const_cast<BaseSpot&>(a).RuntimeCast(Charge::s_runtimeInfo));
                // A group of no known charge is joined as a whole.
                if (a.GetKind() == BaseSpot::kCharge && b.GetKind() == BaseSpot::kCharge &&
                    charge != nullptr && charge->GetCharge() > 0)
                {
                    // Isotopes of charge z lie 1/z apart on an m/z axis, so half that spacing is
                    // the limit: charge 2 allows 0.25.
                    const double tolerance = 0.5 / charge->GetCharge();
                    std::vector<int> chain;
                    const NDynamicArray<BaseSpot*>& isotopes = a.GetChildren();
                    const NDynamicArray<BaseSpot*>& partners = b.GetChildren();
                    for (int k = isotopes.GetCount() - 1; k >= 0; --k)
                    {
                        const double x = XValue(*isotopes[k]);
                        const BaseSpot* nearest = nullptr;
                        double best = DBL_MAX;
                        for (const BaseSpot* partner : partners)
                        {
                            const double d = std::fabs(XValue(*partner) - x);
                            // The strict comparison keeps the first of two equally near partners.
                            // Nothing marks a partner as taken, so two isotopes may end at the
                            // same one.
                            if (d < best)
                            {
                                best = d;
                                nearest = partner;
                            }
                        }
                        if (nearest == nullptr || best > tolerance)
                            continue;
                        // Taken before the push, the size is the index of the vector about to be
                        // added.
                        chain.push_back(int(m_vectors.size()));
                        m_vectors.push_back({isotopes[k]->GetX(), isotopes[k]->GetY(),
                                             nearest->GetX(), nearest->GetY()});
                    }
                    // A single isotope has nothing to be linked to; its vector stays all the same.
                    if (chain.size() >= 2)
                        m_chains.push_back(std::move(chain));
                    continue;
                }
                m_vectors.push_back({a.GetX(), a.GetY(), b.GetX(), b.GetY()});
            }
        }
    }
}

void PairsDisplay::Draw(QDrawContext& context, const QRect& /*rect*/)
{
    if (m_vectors.empty() || m_reference == nullptr || context.GetView() != &m_pane)
        return;
    const QRect bounds = m_pane.GetLocalBounds();
    // Moves a view point of the reference pane into this pane's coordinates: with origins at x 300
    // and 100, a partner at 20 lands at 220.
    const QPoint shift = m_reference->GetOrigin() - m_pane.GetOrigin();
    const auto partnerIn = [&](const PairVector& v)
    { return m_reference->ModelToViewPoint(QPoint(v.partnerX, v.partnerY)) + shift; };
    context.SetPen(kVectorColor, 1);
    for (auto it = m_vectors.rbegin(); it != m_vectors.rend(); ++it)
    {
        const QPoint p = m_pane.ModelToViewPoint(QPoint(it->x, it->y));
        if (!bounds.Contains(p))
            continue;
        const int x = p.x;
        const int y = p.y;
        // An unmatched peak gets a triangle with its tip at y + 6.
        if (it->partnerX == kNoPartner && it->partnerY == kNoPartner)
        {
            context.DrawLine(QPoint(x + 4, y - 3), QPoint(x, y + 6));
            context.DrawLine(QPoint(x - 4, y - 3), QPoint(x, y + 5));
            context.DrawLine(QPoint(x + 4, y - 3), QPoint(x - 4, y - 3));
            continue;
        }
        const QPoint q = partnerIn(*it);
        // A partner outside this pane's bounds is replaced by the opposite triangle, tip at y - 6,
        // instead of a line.
        if (!bounds.Contains(q))
        {
            context.DrawLine(QPoint(x + 4, y + 3), QPoint(x, y - 6));
            context.DrawLine(QPoint(x - 4, y + 3), QPoint(x, y - 5));
            context.DrawLine(QPoint(x + 4, y + 3), QPoint(x - 4, y + 3));
            continue;
        }
        context.DrawRectangle(QRect(q.x - 1, q.y - 1, q.x + 1, q.y + 1));
        context.DrawLine(p, q);
    }
    if (m_chains.empty())
        return;
    context.SetStyledPen(kVectorColor, kTransparentColor, QDrawContext::kPenDot);
    for (auto chain = m_chains.rbegin(); chain != m_chains.rend(); ++chain)
    {
        bool haveFrom = false;
        QPoint from;
        // Rebuild filled the chain from the last isotope to the first, so walking it backwards
        // links the partners in child order.
        for (auto index = chain->rbegin(); index != chain->rend(); ++index)
        {
            const PairVector& v = m_vectors[std::size_t(*index)];
            if (v.partnerX == kNoPartner && v.partnerY == kNoPartner)
                continue;
            const QPoint q = partnerIn(v);
            if (!haveFrom)
            {
                if (bounds.Contains(q))
                {
                    from = q;
                    haveFrom = true;
                }
                continue;
            }
            // An isotope that fails this test leaves from unchanged, so the next one that passes
            // is linked across the gap.
            if (bounds.Contains(q) && bounds.Contains(m_pane.ModelToViewPoint(QPoint(v.x, v.y))))
            {
                context.DrawLine(from, q);
                from = q;
            }
        }
    }
}

void PairsDisplay::OnTableChanged()
{
    if (m_table == nullptr || m_reference == nullptr || !m_built ||
        m_buildStamp >= m_table->GetModificationStamp())
        return;
    // Cleared even while the vectors are hidden, so the next Rebuild catches up; only the repaint
    // depends on their being shown.
    m_built = false;
    if (GelPaneHost::Get().GetSheetState(m_pane).showVectors)
        m_pane.InvalidateRect(m_pane.GetLocalBounds(), false);
}

void PairsDisplay::PairsListener::OnNotify()
{
    // A null object means the notifier is gone, so the table pointer is dropped here;
    // OnTableChanged would call through it.
    if (GetObject() == nullptr)
    {
        m_display.m_table = nullptr;
        m_display.Invalidate();
        return;
    }
    m_display.OnTableChanged();
}
