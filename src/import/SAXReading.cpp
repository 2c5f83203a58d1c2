#include "import/SAXReading.h"

#include "base/NFilePath.h"
#include "base/XMLLibrary.h"
#include "import/ElementNode.h"
#include "import/Error.h"
#include "import/MzDataScanElt.h"
#include "import/ParseWarning.h"
#include "import/Parser_MzData.h"
#include "import/Parser_MzXML.h"
#include "import/ScanElt.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <array>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace xercesc;

namespace
{
/// Far above what a data file needs, far below what exhausts memory.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

class ReadLimits : public SecurityManager
{
public:
    ReadLimits() { setEntityExpansionLimit(kEntityExpansionLimit); }
};

/// A parser that ends the read at the first entity declaration: data files declare none, and a
/// few declared entities referenced many times expand to gigabytes.
class EntityRefusingSAXParser : public SAXParser
{
public:
    void entityDecl(const DTDEntityDecl&, const bool, const bool) override
    {
        throw Error("SAXCallback::entityDecl", "Entity declarations are not accepted");
    }
};

/// UTF-16 to UTF-8, into out (reused; it keeps its capacity).
void Transcode(const XMLCh* text, XMLSize_t length, std::string& out)
{
    // ASCII, the whole of a peak list, is copied as it is; the rest is encoded from the first
    // character that is not.
    out.resize(length);
    XMLSize_t ascii = 0;
#if defined(__SSE2__)
    // Eight characters at a time while none has a bit above the seventh.
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    for (; ascii + 8 <= length; ascii += 8)
    {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + ascii));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(c, high), _mm_setzero_si128())) !=
            0xFFFF)
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out.data() + ascii), _mm_packus_epi16(c, c));
    }
#endif
    for (; ascii < length && text[ascii] < 0x80; ++ascii)
        out[ascii] = char(text[ascii]);
    out.resize(ascii);
    for (XMLSize_t i = ascii; i < length; ++i)
    {
        std::uint32_t c = text[i];
        if (c < 0x80)
        {
            out.push_back(char(c));
            continue;
        }
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x800)
        {
            out.push_back(char(0xC0 | c >> 6));
        }
        else if (c < 0x10000)
        {
            out.push_back(char(0xE0 | c >> 12));
            out.push_back(char(0x80 | (c >> 6 & 0x3F)));
        }
        else
        {
            out.push_back(char(0xF0 | c >> 18));
            out.push_back(char(0x80 | (c >> 12 & 0x3F)));
            out.push_back(char(0x80 | (c >> 6 & 0x3F)));
        }
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

std::string Transcode(const XMLCh* text)
{
    std::string out;
    if (text != nullptr)
        Transcode(text, XMLString::stringLen(text), out);
    return out;
}

/// Scans filled ahead of the one handed over.
constexpr std::size_t kScanSlots = 8;
/// Threads decoding scans at once.
constexpr int kDecoders = 2;

template <class Scan> std::vector<ElementNode*> ScansOf(std::array<Scan, kScanSlots>& scans)
{
    std::vector<ElementNode*> nodes;
    for (Scan& scan : scans)
        nodes.push_back(&scan);
    return nodes;
}

/// The SAX handler shared by both formats: walks the format's element templates, stores what
/// they declare and hands the header and each scan over.
class SAXCallback : public HandlerBase
{
public:
    enum Kind
    {
        kElementStart = 1,
        kElementEnd = 2,
        kAttributeName = 3,
        kAttributeValue = 4,
        kText = 5
    };

    /// scans (not owned, at least one, all alike) take the scans in turn; with more than one,
    /// worker threads decode the filled scans while the parser fills the next, and hand them
    /// over in document order. warning (not owned) receives the first decoding warning.
    SAXCallback(std::unique_ptr<ElementNode> header, std::vector<ElementNode*> scans,
                ParseWarning& warning)
        : m_header(std::move(header)), m_scans(std::move(scans)), m_scanRoot(m_scans.front()),
          m_slots(m_scans.size()), m_warning(warning)
    {
    }
    SAXCallback(const SAXCallback&) = delete;
    SAXCallback& operator=(const SAXCallback&) = delete;
    ~SAXCallback() override { StopWorker(); }

