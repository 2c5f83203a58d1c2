// The result document's writer: a streaming UTF-8 XML writer into a new hidden file beside the
// result, ".<name>~<process id>-<six letters or digits>", renamed over the result at
// CloseExperiment and removed when the writer goes without it. Elements nest in the order of the
// calls:
//
//   <MarventML header>
//     <Experiment id version path name comment timeStamp>
//       <FeatureTypes> <FeatureType id version number description/>* </FeatureTypes>
//       <SpotMapGroup id name chemType>
//         <SpotMap id name comment long1 long2 long3 long4 short meanIncludedVolume dye>
//           <GelImage id path relativePath height width contrast brightness maxDynamics
//                     minDynamics/>
//           <Spots> <Spot id volume peakHeight normVolume slope/>* </Spots>
//         </SpotMap>*
//         <SpotSets>
//           <SpotSet id (the 23 fields of SpotSet40 by name)>
//             <Contour id x y code/>
//             <SpotRatios> <SpotRatio id ratio quality type primarySpot secondarySpot/>*
//             </SpotRatios>
//             <SpotRefs> <SpotRef spot/>* </SpotRefs>
//           </SpotSet>*
//         </SpotSets>
//       </SpotMapGroup>
//       <Features>
//         <Feature id type text> <Value id name value extra referenceKind reference/>*
//         </Feature>*
//       </Features>
//     </Experiment>
//   </MarventML>
//
// Identifiers count from 1 in each document. A call out of this order answers ok 0.

#include "pairvect/xmlwriter/XmlResultWriter.h"

#include "pairvect/mcom/Mcom.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>

namespace {

// Counts the living writers through their constructor and destructor; the server object below is
// given the same counter.
ModuleCounts s_counts;

// The place in the document where the next element would go. A call names the places it may start
// from and the one it leads to, so these values together form the grammar of the file.
enum class At
{
    Start,
    Opened,
    Experiment,
    FeatureTypes,
    // Stands for two places: before the group element is written, and inside it between spot maps.
    // m_groupOpen tells them apart.
    Group,
    SpotMap,
    Spots,
    SpotSet,
    Ratios,
    Refs,
    // Between two spot sets, with the list element open; SpotSet, Ratios and Refs lie inside one
    // set.
    SpotSets,
    SetsClosed,
    GroupClosed,
    Feature,
    FeaturesClosed,
    Closed
};

// Makes text fit for an attribute value in double quotes. Line breaks and tabs are written as
// character references because an XML reader turns plain ones in attributes into spaces.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text)
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "&#10;"; break;
        case '\t': out += "&#9;"; break;
        case '\r': out += "&#13;"; break;
        default:
            // Bytes from 0x80 up are parts of UTF-8 sequences and pass unchanged.
            if (static_cast<unsigned char>(c) >= 0x20 || c < 0)
                out += c; // other control characters have no place in XML 1.0
        }
    return out;
}

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kMarkLength = 6;
// Longest case: a dot, 99 bytes of name, "~", 10 digits, "-" and 6 marks, 118 bytes together.
constexpr std::size_t kMaxNameKept = 99; // room for the marks within the longest name

/// The writer's process id in a temporary's name; 0 when name is no temporary of prefix.
pid_t ParseWriter(const std::string& prefix, const char* name)
{
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
        return 0;
    const char* digits = name + prefix.size();
    std::size_t count = 0;
    while (digits[count] >= '0' && digits[count] <= '9')
        ++count;
    // At most 10 digits keep atoll from overflowing. A leading 0 is refused, so process id 0,
    // which kill would take as the caller's own group, can't come out as a writer.
    if (count == 0 || count > 10 || digits[0] == '0' || digits[count] != '-')
        return 0;
    const char* mark = digits + count + 1;
    if (std::strlen(mark) != kMarkLength || std::strspn(mark, kLetters) != kMarkLength)
        return 0;
    const long long pid = std::atoll(std::string(digits, count).c_str());
    // Ten digits can still exceed the range of pid_t, as 9999999999 does.
    return pid <= 0x7fffffff ? pid_t(pid) : 0;
}

