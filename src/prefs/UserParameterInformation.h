#pragma once

#include "base/NString.h"
#include "base/NTime.h"

#include <memory>

class NInputXML;
class NOutputXML;
class NParameterList;
class NTagName;

/// A parameter set's common part: whether it holds values given by the window, the preferences
/// or a file (defined), who stamped it, when, and the format version of its content (-1 until
/// stamped). Concrete sets append their values.
class UserParameterInformation
{
public:
    /// Undefined, no user, the current time, version -1.
    UserParameterInformation() = default;
    UserParameterInformation(const UserParameterInformation&) = default;
    UserParameterInformation& operator=(const UserParameterInformation&) = default;
    virtual ~UserParameterInformation() = default;

    /// The attributes "User", "Date" and "Version" of the cursor's element; true only when all
    /// three are present. A date that does not parse leaves the date. Never changes defined.
    virtual bool ReadXML(NInputXML& reader);
    /// The three attributes on the cursor's element; true.
    virtual bool WriteXML(NOutputXML& writer) const;
    /// The format version of the concrete set.
    [[nodiscard]] virtual int GetVersion() const = 0;

    /// version := GetVersion, user := the stamp user name, date := now.
    void Stamp();
    [[nodiscard]] bool IsDefined() const { return m_defined; }
    void SetDefined(bool defined) { m_defined = defined; }
    [[nodiscard]] const NString& GetUser() const { return m_user; }
    [[nodiscard]] const NTime& GetDate() const { return m_date; }
    [[nodiscard]] int GetStoredVersion() const { return m_version; }
    /// Appends "Name:", "Date:" (without seconds) and "Version:" lines, after a line break when
    /// text is not empty.
    void AppendInfoText(NString& text) const;

    /// The login name that stamps take: the application sets the one it read at start-up.
    static void SetStampUserName(const NBaseString& name);
    [[nodiscard]] static const NString& GetStampUserName();

private:
    bool m_defined = false;
    NString m_user;
    NTime m_date;
    int m_version = -1;
};

/// The base of the two peak detectors' sets.
class DetectionParameters : public UserParameterInformation
{
public:
    /// A set of the same class with the same values and defined flag, stamped anew.
    [[nodiscard]] virtual std::unique_ptr<DetectionParameters> Clone() const = 0;
    /// Both defined and the stored values equal: reals within 1e-8 or alike to the six
    /// significant digits they are written with; what is not stored is not compared.
    [[nodiscard]] virtual bool IsSameAs(const DetectionParameters& other) const = 0;
    /// Replaces text by the values on one line, "key=value" pairs separated by " ;": the
    /// "Detection" description of the MS-Runs the set is stored with.
    virtual void AppendText(NString& text) const = 0;
};

/// The program-wide detector choice: 0 the first detector, 1 the second. 1 at every start; never
/// stored. User-interface thread only.
[[nodiscard]] int GetCurrentDetector();
void SetCurrentDetector(int detector);

// A set's values alone, as the preferences keep them: a list of the set's unnamed schema inside an
// element named tag, with no user, date or version.
/// False, writing nothing, when the list's values lie outside its schema and would not read back.
bool WriteValuesElement(const NParameterList& list, NOutputXML& writer, const NTagName& tag);
/// False when the element is missing or its values do not read.
bool ReadValuesElement(NParameterList& list, NInputXML& reader, const NTagName& tag);

/// Two stored reals alike: within 1e-8, or written as the same text with six significant digits.
[[nodiscard]] bool SameStoredReal(float a, float b);