    /// Waits until every scan filled has been handed over; throws the first scan's failure.
    void Settle()
    {
        if (m_workers.empty())
            return;
        std::unique_lock lock(m_mutex);
        m_freed.wait(lock, [&] { return m_failure != nullptr || m_stored == m_submitted; });
        if (m_failure != nullptr)
            std::rethrow_exception(m_failure);
    }

    /// Ends the workers once they have finished the scans they work on; the rest are dropped.
    void StopWorker()
    {
        if (m_workers.empty())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_work.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
        m_workers.clear();
    }

    void startElement(const XMLCh* const name, AttributeList& attributes) override
    {
        if (++m_depth > XMLLibrary::kMaxDepth)
            throw Error::Make("SAXCallback::startElement",
                              "Elements nest deeper than %d levels", XMLLibrary::kMaxDepth);
        Transcode(name, XMLString::stringLen(name), m_chars);
        writeChars(kElementStart, m_chars);
        const XMLSize_t count = attributes.getLength();
        for (XMLSize_t i = 0; i < count; ++i)
        {
            const XMLCh* attributeName = attributes.getName(i);
            Transcode(attributeName, XMLString::stringLen(attributeName), m_chars);
            writeChars(kAttributeName, m_chars);
            const XMLCh* value = attributes.getValue(i);
            Transcode(value, XMLString::stringLen(value), m_chars);
            writeChars(kAttributeValue, m_chars);
        }
    }

    void endElement(const XMLCh* const name) override
    {
        --m_depth;
        Transcode(name, XMLString::stringLen(name), m_chars);
        writeChars(kElementEnd, m_chars);
    }

    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        Transcode(chars, length, m_chars);
        writeChars(kText, m_chars);
    }

    void endDocument() override
    {
        // Every scan reaches the reader before the run ends.
        Settle();
        EndOfRun();
    }

    void warning(const SAXParseException& exception) override
    {
        Raise("SAXCallback::warning", "\nWarning at file %s, line %d, char %d\nMessage : %s\n",
              exception);
    }
    void error(const SAXParseException& exception) override
    {
        Raise("SAXCallback::error", "\nError at file %s, line %d, char %d\nMessage : %s\n",
              exception);
    }
    void fatalError(const SAXParseException& exception) override
    {
        Raise("SAXCallback::fatalError",
              "\nFatal Error at file %s, line %d, char %d\nMessage : %s\n", exception);
    }

    /// No entity a document names is ever read: each resolves to an empty text.
    InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override
    {
        static const XMLByte kNothing[1] = {0};
        return new MemBufInputSource(kNothing, 0, "", false);
    }

    /// Every event, in document order.
    virtual void writeChars(int kind, const std::string& text);

protected:
    virtual void HandOverHeader(ElementNode& header) = 0;
    /// Decodes scan, one of the scans given at construction, reporting to warning. Scans are
    /// decoded on several threads at once.
    virtual void DecodeScan(ElementNode& scan, ParseWarning& warning) = 0;
    /// Gives the decoded scan to the reader; one scan at a time, in document order.
    virtual void StoreScan(ElementNode& scan) = 0;
    virtual void EndOfRun() = 0;
    virtual const char* GetHeaderFunction() const = 0;
    virtual const char* GetScanFunction() const = 0;
    virtual const char* GetScanMessage() const = 0;
    virtual const char* GetWalkFunction() const = 0;
    /// Whether the accepting flag is set when the header is handed over.
    virtual bool AcceptsAfterHeader() const = 0;