/// Deletes the temporaries of prefix in folder whose writer has ended (killed writers leave
/// them) and which no one holds locked; nothing else is touched.
void RemoveStale(const std::string& folder, const std::string& prefix)
{
    DIR* entries = opendir(folder.empty() ? "." : folder.c_str());
    if (!entries)
        return;
    while (const dirent* entry = readdir(entries))
    {
        const pid_t writer = ParseWriter(prefix, entry->d_name);
        // Signal 0 sends nothing and just tests whether the process exists. Only ESRCH means it is
        // gone; a refusal for lack of rights means it is still running. The own id is passed over
        // because this process may have other writers at work.
        if (writer == 0 || writer == getpid() || kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        const std::string path = folder + entry->d_name;
        // A link is refused, and O_NONBLOCK keeps the open from hanging on a pipe that happens to
        // bear such a name.
        const int fd =
            open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held{};
        struct stat named{};
        // Still the file that was locked: not renamed away and replaced meanwhile.
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0
            && lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev
            && named.st_ino == held.st_ino)
            unlink(path.c_str());
        // Closing also gives up the lock.
        close(fd);
    }
    closedir(entries);
}

/// A new empty file beside path, made where nothing was (never through a link) and locked while
/// it is open; null, temporary emptied, when none can be made.
std::FILE* CreateTemporary(const std::string& path, std::string& temporary)
{
    const std::size_t slash = path.rfind('/');
    // Keeps its trailing slash, so names can simply be appended: "/d/out/r.xml" gives "/d/out/"
    // and the prefix ".r.xml~". The temporary must be in the result's folder, as rename doesn't
    // work across file systems.
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = path.substr(folder.size());
    if (name.size() > kMaxNameKept)
        name.resize(kMaxNameKept);
    const std::string prefix = "." + name + "~";
    // Clears what ended processes left for this same result before adding a new file.
    RemoveStale(folder, prefix);
    const std::string start = folder + prefix + std::to_string(getpid()) + "-";
    std::random_device seed;
    std::minstd_rand random(seed());
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporary = start;
        for (std::size_t i = 0; i < kMarkLength; ++i)
            temporary += kLetters[random() % (sizeof kLetters - 1)];
        // O_EXCL makes the call fail when the name exists. That case draws a new mark, up to 100
        // times; another error, such as a missing folder, would come again and ends the loop.
        const int fd = open(temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            break;
        }
        // Until this lock the process id in the name keeps other writers away.
        flock(fd, LOCK_EX);
        // From here the stream owns the descriptor, and fclose closes both and drops the lock.
        if (std::FILE* file = fdopen(fd, "wb"))
            return file;
        // Without a stream the file just made would be left behind empty.
        close(fd);
        unlink(temporary.c_str());
        break;
    }
    temporary.clear();
    return nullptr;
}

