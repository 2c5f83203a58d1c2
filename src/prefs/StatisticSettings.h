#pragma once

#include "base/NString.h"

class Gel;

/// The settings of class statistics: location (0 mean, 1 midrange, 2 reference) and dispersion
/// (0 M.S.D, 1 M.A.D, 2 range) with their percentages, the ratio percentage, the two class names
/// compared by the tests, and the reference MS-Run of a reference location. Templates and
/// parameter lists keep every field but the reference MS-Run.
struct StatisticSettings
{
    static constexpr int kMean = 0;
    static constexpr int kMidrange = 1;
    static constexpr int kReference = 2;
    static constexpr int kMsd = 0;
    static constexpr int kMad = 1;
    static constexpr int kRange = 2;

    /// The stored fields; the reference MS-Run is not among them.
    bool operator==(const StatisticSettings& other) const
    {
        return location == other.location && locationPercentage == other.locationPercentage &&
               dispersion == other.dispersion &&
               dispersionPercentage == other.dispersionPercentage &&
               ratioPercentage == other.ratioPercentage && class1.IsEqual(other.class1) &&
               class2.IsEqual(other.class2);
    }

    /// Mean and M.S.D at 100 %, ratio at 100 %, no reference MS-Run, no class names.
    void SetDefaults() { *this = StatisticSettings(); }
    void SetLocation(int kind, int percentage)
    {
        location = kind;
        locationPercentage = percentage;
    }
    void SetDispersion(int kind, int percentage)
    {
        dispersion = kind;
        dispersionPercentage = percentage;
    }
    void SetRatioPercentage(int percentage) { ratioPercentage = percentage; }
    void SetClassNames(const NBaseString& name1, const NBaseString& name2)
    {
        class1 = name1;
        class2 = name2;
    }
    void SetReference(const Gel* run) { reference = run; }
    [[nodiscard]] const Gel* GetReference() const { return reference; }

    /// "Mean", "Midrange"; for the reference kind "Reference" (shortForm) or "value from
    /// reference MS-Run". Any other kind leaves text unchanged.
    void GetLocationName(NString& text, bool shortForm) const;
    /// "Median" at 0 %; else the name with "(N%)" for mean and midrange. The long reference form
    /// appends " 'referenceName'" when a name is given (the caller reads it from the MS-Run).
    void GetLocationText(NString& text, bool shortForm,
                         const NBaseString& referenceName = NBaseString()) const;
    /// "M.S.D", "M.A.D" or "Range"; any other kind leaves text unchanged.
    void GetDispersionName(NString& text) const;
    /// The name, with "(N%)" unless the percentage is 100.
    void GetDispersionText(NString& text) const;
    /// Appends " [" long location text " and " dispersion text "]".
    void AppendTitleSuffix(NString& title, const NBaseString& referenceName = NBaseString()) const;

    int location = kMean;
    int locationPercentage = 100;
    int dispersion = kMsd;
    int dispersionPercentage = 100;
    const Gel* reference = nullptr; // not owned
    int ratioPercentage = 100;
    NString class1;
    NString class2;
};