private:
    [[noreturn]] static void Raise(const char* function, const char* format,
                                   const SAXParseException& exception)
    {
        const std::string file = Transcode(exception.getSystemId());
        const std::string message = Transcode(exception.getMessage());
        throw Error::Make(function, format, file.c_str(), int(exception.getLineNumber()),
                          int(exception.getColumnNumber()), message.c_str());
    }

    /// What a worker made of the scan of the same index.
    struct Slot
    {
        ParseWarning warning;
        std::exception_ptr failure; // of its decoding
        bool decoded = false;
    };

    void StartElement(const std::string& name);
    void CompleteScan();
    /// Queues the scan just filled for the workers; false when none can start.
    [[nodiscard]] bool QueueScan();
    void Work();
    /// Hands the decoded scan n over to the reader; its failure, if any.
    std::exception_ptr Store(std::uint64_t n);

    std::unique_ptr<ElementNode> m_header;
    std::vector<ElementNode*> m_scans; // a ring: scan n in m_scans[n % size]
    ElementNode* m_scanRoot;           // the scan being filled
    std::size_t m_filling = 0;         // its index in m_scans
    std::vector<Slot> m_slots;         // beside m_scans
    ParseWarning& m_warning;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_work;  // the workers: a scan to decode or to store, or stop
    std::condition_variable m_freed; // the parser: a scan is handed over, or a failure
    std::uint64_t m_submitted = 0;   // scans filled
    std::uint64_t m_claimed = 0;     // scans taken by a worker to decode
    std::uint64_t m_stored = 0;      // scans handed over
    bool m_storing = false;          // a worker hands scan m_stored over
    std::exception_ptr m_failure;    // the first failure in document order; work stops there
    bool m_stop = false;
    bool m_serial = false; // no worker could start: scans are decoded in place
    ElementNode* m_current = nullptr;
    std::string m_lastName;
    std::string m_attributeName;
    std::string m_chars; // reused for every event
    int m_state = 0;
    bool m_accepting = true;
    int m_depth = 0;
};

void SAXCallback::writeChars(int kind, const std::string& text)
{
    switch (m_state)
    {
    case 0:
        if (kind == kElementStart && text == m_header->GetName())
        {
            m_current = m_header.get();
            m_state = 1;
        }
        return;
    case 2:
        if (kind == kElementStart && text == m_scanRoot->GetName())
        {
            m_lastName = text;
            m_current = m_scanRoot;
            m_state = 3;
        }
        return;
    case 1:
    case 3:
        break;
    default:
        throw Error(GetWalkFunction(), "Invalid argument");
    }

    switch (kind)
    {
    case kElementStart:
        m_lastName = text;
        if (text == m_scanRoot->GetName())
        {
            if (m_state == 1)
            {
                try
                {
                    HandOverHeader(*m_header);
                }
                catch (Error& error)
                {
                    error.Add(GetHeaderFunction(), "Unable to extract header data, bad format");
                    throw;
                }
                m_header.reset();
                if (AcceptsAfterHeader())
                    m_accepting = true;
            }
            else
                CompleteScan();
            m_current = m_scanRoot;
            m_state = 3;
            return;
        }
        StartElement(text);
        return;
    case kElementEnd:
        if (m_state == 3 && text == m_scanRoot->GetName())
        {
            m_accepting = true;
            CompleteScan();
            m_state = 2;
            return;
        }
        m_accepting = true;
        if (text == m_current->GetName() && m_current->GetParent() != nullptr)
            m_current = m_current->GetParent();
        return;
    case kAttributeName:
        m_attributeName = text;
        return;
    case kAttributeValue:
        if (m_accepting)
            m_current->SetAttribute(m_attributeName, text);
        return;
    case kText:
        if (m_accepting && m_lastName == m_current->GetName())
            m_current->GetData().AppendValue(text);
        return;
    default:
        return;
    }
}

void SAXCallback::StartElement(const std::string& name)
{
    if (ElementNode* child = m_current->FindChild(name))
    {
        m_current = child;
        m_accepting = true;
    }
    else
        m_accepting = false;
}

void SAXCallback::CompleteScan()
{
    if (m_scans.size() > 1 && !m_serial && QueueScan())
        return;
    try
    {
        DecodeScan(*m_scanRoot, m_warning);
        StoreScan(*m_scanRoot);
    }
    catch (Error& error)
    {
        error.Add(GetScanFunction(), GetScanMessage());
        throw;
    }
    m_scanRoot->Reset();
}

