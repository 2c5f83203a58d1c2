/*
 * Stamps an MS-Run's record from one process-wide user name and draws new peak and annotation
 * identifiers from its two counters, which refuse to go past the largest 32-bit value.
 */
#include "msrun/GelInfo.h"

#include "base/NException.h"

#include <limits>

namespace
{
NString& StampUserName()
{
    // Created on first use, so it is ready even when another file's static initialiser asks for
    // it.
    static NString name;
    return name;
}

/// No identifier is left to give.
class IdentifiersExhaustedException : public NException
{
public:
    explicit IdentifiersExhaustedException(const char* what) : m_what(what) {}

    void GetTitle(NString& out) const override { out = "MS-Run"; }
    void GetMessage(NString& out) const override
    {
        out.AssignConcat(NStr("No new "), NStr(m_what),
                         NStr(" identifier can be given: the counter is at its largest value."));
    }

private:
    const char* m_what;
};

std::int32_t Next(std::int32_t& counter, const char* what)
{
    // Wrapping round would give identifiers that are already in use.
    if (counter == std::numeric_limits<std::int32_t>::max())
        throw IdentifiersExhaustedException(what);
    // A counter at 0 gives 1 first; afterwards the counter holds the identifier just given.
    return ++counter;
}
} // namespace

GelInfo::GelInfo() : creator(kUnknownCreator) {}

GelInfo::~GelInfo() = default;

void GelInfo::Stamp(std::int32_t version)
{
    creator = StampUserName();
    dataVersion = version;
    date.SetNow();
}

std::int32_t GelInfo::NextPeakIdentifier()
{
    return Next(peakIdCounter, "peak");
}

std::int32_t GelInfo::NextAnnotationIdentifier()
{
    return Next(annotationIdCounter, "annotation");
}

void SetStampUserName(const NBaseString& name)
{
    StampUserName() = name;
}

const NString& GetStampUserName()
{
    return StampUserName();
}
