/*
 * Keeps one replaceable factory per vendor reader, creates readers through them, and implements
 * the bounds-checked array those readers answer with. Install stores a factory and Create copies
 * it out again, both under one mutex, so a reader comes back null until its factory is installed.
 * DescribeMissingReader looks at the same factories to explain why a file has no reader.
 * VendorArray keeps raw bytes beside its bounds, and its element reads are limited by
 * GetElementCount, the smaller of what the two allow.
 */
#include "import/VendorComponents.h"

#include "base/NFilePath.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
struct Factories
{
    // Guards the three factories for reading as well as replacing: a std::function must not be
    // copied while another thread assigns it.
    std::mutex mutex;
    VendorComponents::VoyagerFactory voyager;
    VendorComponents::XcaliburFactory xcalibur;
    VendorComponents::BrukerFactory bruker;
};

Factories& GetFactories()
{
    // Built on the first call, which the language makes thread-safe, so there is no start-up order
    // to respect.
    static Factories factories;
    return factories;
}

template <class Result, class Factory>
std::unique_ptr<Result> Create(Factory Factories::*member)
{
    // The factory is copied under the lock but called after it is released: one that itself
    // installs or creates a component would otherwise deadlock on the non-recursive mutex.
    Factory factory;
    {
        Factories& factories = GetFactories();
        const std::lock_guard lock(factories.mutex);
        factory = factories.*member;
    }
    // Calling an empty std::function would throw, so an uninstalled component is answered with
    // null instead.
    return factory ? factory() : nullptr;
}

template <class Factory>
void Install(Factory Factories::*member, Factory factory)
{
    Factories& factories = GetFactories();
    const std::lock_guard lock(factories.mutex);
    factories.*member = std::move(factory);
}

std::string Lower(const NBaseString& text)
{
    std::string out(text.GetText(), std::size_t(text.GetLength()));
    // The unsigned char parameter matters: std::tolower is undefined for the negative values that
    // non-ASCII bytes have where char is signed.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}
} // namespace

AutomationError::AutomationError(std::int32_t status)
    : std::runtime_error("automation error " + std::to_string(status)), m_status(status)
{
}

VendorArray VendorArray::Doubles(std::vector<Bound> bounds, const std::vector<double>& values)
{
    VendorArray array;
    array.m_type = Type::kDoubles;
    array.m_bounds = std::move(bounds);
    array.m_elementSize = sizeof(double);
    array.m_bytes.resize(values.size() * sizeof(double));
    // An empty vector may give a null pointer, which memcpy must not receive even for zero bytes.
    if (!values.empty())
        std::memcpy(array.m_bytes.data(), values.data(), array.m_bytes.size());
    return array;
}

// The count is taken as given, even when bytes holds less: 50 bytes of 24-byte records with count
// 3 give two readable records, and GetRecord(2) is empty.
VendorArray VendorArray::Records(std::size_t recordSize, std::vector<std::uint8_t> bytes,
                                 std::uint32_t count)
{
    VendorArray array;
    array.m_type = Type::kRecords;
    array.m_bounds = {Bound{0, count}};
    array.m_elementSize = recordSize;
    array.m_bytes = std::move(bytes);
    return array;
}

VendorArray::Bound VendorArray::GetBound(int dimension) const
{
    if (dimension < 1 || dimension > GetDimensionCount())
        return Bound{};
    return m_bounds[std::size_t(dimension - 1)];
}

std::int64_t VendorArray::GetElementCount() const
{
    if (m_bounds.empty() || m_elementSize == 0)
        return 0;
    // Zero counts are looked for first because the loop below can return early: bounds of 10 and 0
    // over 5 stored elements would otherwise answer 5.
    for (const Bound& bound : m_bounds)
        if (bound.count == 0)
            return 0;
    // Counts are below 2^32 each: stop multiplying once the stored elements are reached.
    const auto stored = std::int64_t(m_bytes.size() / m_elementSize);
    std::int64_t count = 1;
    for (const Bound& bound : m_bounds)
    {
        count *= std::int64_t(bound.count);
        if (count >= stored)
            return stored;
    }
    return count;
}