bool SAXCallback::QueueScan()
{
    if (m_workers.empty())
    {
        try
        {
            for (int i = 0; i < kDecoders; ++i)
                m_workers.emplace_back([this] { Work(); });
        }
        catch (const std::system_error&)
        {
            // Fewer workers do the same work.
            if (m_workers.empty())
            {
                m_serial = true;
                return false;
            }
        }
    }
    {
        std::lock_guard lock(m_mutex);
        ++m_submitted;
    }
    m_work.notify_one();
    m_filling = (m_filling + 1) % m_scans.size();
    {
        std::unique_lock lock(m_mutex);
        // The next scan to fill is free once it was handed over.
        m_freed.wait(lock, [&]
                     { return m_failure != nullptr || m_submitted - m_stored < m_scans.size(); });
        if (m_failure != nullptr)
            std::rethrow_exception(m_failure);
    }
    Slot& slot = m_slots[m_filling];
    slot.warning.Clear();
    slot.failure = nullptr;
    m_scanRoot = m_scans[m_filling];
    m_scanRoot->Reset();
    return true;
}

void SAXCallback::Work()
{
    std::unique_lock lock(m_mutex);
    for (;;)
    {
        const auto storable = [&] {
            return !m_storing && m_stored < m_submitted &&
                   m_slots[m_stored % m_slots.size()].decoded;
        };
        m_work.wait(lock, [&] { return m_stop || storable() || m_claimed < m_submitted; });
        if (m_stop)
            return;
        if (storable())
        {
            // Scans reach the reader one at a time, in order.
            m_storing = true;
            const std::uint64_t n = m_stored;
            lock.unlock();
            const std::exception_ptr failure = Store(n);
            lock.lock();
            m_storing = false;
            m_slots[n % m_slots.size()].decoded = false;
            if (failure != nullptr)
            {
                m_failure = failure;
                // No later scan may reach the reader.
                m_stop = true;
            }
            else
                ++m_stored;
            m_freed.notify_one();
            m_work.notify_all();
            continue;
        }
        const std::uint64_t n = m_claimed++;
        Slot& slot = m_slots[n % m_slots.size()];
        lock.unlock();
        try
        {
            DecodeScan(*m_scans[n % m_scans.size()], slot.warning);
        }
        catch (...)
        {
            slot.failure = std::current_exception();
        }
        lock.lock();
        slot.decoded = true;
        if (n == m_stored)
            m_work.notify_all();
    }
}

std::exception_ptr SAXCallback::Store(std::uint64_t n)
{
    Slot& slot = m_slots[n % m_slots.size()];
    try
    {
        // The scan's warning comes before anything its hand-over reports, as in place.
        if (!slot.warning.IsEmpty())
            m_warning.Report("%s", slot.warning.GetText().c_str());
        if (slot.failure != nullptr)
            std::rethrow_exception(slot.failure);
        StoreScan(*m_scans[n % m_scans.size()]);
    }
    catch (Error& error)
    {
        error.Add(GetScanFunction(), GetScanMessage());
        return std::current_exception();
    }
    catch (...)
    {
        return std::current_exception();
    }
    return nullptr;
}

class ParseMzXml : public SAXCallback
{
public:
    ParseMzXml(Parser_MzXML& reader, ParseWarning& warning)
        : SAXCallback(MakeHeader(), ScansOf(m_scans), warning), m_reader(reader)
    {
    }
    ~ParseMzXml() override { StopWorker(); }

protected:
    void HandOverHeader(ElementNode& header) override { m_reader.HeaderIsStored(header); }
    void DecodeScan(ElementNode& node, ParseWarning& warning) override
    {
        auto& scan = static_cast<ScanElt&>(node);
        scan.SetStringsToType();
        scan.Decode(warning);
    }
    void StoreScan(ElementNode& node) override
    {
        m_reader.ScanIsStored(static_cast<ScanElt&>(node));
    }
    void EndOfRun() override { m_reader.EndOfRun(); }
    const char* GetHeaderFunction() const override { return "ParseMzXml::HeaderIsStored"; }
    const char* GetScanFunction() const override { return "ParseMzXml::ScanIsStored"; }
    const char* GetScanMessage() const override
    {
        return "Unable to extract scan data, bad format";
    }
    const char* GetWalkFunction() const override { return "ParseMzXml::writeChars"; }
    bool AcceptsAfterHeader() const override { return true; }

private:
    static std::unique_ptr<ElementNode> MakeHeader()
    {
        auto header = std::make_unique<ElementNode>("msRun");
        header->AddAttribute("scanCount");
        return header;
    }

