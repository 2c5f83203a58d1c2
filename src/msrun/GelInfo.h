#pragma once

#include "base/NString.h"
#include "base/NTime.h"

#include <cstdint>

/// The descriptive record of an MS-Run: who stamped it last and when, the data version of its
/// stored parts, and the counters from which new peak and annotation identifiers are drawn.
class GelInfo
{
public:
    /// The creator of a record that nobody has stamped yet.
    static constexpr char kUnknownCreator[] = "Unknown User";

    /// kUnknownCreator, now, data version -1, both counters 0.
    GelInfo();
    GelInfo(const GelInfo& other) = default;
    GelInfo& operator=(const GelInfo& other) = default;
    virtual ~GelInfo();

    /// creator = the logged-on user's name (SetStampUserName), dataVersion = version, date = now.
    void Stamp(std::int32_t version);
    /// The counter plus one, which becomes the counter; throws NException when the counter
    /// already holds the largest identifier.
    std::int32_t NextPeakIdentifier();
    std::int32_t NextAnnotationIdentifier();

    NString creator;
    NTime date;
    std::int32_t dataVersion = -1;
    /// The last peak identifier given.
    std::int32_t peakIdCounter = 0;
    /// The last annotation identifier given.
    std::int32_t annotationIdCounter = 0;
};

/// The logged-on user's name that GelInfo::Stamp writes; the application object sets it when it
/// starts. Empty until then.
void SetStampUserName(const NBaseString& name);
[[nodiscard]] const NString& GetStampUserName();