// Turns the indexes into a storage offset, the first dimension moving fastest. With counts 3 and 2
// and lower bounds 0, indexes (1, 1) give 1 + 1 * 3 = 4.
bool VendorArray::GetDouble(std::span<const std::int64_t> indexes, double& out) const
{
    if (m_type != Type::kDoubles || indexes.size() != m_bounds.size())
        return false;
    std::int64_t offset = 0;
    std::int64_t stride = 1;
    for (std::size_t d = 0; d < m_bounds.size(); ++d)
    {
        const std::int64_t position = indexes[d] - m_bounds[d].lower;
        if (position < 0 || position >= std::int64_t(m_bounds[d].count))
            return false;
        offset += position * stride;
        stride *= std::int64_t(m_bounds[d].count);
    }
    // Indexes within the bounds can still lie past the stored bytes; GetDoubleAt checks that.
    return GetDoubleAt(offset, out);
}

bool VendorArray::GetDoubleAt(std::int64_t index, double& out) const
{
    if (m_type != Type::kDoubles || index < 0 || index >= GetElementCount())
        return false;
    std::memcpy(&out, m_bytes.data() + std::size_t(index) * sizeof(double), sizeof(double));
    return true;
}

// The span points into this array's own bytes, so it must not outlive the array or a change to it.
std::span<const std::uint8_t> VendorArray::GetRecord(std::int64_t index) const
{
    if (index < 0 || index >= GetElementCount())
        return {};
    return {m_bytes.data() + std::size_t(index) * m_elementSize, m_elementSize};
}

namespace VendorComponents
{
std::unique_ptr<BiospecDataAccess> CreateVoyagerDataAccess()
{
    return Create<BiospecDataAccess>(&Factories::voyager);
}

std::unique_ptr<XcaliburRawReader> CreateXcaliburRawReader()
{
    return Create<XcaliburRawReader>(&Factories::xcalibur);
}

std::unique_ptr<EdalAnalysis> CreateBrukerAnalysis()
{
    return Create<EdalAnalysis>(&Factories::bruker);
}

void InstallVoyager(VoyagerFactory factory)
{
    Install(&Factories::voyager, std::move(factory));
}

void InstallXcalibur(XcaliburFactory factory)
{
    Install(&Factories::xcalibur, std::move(factory));
}

void InstallBruker(BrukerFactory factory)
{
    Install(&Factories::bruker, std::move(factory));
}

NString DescribeMissingReader(const NFilePath& path)
{
    NString name;
    NString extension;
    path.GetNameOf(name);
    path.GetExtension(extension);
    const std::string lowerName = Lower(name);
    const std::string lowerExtension = Lower(extension);
    bool installed = true;
    const char* text = nullptr;
    {
        Factories& factories = GetFactories();
        const std::lock_guard lock(factories.mutex);
        if (lowerName == "fid" || lowerExtension == "yep" || lowerExtension == "baf")
        {
            installed = bool(factories.bruker);
            text = "The reader of Bruker data, the component \"EDAL.MSAnalysis\", is not "
                   "installed.";
        }
        else if (lowerExtension == "raw")
        {
            installed = bool(factories.xcalibur);
            text = "The reader of Thermo Xcalibur raw files, the Xcalibur raw file reader "
                   "component, is not installed.";
        }
        else if (lowerExtension == "dat")
        {
            installed = bool(factories.voyager);
            text = "The reader of Voyager files, the component \"Biospec Data Access\", is not "
                   "installed.";
        }
    }
    // A null text means that neither name nor extension matched a vendor format.
    return text == nullptr || installed ? NString() : NString(text);
}
} // namespace VendorComponents
