#pragma once

#include "command/NParameterList.h"
#include "prefs/UserParameterInformation.h"

#include <memory>

/// The tolerances of one matching run.
struct MatchTolerances
{
    double massTolerance = 0.0; // in the unit of the x axis (m/z)
    double timeTolerance = 0.0; // in the unit of the y axis
    bool resetPeptideModifications = false;
};

/// The base of matching parameter sets.
class MatchingParameters : public UserParameterInformation
{
};

/// The tolerances last used on an MS-Run. Stored as "Box X" (mass) and "Box Y" (time), floats;
/// resetPeptideModifications is not stored.
class MSMatchingParameters : public MatchingParameters
{
public:
    /// The schema: "Box X" and "Box Y", floats from 0 to the largest float, default 0.
    class ParameterList : public NParameterList::Def
    {
    public:
        ParameterList();
        [[nodiscard]] static const ParameterList& Instance();
    };

    /// A defined, stamped set of the values.
    [[nodiscard]] static std::unique_ptr<MSMatchingParameters>
    Create(const MatchTolerances& values);

    /// The base attributes, then the list; false (tolerances and defined unchanged) when the list
    /// does not read.
    bool ReadXML(NInputXML& reader) override;
    /// The tolerances are narrowed to float.
    bool WriteXML(NOutputXML& writer) const override;
    [[nodiscard]] int GetVersion() const override { return 1; }
    /// The same values and defined flag, stamped anew.
    [[nodiscard]] std::unique_ptr<MSMatchingParameters> Clone() const;
    /// Both tolerances exactly equal.
    [[nodiscard]] bool IsSameAs(const MSMatchingParameters& other) const;
    /// The text of Show.
    [[nodiscard]] NString GetShowText() const;
    /// Shows GetShowText in an error notice titled "MS Matching paramaters"; true.
    bool Show() const;

    MatchTolerances tolerances;
};