/// Attributes of one element, in order.
class Attributes
{
public:
    // Escapes the value but writes the name as it is, so names must be valid XML names. Returning
    // the object itself lets calls be chained.
    Attributes& Add(const char* name, const std::string& value)
    {
        m_text += std::string(" ") + name + "=\"" + Escaped(value) + "\"";
        return *this;
    }
    Attributes& Add(const char* name, BSTR value) { return Add(name, BstrToUtf8(value)); }
    Attributes& Add(const char* name, long value) { return Add(name, std::to_string(value)); }
    Attributes& Add(const char* name, int value) { return Add(name, std::to_string(value)); }
    Attributes& Add(const char* name, short value) { return Add(name, std::to_string(value)); }
    Attributes& Add(const char* name, float value)
    {
        char text[64];
        // Nine significant digits are enough to read back the same float; 0.1f appears as
        // 0.100000001.
        std::snprintf(text, sizeof text, "%.9g", double(value));
        return Add(name, std::string(text));
    }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// One object writes one document at a time and can start another after closing it. The public
// methods state just their places and text; Element and Close do the locking, the check of the
// order and the writing.
class CXmlResultWriter final
    : public SingleInterfaceObject<CXmlResultWriter, IXmlResultWriter, IID_IXmlResultWriter>
{
public:
    CXmlResultWriter() { ++s_counts.objects; }
    ~CXmlResultWriter()
    {
        // Releasing the writer in the middle of a document drops the temporary file.
        Abandon();
        --s_counts.objects;
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // The three further interface ids are answered with the pointer for IXmlResultWriter, so
        // its method table has to serve callers of those interfaces as well.
        if (iid == IID_IXmlResultWriterBase || iid == IID_IXmlResultWriter2
            || iid == IID_IXmlResultWriter3)
            return SingleInterfaceObject::QueryInterface(IID_IXmlResultWriter, object);
        return SingleInterfaceObject::QueryInterface(iid, object);
    }

    HRESULT Open(BSTR path, BSTR header, LONG* ok) override
    {
        std::scoped_lock lock(m_mutex);
        if (!ok)
            return E_POINTER;
        *ok = 0;
        // Refused while a document is under way. Start is also the place after a failed
        // CloseExperiment, so a new attempt is possible then.
        if (m_at != At::Start && m_at != At::Closed)
            return S_OK;
        m_path = BstrToUtf8(path);
        if (m_path.empty())
            return S_OK;
        m_file = CreateTemporary(m_path, m_temporary);
        if (!m_file)
            return S_OK;
        // Resets what the previous document left; the first identifier handed out is 1 again.
        m_nextId = 0;
        m_groupOpen = false;
        m_failed = false;
        Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        Put("<MarventML" + Attributes().Add("header", header).Text() + ">\n");
        // Moves on even if these first writes failed; m_failed then makes the later calls answer
        // ok 0.
        m_at = At::Opened;
        *ok = 1;
        return S_OK;
    }
    HRESULT WriteExperiment(XmlExperiment* r, LONG* id, LONG* ok) override
    {
        // The lambda runs inside Element, under its lock and after its checks, so a refused call
        // uses up no identifier.
        return Element(ok, id, r, {At::Opened}, At::Experiment, [&] {
            return "<Experiment" + Ids(id).Add("version", r->version).Add("reserved", long(r->reserved))
                       .Add("path", r->path).Add("name", r->name).Add("comment", r->comment)
                       .Add("timeStamp", r->timeStamp).Text() + ">\n";
        });
    }
    HRESULT CloseExperiment(LONG* ok) override
    {
        std::scoped_lock lock(m_mutex);
        if (!ok)
            return E_POINTER;
        *ok = 0;
        // Reached only through CloseFeatureList, so the elements inside are closed by now.
        if (m_at != At::FeaturesClosed)
            return S_OK;
        Put("</Experiment>\n</MarventML>\n");
        // The data must be on disk before the rename, or a crash could leave an incomplete file
        // under the result's name. Errors held back by buffering also show up here.
        const bool written = !m_failed && std::fflush(m_file) == 0 && fsync(fileno(m_file)) == 0;
        // Runs even after a failed write, so the stream is released on either path.
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        // The rename replaces an existing result in one step, so readers see the old document or
        // the whole new one. On failure the temporary goes and the old result stays.
        if (!written || !closed || std::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        {
            std::remove(m_temporary.c_str());
            m_at = At::Start;
            return S_OK;
        }
        m_at = At::Closed;
        *ok = 1;
        return S_OK;
    }
    HRESULT AddFeatureType(XmlFeatureType* r, LONG* id, LONG* ok) override
    {
        return Element(ok, id, r, {At::Experiment, At::FeatureTypes}, At::FeatureTypes, [&] {
            // The first feature type also opens the list. m_at still holds the old place here,
            // because Element moves on after the text is made.
            return std::string(m_at == At::Experiment ? "<FeatureTypes>\n" : "") + "<FeatureType"
                   + Ids(id).Add("version", r->version).Add("number", long(r->number))
                         .Add("description", r->description).Text()
                   + "/>\n";
        });
    }
    HRESULT EndFeatureTypes(LONG* ok) override
    {
        // Needs at least one AddFeatureType before it, since Experiment isn't among the accepted
        // places.
        return Close(ok, {At::FeatureTypes}, At::Group, "</FeatureTypes>\n");
    }
    HRESULT WriteSpotMapGroup(XmlSpotMapGroup* r, LONG* id, LONG* ok) override
    {
        // After the feature types; the group element stays open until CloseSpotMapGroup.
        return Element(ok, id, r, {At::Group}, At::Group, [&] {
            // Set here and not before the call, so that a refused call leaves it false. It stays
            // true until the next Open, which limits a document to one group.
            m_groupOpen = true;
            return "<SpotMapGroup" + Ids(id).Add("name", r->name).Add("chemType", long(r->chemType))
                       .Text() + ">\n";
        }, [this] { return !m_groupOpen; });
    }
    HRESULT CloseSpotMapGroup(LONG* ok) override
    {
        // Requires CloseSpotSetList first and opens the feature list in the same step.
        return Close(ok, {At::SetsClosed}, At::GroupClosed, "</SpotMapGroup>\n<Features>\n");
    }
    HRESULT WriteSpotMap(XmlSpotMap* r, LONG* id, LONG* ok) override
    {
        // The next call must be WriteGelImage, the one method that accepts the place SpotMap.
        return Element(ok, id, r, {At::Group}, At::SpotMap, [&] {
            return "<SpotMap" + Ids(id).Add("name", r->name).Add("comment", r->comment)
                       .Add("long1", long(r->longValues[0])).Add("long2", long(r->longValues[1]))
                       .Add("long3", long(r->longValues[2])).Add("long4", long(r->longValues[3]))
                       .Add("short", r->shortValue).Add("meanIncludedVolume", r->meanIncludedVolume)
                       .Add("dye", long(r->dye)).Text() + ">\n";
        }, [this] { return m_groupOpen; });
    }
    HRESULT WriteGelImage(XmlGelImage* r, LONG* id, LONG* ok) override
    {
        // Opens the spot list along with the image, so a spot map has exactly one image and spots
        // can follow at once.
        return Element(ok, id, r, {At::SpotMap}, At::Spots, [&] {
            return "<GelImage" + Ids(id).Add("path", r->path).Add("relativePath", r->relativePath)
                       .Add("height", long(r->height)).Add("width", long(r->width))
                       .Add("contrast", r->contrast).Add("brightness", r->brightness)
                       .Add("maxDynamics", long(r->maxDynamics))
                       .Add("minDynamics", long(r->minDynamics)).Text() + "/>\n<Spots>\n";
        });
    }
    HRESULT WriteSpot(Spot* r, LONG* id, LONG* ok) override
    {
        return Element(ok, id, r, {At::Spots}, At::Spots, [&] {
            return "<Spot" + Ids(id).Add("volume", long(r->nVolume))
                       .Add("peakHeight", long(r->nPeakHeight)).Add("normVolume", r->fNormVolume)
                       .Add("slope", r->fSlope).Text() + "/>\n";
        });
    }
    HRESULT EndSpots(LONG* ok) override
    {
        // Back at Group, another spot map or the first spot set may follow.
        return Close(ok, {At::Spots}, At::Group, "</Spots>\n</SpotMap>\n");
    }
    HRESULT WriteSpotSet(SpotSet40* r, LONG* id, LONG* ok) override
    {
        // After the first spot set the place is no longer Group, so spot maps can't be added any
        // more.
        return Element(ok, id, r, {At::Group, At::SpotSets}, At::SpotSet, [&] {
            return std::string(m_at == At::Group ? "<SpotSets>\n" : "") + "<SpotSet"
                   + Ids(id).Add("spotNo", long(r->nSpotNo)).Add("area", long(r->nArea))
                         .Add("x", long(r->nXpos)).Add("y", long(r->nYpos))
                         .Add("autoAssign", long(r->autoAssign))
                         .Add("confirmStat", long(r->confirmStat))
                         .Add("excluded", long(r->bIsExcluded))
                         .Add("confirmed", long(r->bIsConfirmed))
                         .Add("templPicked", long(r->bTemplPicked))
                         .Add("templComment", r->sTemplComment).Add("templId", r->sTemplID)
                         .Add("templMW", long(r->nTemplMW)).Add("templPI", r->fTemplPI)
                         .Add("mwStatus", long(r->MWstatus)).Add("piStatus", long(r->PIstatus))
                         .Add("templAC", r->sTemplAC).Add("templName", r->sTemplName)
                         .Add("radius", r->fRadius).Add("proteinFunction", long(r->proteinFunction))
                         .Add("matchComment", r->sMatchComment)
                         .Add("matchStatus", long(r->matchStatus))
                         .Add("matchConf", long(r->matchConf)).Add("similarity", r->fSimilarity)
                         .Text()
                   + ">\n";
        }, [this] { return m_groupOpen; });
    }
    HRESULT WriteContour(Contour* r, LONG* id, LONG* ok) override
    {
        // A spot set needs exactly one contour: no other call leads on from SpotSet. The ratio
        // list is opened with it.
        return Element(ok, id, r, {At::SpotSet}, At::Ratios, [&] {
            return "<Contour" + Ids(id).Add("x", long(r->nXpos)).Add("y", long(r->nYpos))
                       .Add("code", r->sContour).Text() + "/>\n<SpotRatios>\n";
        });
    }
    HRESULT WriteSpotRatio(XmlSpotRatio* r, LONG* id, LONG* ok) override
    {
        return Element(ok, id, r, {At::Ratios}, At::Ratios, [&] {
            return "<SpotRatio" + Ids(id).Add("ratio", r->ratio).Add("quality", r->quality)
                       .Add("type", long(r->type)).Add("primarySpot", long(r->primarySpot))
                       .Add("secondarySpot", long(r->secondarySpot)).Text() + "/>\n";
        });
    }
    HRESULT EndSpotRatios(LONG* ok) override
    {
        // Works without ratios too; the list is then written empty.
        return Close(ok, {At::Ratios}, At::Refs, "</SpotRatios>\n<SpotRefs>\n");
    }
    HRESULT WriteSpotRef(LONG spot, LONG* ok) override
    {
        // References get no identifier of their own. The address of the parameter stands in for a
        // record, as Element refuses a null one.
        return Element(ok, nullptr, &spot, {At::Refs}, At::Refs, [&] {
            return "<SpotRef" + Attributes().Add("spot", long(spot)).Text() + "/>\n";
        });
    }
    HRESULT EndSpotRefs(LONG* ok) override
    {
        return Close(ok, {At::Refs}, At::SpotSets, "</SpotRefs>\n</SpotSet>\n");
    }
    HRESULT CloseSpotSetList(LONG* ok) override
    {
        // A group without spot sets still gets its (empty) list.
        return Close(ok, {At::Group, At::SpotSets}, At::SetsClosed, "</SpotSets>\n", true,
                     "<SpotSets>\n</SpotSets>\n");
    }
    HRESULT BeginFeature(XmlFeature* r, LONG* id, LONG* ok) override
    {
        return Element(ok, id, r, {At::GroupClosed}, At::Feature, [&] {
            return "<Feature" + Ids(id).Add("type", long(r->type)).Add("reserved", long(r->reserved))
                       .Add("text", r->text).Text() + ">\n";
        });
    }
    HRESULT CloseFeatureList(LONG* ok) override
    {
        // Not accepted inside an open feature, so EndFeature must come first. Without features it
        // can directly follow CloseSpotMapGroup.
        return Close(ok, {At::GroupClosed}, At::FeaturesClosed, "</Features>\n");
    }
    HRESULT AddFeatureValue(XmlFeatureValue* r, LONG* id, LONG* ok) override
    {
        // Stays at Feature, so a feature takes as many values as wanted, or none.
        return Element(ok, id, r, {At::Feature}, At::Feature, [&] {
            return "<Value" + Ids(id).Add("name", r->name).Add("value", r->value)
                       .Add("extra", r->extra).Add("referenceKind", long(r->referenceKind))
                       .Add("reference", long(r->reference)).Text() + "/>\n";
        });
    }
    HRESULT EndFeature(LONG* ok) override
    {
        return Close(ok, {At::Feature}, At::GroupClosed, "</Feature>\n");
    }

private:
    Attributes Ids(LONG* id)
    {
        *id = ++m_nextId;
        // The counter runs across the element kinds, so a number is unique in the document and
        // callers can use it for references such as primarySpot. Add returns a reference to the
        // temporary; the move takes over its text instead of copying it.
        return std::move(Attributes().Add("id", long(*id)));
    }
    void Put(const std::string& text)
    {
        // A short write marks the document as failed for good. Later elements are refused and
        // CloseExperiment discards the file, so a gap in the middle can't reach the result.
        if (m_file && std::fwrite(text.data(), 1, text.size(), m_file) != text.size())
            m_failed = true;
    }
    /// Writes text() when the writer stands at one of from (and when allowed()), then moves to.
    template <typename Record, typename MakeText, typename Allowed = bool (*)()>
    HRESULT Element(LONG* ok, LONG* id, Record* record, std::initializer_list<At> from, At to,
                    MakeText text, Allowed allowed = [] { return true; })
    {
        std::scoped_lock lock(m_mutex);
        if (!ok || !record)
            return E_POINTER;
        *ok = 0;
        LONG unused = 0;
        if (!id)
            id = &unused;
        *id = 0;
        bool placed = false;
        for (At at : from)
            placed = placed || at == m_at;
        // A call at the wrong place changes neither file nor place and answers S_OK with ok 0, so
        // callers must look at ok and not just at the HRESULT.
        if (!placed || !allowed() || m_failed)
            return S_OK;
        // The text is made only now, since making it draws the next identifier and may set
        // m_groupOpen, and before the move, since it may depend on the present place.
        Put(text());
        m_at = to;
        *ok = m_failed ? 0 : 1;
        return S_OK;
    }
    /// Writes text (or textInGroup when the writer stands at the group) and moves to.
    HRESULT Close(LONG* ok, std::initializer_list<At> from, At to, const char* text,
                  bool needsGroup = false, const char* textInGroup = nullptr)
    {
        std::scoped_lock lock(m_mutex);
        if (!ok)
            return E_POINTER;
        *ok = 0;
        bool placed = false;
        for (At at : from)
            placed = placed || at == m_at;
        if (!placed || (needsGroup && !m_groupOpen) || m_failed)
            return S_OK;
        // Decided by the place before the move: at Group no list has been opened, so the
        // alternative text has to open and close it.
        Put(textInGroup && m_at == At::Group ? textInGroup : text);
        m_at = to;
        *ok = m_failed ? 0 : 1;
        return S_OK;
    }
    /// A document left without its close: the temporary file goes, the result stays as it was.
    void Abandon()
    {
        // Nothing to do before Open or after CloseExperiment, which has already dealt with the
        // file.
        if (!m_file)
            return;
        std::fclose(m_file);
        m_file = nullptr;
        std::remove(m_temporary.c_str());
    }

    // Held for the whole of a call, so elements written from several threads don't mix. The order
    // of the calls remains the callers' concern.
    std::mutex m_mutex;
    At m_at = At::Start;
    bool m_groupOpen = false;
    // Set by a failed write and cleared by Open alone.
    bool m_failed = false;
    std::string m_path;
    std::string m_temporary;
    // Non-null exactly while a document is open; Abandon relies on this.
    std::FILE* m_file = nullptr;
    LONG m_nextId = 0;
};

HRESULT CreateWriter(REFIID iid, void** object)
{
    return CreateAndQuery<CXmlResultWriter>(iid, object);
}

// "Both" lets the object be used directly from either kind of COM apartment, which is why it locks
// its own state.
const ServerRegistration kRegistration{CLSID_XmlResultWriter,
                                       "Result document writer",
                                       "XmlResultWriter.Writer.1",
                                       "XmlResultWriter.Writer",
                                       "Both",
                                       nullptr,
                                       false};

// Must stay below kRegistration and s_counts: objects in one file are initialised in the order of
// their definition.
InprocServer s_server(kRegistration, CreateWriter, s_counts);

} // namespace

MCOM_INPROC_SERVER_EXPORTS(s_server)
