#pragma once

#include "base/NDynamicArray.h"
#include "base/NModificationNotifier.h"
#include "base/QRect.h"

#include <cstdint>
#include <vector>

class GelPane;
class PaneMatchTable;
class QDrawContext;

/// The match vectors of an MS-Run pane: from each matched peak to its partner in the sheet's
/// reference MS-Run (isotope by isotope for two charge groups), built from the sheet's match
/// table when it or the reference pane changed. User-interface thread only.
class PairsDisplay
{
public:
    /// Image positions of a peak and its partner; a partner of (kNoPartner, kNoPartner) has none.
    struct PairVector
    {
        std::int32_t x;
        std::int32_t y;
        std::int32_t partnerX;
        std::int32_t partnerY;
    };
    static constexpr std::int32_t kNoPartner = -32000;
    /// Colour-table entries of the vectors and of the dotted pens' gaps.
    static constexpr int kVectorColor = 6;
    static constexpr int kTransparentColor = 44;

    explicit PairsDisplay(GelPane& pane);
    PairsDisplay(const PairsDisplay&) = delete;
    PairsDisplay& operator=(const PairsDisplay&) = delete;
    virtual ~PairsDisplay();

    /// Builds the vectors when the reference pane changed or the table was modified since.
    void Rebuild();
    void Draw(QDrawContext& context, const QRect& rect);
    /// The next Rebuild builds again.
    void Invalidate();

    [[nodiscard]] const std::vector<PairVector>& GetVectors() const { return m_vectors; }
    /// Indices into the vectors of the isotopes of each matched charge group (two or more).
    [[nodiscard]] const std::vector<std::vector<int>>& GetChains() const { return m_chains; }
    [[nodiscard]] GelPane& GetPane() const { return m_pane; }

private:
    class PairsListener : public NModificationNotifier::Listener
    {
    public:
        explicit PairsListener(PairsDisplay& display) : m_display(display) {}
        void OnNotify() override;

    private:
        PairsDisplay& m_display;
    };

    /// The table was modified.
    void OnTableChanged();

    std::vector<PairVector> m_vectors;
    GelPane& m_pane;
    GelPane* m_reference = nullptr; // not owned
    bool m_built = false;
    std::uint64_t m_buildStamp = 0;
    PaneMatchTable* m_table = nullptr; // the table listened to; not owned
    PairsListener m_listener;
    std::vector<std::vector<int>> m_chains;
};
