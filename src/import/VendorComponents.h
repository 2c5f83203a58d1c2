#pragma once

#include "base/NString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

class NFilePath;

/// A failed call of a vendor component (a negative status): what the automation wrappers raise.
class AutomationError : public std::runtime_error
{
public:
    explicit AutomationError(std::int32_t status);
    [[nodiscard]] std::int32_t GetStatus() const { return m_status; }

private:
    std::int32_t m_status;
};

/// What a vendor call answers in a variant that holds a safe array: the element type, whether it
/// came by reference, the dimensions (dimension 1 first) and the elements, stored with the first
/// dimension varying fastest. Every read is checked against the bounds and the stored bytes.
class VendorArray
{
public:
    enum class Type
    {
        kEmpty,
        kDoubles,
        kRecords,
        kOther
    };
    struct Bound
    {
        std::int32_t lower = 0;
        std::uint32_t count = 0;
    };

    VendorArray() = default;
    /// An array of doubles with these dimensions; values in storage order.
    static VendorArray Doubles(std::vector<Bound> bounds, const std::vector<double>& values);
    /// A one-dimensional array of records of recordSize bytes each.
    static VendorArray Records(std::size_t recordSize, std::vector<std::uint8_t> bytes,
                               std::uint32_t count);

    [[nodiscard]] Type GetType() const { return m_type; }
    [[nodiscard]] bool IsByReference() const { return m_byReference; }
    void SetByReference(bool byReference) { m_byReference = byReference; }
    void SetType(Type type) { m_type = type; }
    [[nodiscard]] int GetDimensionCount() const { return int(m_bounds.size()); }
    /// Dimension from 1; a zero bound outside the dimensions.
    [[nodiscard]] Bound GetBound(int dimension) const;
    /// Elements that both the bounds and the stored bytes hold.
    [[nodiscard]] std::int64_t GetElementCount() const;
    [[nodiscard]] std::size_t GetElementSize() const { return m_elementSize; }
    /// The element at these indexes (one per dimension, each within its bounds); false outside.
    [[nodiscard]] bool GetDouble(std::span<const std::int64_t> indexes, double& out) const;
    /// Element index (storage order) as a double; false beyond GetElementCount.
    [[nodiscard]] bool GetDoubleAt(std::int64_t index, double& out) const;
    /// The bytes of record index; empty beyond GetElementCount.
    [[nodiscard]] std::span<const std::uint8_t> GetRecord(std::int64_t index) const;

private:
    Type m_type = Type::kEmpty;
    bool m_byReference = false;
    std::vector<Bound> m_bounds;
    std::size_t m_elementSize = 0;
    std::vector<std::uint8_t> m_bytes;
};

/// The automation interface of the Voyager "Biospec Data Access" component. A failed call raises
/// AutomationError.
class BiospecDataAccess
{
public:
    virtual ~BiospecDataAccess() = default;
    /// 1 when the file is open.
    virtual long OpenFile(const NBaseString& path) = 0;
    virtual long GetSpectrumCount() = 0;
    /// Non-zero when text was given. spectrum from 1.
    virtual long GetSpectrumProperty(long spectrum, const NBaseString& name, NString& text) = 0;
    /// The point count n; data holds n points in dimension 1 and (m/z, intensity) in dimension 2.
    virtual long GetSpectrumData(long spectrum, VendorArray& data) = 0;
};

/// The raw-file reader of Thermo Xcalibur files. A failed call raises AutomationError.
class XcaliburRawReader
{
public:
    virtual ~XcaliburRawReader() = default;
    virtual void Open(const NBaseString& path) = 0;
    virtual void Close() = 0;
    virtual void GetErrorCode(long& code) = 0;
    virtual void GetNumberOfControllers(long& count) = 0;
    /// 0 is an MS controller. index from 0.
    virtual void GetControllerType(long index, long& type) = 0;
    /// number from 1 among the controllers of type.
    virtual void SetCurrentController(long type, long number) = 0;
    virtual void GetNumSpectra(long& count) = 0;
    virtual void GetFirstSpectrumNumber(long& scan) = 0;
    virtual void GetLastSpectrumNumber(long& scan) = 0;
    /// In minutes.
    virtual void RTFromScanNum(long scan, double& minutes) = 0;
    /// massList: a two-dimensional array of doubles read as (m/z, intensity) pairs, arraySize of
    /// them.
    virtual void GetMassListFromScanNum(long& scan, const NBaseString& filter, long cutoffType,
                                        long cutoffValue, long maxPeaks, long centroid,
                                        double& peakWidth, VendorArray& massList,
                                        VendorArray& peakFlags, long& arraySize) = 0;
    /// Records of 24 bytes; the int32 at offset 20 of a record is the precursor scan number.
    virtual void GetPrecursorInfoFromScanNum(long scan, VendorArray& info, long& recordCount) = 0;
    /// 1 MS, 2 MS/MS.
    virtual void GetMSOrderForScanNum(long scan, long& order) = 0;
    virtual void GetPrecursorMassForScanNum(long scan, long order, double& mass) = 0;
};

/// One spectrum of a Bruker acquisition ("EDAL.MSAnalysis"). A failed call raises
/// AutomationError.
class EdalSpectrum
{
public:
    virtual ~EdalSpectrum() = default;
    /// m/z and intensities as one-dimensional arrays of doubles.
    virtual void GetMassIntensityValues(long kind, VendorArray& masses,
                                        VendorArray& intensities) = 0;
    virtual long GetMSLevel() = 0;
    /// In seconds.
    virtual double GetRetentionTime() = 0;
    /// A two-dimensional array of doubles whose element (0, 0) is the precursor m/z.
    virtual void GetPrecursorInfo(VendorArray& info, VendorArray& unused) = 0;
};

/// The spectra of a Bruker acquisition, in acquisition order.
class EdalSpectrumCollection
{
public:
    virtual ~EdalSpectrumCollection() = default;
    virtual long GetCount() = 0;
    /// index from 1.
    virtual std::unique_ptr<EdalSpectrum> GetItem(long index) = 0;
};

/// A Bruker acquisition, opened by the folder that holds it.
class EdalAnalysis
{
public:
    virtual ~EdalAnalysis() = default;
    virtual void Open(const NBaseString& folder) = 0;
    virtual std::unique_ptr<EdalSpectrumCollection> GetSpectra() = 0;
};

/// Creation of the vendors' components. None is installed on this platform: each factory answers
/// null until a reader is installed (tests install fakes). Safe to call from any thread.
namespace VendorComponents
{
using VoyagerFactory = std::function<std::unique_ptr<BiospecDataAccess>()>;
using XcaliburFactory = std::function<std::unique_ptr<XcaliburRawReader>()>;
using BrukerFactory = std::function<std::unique_ptr<EdalAnalysis>()>;

[[nodiscard]] std::unique_ptr<BiospecDataAccess> CreateVoyagerDataAccess();
[[nodiscard]] std::unique_ptr<XcaliburRawReader> CreateXcaliburRawReader();
[[nodiscard]] std::unique_ptr<EdalAnalysis> CreateBrukerAnalysis();

/// An empty factory uninstalls the component.
void InstallVoyager(VoyagerFactory factory);
void InstallXcalibur(XcaliburFactory factory);
void InstallBruker(BrukerFactory factory);

/// When path's name or extension is a vendor format's (".dat", ".raw", ".yep", ".baf", "fid")
/// and that format's reader component is not installed, a sentence naming the component; else
/// empty. For the refusal of a file that no probe recognised.
[[nodiscard]] NString DescribeMissingReader(const NFilePath& path);
} // namespace VendorComponents
