#pragma once

#include "command/NParameterList.h"
#include "prefs/UserParameterInformation.h"

#include <cstdint>
#include <memory>

class NTagName;

/// The values of deisotoping.
struct DeisotopeValues
{
    bool operator==(const DeisotopeValues&) const = default;

    std::int32_t minCharge = 1;
    std::int32_t maxCharge = 5;
    std::int32_t scanTolerance = 2;
    std::int32_t nbIsotopeMin = 3;
};

/// The deisotoping parameter set.
class DeisotopeParameters : public UserParameterInformation
{
public:
    /// The unnamed schema of the values, every item optional: "MinCharge" (1 to 30), "MaxCharge"
    /// (1 to 30), "ScanTolerance" (0 to 100), "NbIsotopeMin" (1 to 30).
    class ParameterList : public NParameterList::Def
    {
    public:
        ParameterList();
        [[nodiscard]] static const ParameterList& Instance();
    };

    [[nodiscard]] static std::unique_ptr<DeisotopeParameters> Create(const DeisotopeValues& values);

    bool ReadXML(NInputXML& reader) override;
    bool WriteXML(NOutputXML& writer) const override;
    [[nodiscard]] int GetVersion() const override { return 1; }
    /// Both defined and the values equal.
    [[nodiscard]] bool IsSameAs(const DeisotopeParameters& other) const;

    DeisotopeValues values;
};

/// Minimum charge 1, maximum charge 5, scan tolerance 2, minimum isotope count 3.
void InitDeisotopeRecord(DeisotopeValues& values);

/// As WriteDetectionRecord (the preferences use the tag "Deisotope").
bool WriteDeisotopeRecord(const DeisotopeValues& values, NOutputXML& writer, const NTagName& tag);
bool ReadDeisotopeRecord(DeisotopeValues& values, NInputXML& reader, const NTagName& tag);
