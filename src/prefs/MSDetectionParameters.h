#pragma once

#include "command/NParameterList.h"
#include "prefs/UserParameterInformation.h"

#include <cstdint>
#include <memory>

/// The values of the first peak detector.
struct MSDetectionValues
{
    /// 3 x step Da, 1 scan, contrast 50.
    void SetDefaultsForMassStep(double step);

    bool operator==(const MSDetectionValues&) const = default;

    float massInDa = 10.0f;
    std::int32_t timeMin = 3;
    std::int32_t contrast = 10000;
};

/// The values of the second peak detector.
struct MSDetectionValues2
{
    bool operator==(const MSDetectionValues2&) const = default;

    /// Takes no part in detection and is never stored.
    float auxReal = 0.01f;
    std::int32_t dilateValue = 1;
    std::int32_t erodeValue = 1;
    float intensityThresholdPercent = 0.001f;
    std::int32_t xMaxDist = 4;
    std::int32_t yMaxDist = 2;
    std::int32_t yMinSize = 1;
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    float maxPeakWidth = 1.0f;
    float maxElutionDuration = 200.0f;
};

/// The first detector's parameter set.
class MSDetectionParameters : public DetectionParameters
{
public:
    /// The unnamed schema of the values, every item optional: "MassInDa", "TimeMin",
    /// "Contrast".
    class ParameterList : public NParameterList::Def
    {
    public:
        ParameterList();
        [[nodiscard]] static const ParameterList& Instance();
    };

    /// Defined and stamped.
    [[nodiscard]] static std::unique_ptr<MSDetectionParameters> Create(
        const MSDetectionValues& values);

    /// The attributes, then the values from the defaults for a mass step of 0; defined only when
    /// the values read.
    bool ReadXML(NInputXML& reader) override;
    bool WriteXML(NOutputXML& writer) const override;
    [[nodiscard]] int GetVersion() const override { return 1; }
    [[nodiscard]] std::unique_ptr<DetectionParameters> Clone() const override;
    /// Any other class of set differs.
    [[nodiscard]] bool IsSameAs(const DetectionParameters& other) const override;
    void AppendText(NString& text) const override;

    MSDetectionValues values;
};

/// The second detector's parameter set.
class MSDetectionParameters2 : public DetectionParameters
{
public:
    /// The unnamed schema of the values, every item optional; "Max Elution Duration" is a real,
    /// and its integer form reads as well.
    class ParameterList : public NParameterList::Def
    {
    public:
        ParameterList();
        [[nodiscard]] static const ParameterList& Instance();
    };

    [[nodiscard]] static std::unique_ptr<MSDetectionParameters2> Create(
        const MSDetectionValues2& values);

    bool ReadXML(NInputXML& reader) override;
    bool WriteXML(NOutputXML& writer) const override;
    [[nodiscard]] int GetVersion() const override { return 1; }
    [[nodiscard]] std::unique_ptr<DetectionParameters> Clone() const override;
    /// The eight stored values; auxReal, never stored, is not compared.
    [[nodiscard]] bool IsSameAs(const DetectionParameters& other) const override;
    /// The first six values; the durations are left out.
    void AppendText(NString& text) const override;

    MSDetectionValues2 values;
};

/// The second detector's defaults.
void InitDetection2Record(MSDetectionValues2& values);

// The values alone in an element named tag (the preferences use "Detection"), as
// WriteValuesElement writes them. Reading copies the element into the values and answers true;
// otherwise the values stay and it answers false.
bool WriteDetectionRecord(const MSDetectionValues& values, NOutputXML& writer,
                          const NTagName& tag);
bool ReadDetectionRecord(MSDetectionValues& values, NInputXML& reader, const NTagName& tag);
bool WriteDetection2Record(const MSDetectionValues2& values, NOutputXML& writer,
                           const NTagName& tag);
bool ReadDetection2Record(MSDetectionValues2& values, NInputXML& reader, const NTagName& tag);