    // Built after the base, which only keeps their addresses until the first scan starts.
    std::array<ScanElt, kScanSlots> m_scans;
    Parser_MzXML& m_reader;
};

class ParseMzData : public SAXCallback
{
public:
    ParseMzData(Parser_MzData& reader, ParseWarning& warning)
        : SAXCallback(MakeHeader(), ScansOf(m_spectra), warning), m_reader(reader)
    {
    }
    ~ParseMzData() override { StopWorker(); }

protected:
    void HandOverHeader(ElementNode& header) override { m_reader.HeaderIsStored(header); }
    void DecodeScan(ElementNode& node, ParseWarning& warning) override
    {
        auto& spectrum = static_cast<MsDataSpectrum&>(node);
        spectrum.SetStringsToType(warning);
        spectrum.Decode(warning);
    }
    void StoreScan(ElementNode& node) override
    {
        m_reader.ScanIsStored(static_cast<MsDataSpectrum&>(node));
    }
    void EndOfRun() override { m_reader.EndOfRun(); }
    const char* GetHeaderFunction() const override { return "ParseMzData::HeaderIsStored"; }
    const char* GetScanFunction() const override { return "ParseMzData::SpectrumIsStored"; }
    const char* GetScanMessage() const override
    {
        return "Unable to extract Spectrum data, bad format";
    }
    const char* GetWalkFunction() const override { return "ParseMzData::writeChars"; }
    bool AcceptsAfterHeader() const override { return false; }

private:
    static std::unique_ptr<ElementNode> MakeHeader()
    {
        auto header = std::make_unique<ElementNode>("mzData");
        header->AddAttribute("version");
        header->AddChild("spectrumList").AddAttribute("count");
        return header;
    }

    std::array<MsDataSpectrum, kScanSlots> m_spectra; // as ParseMzXml's scans
    Parser_MzData& m_reader;
};

void Read(const SAXInput& input, SAXCallback& handler)
{
    XMLLibrary::Use();
    static ReadLimits limits;
    EntityRefusingSAXParser parser;
    // No validation: with it the parser would load an external DTD whatever the flag says.
    parser.setValidationScheme(SAXParser::Val_Never);
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setLoadSchema(false);
    parser.setValidationSchemaFullChecking(false);
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setSecurityManager(&limits);
    parser.setDocumentHandler(&handler);
    parser.setErrorHandler(&handler);
    parser.setEntityResolver(&handler);
    // Makes the parser see the DTD's declarations, so that it can refuse entities.
    parser.setDTDHandler(&handler);
    try
    {
        try
        {
            if (input.path != nullptr)
            {
                // A local file, whatever characters its name holds: never a URL.
                const std::u16string path = XMLLibrary::ToXML(input.path->GetString());
                LocalFileInputSource source(path.c_str());
                parser.parse(source);
            }
            else
            {
                MemBufInputSource source(reinterpret_cast<const XMLByte*>(input.bytes.data()),
                                         input.bytes.size(), "memory", false);
                parser.parse(source);
            }
        }
        catch (...)
        {
            // A scan that failed before the document did is the failure, as when scans are
            // decoded in place.
            handler.Settle();
            handler.StopWorker();
            throw;
        }
        handler.Settle();
        handler.StopWorker();
    }
    catch (const OutOfMemoryException&)
    {
        throw Error("SAXParser::parse", "Error: Out of memory");
    }
    catch (const XMLException& exception)
    {
        const std::string message = Transcode(exception.getMessage());
        throw Error::Make("SAXParser::parse", "Error: %s", message.c_str());
    }
}
} // namespace

void ReadMzXml(const SAXInput& input, Parser_MzXML& reader, ParseWarning& warning)
{
    ParseMzXml handler(reader, warning);
    Read(input, handler);
}

void ReadMzData(const SAXInput& input, Parser_MzData& reader, ParseWarning& warning)
{
    ParseMzData handler(reader, warning);
    Read(input, handler);
}
