#pragma once

#include "base/NString.h"

#include <memory>
#include <vector>

class BiospecDataAccess;
class NFilePath;
class VendorArray;

/// The Voyager "Biospec Data Access" component for one probe or one parse: no interface when the
/// component is not installed. Every failed call counts as failed (0 spectra, no text, no
/// points, not open).
class DataAccessWrapper
{
public:
    DataAccessWrapper();
    DataAccessWrapper(const DataAccessWrapper&) = delete;
    DataAccessWrapper& operator=(const DataAccessWrapper&) = delete;
    virtual ~DataAccessWrapper();

    [[nodiscard]] bool HasInterface() const { return m_access != nullptr; }
    bool OpenFile(const NFilePath& path);
    [[nodiscard]] int GetSpectrumCount();
    /// spectrum from 1.
    bool GetSpectrumText(int spectrum, const NBaseString& name, NString& text);
    /// The point count of spectrum (from 1), its m/z and intensities in masses and intensities;
    /// 0 on any failure.
    int GetSpectrum(int spectrum, std::vector<double>& masses, std::vector<double>& intensities);

private:
    std::unique_ptr<BiospecDataAccess> m_access;
};

/// The columns of a safe array of doubles with one or two dimensions: element j of column c is
/// the element (lower bound 1 + j, lower bound 2 + c). columns and points are checked against
/// the array when above 0, else set from it; a one-dimensional array gives at most one column.
/// False, with out emptied, on any mismatch or when the array does not hold every element.
bool SafeArrayToDoubles(const VendorArray& array, int& columns, int& points,
                        std::vector<std::vector<double>>& out);
