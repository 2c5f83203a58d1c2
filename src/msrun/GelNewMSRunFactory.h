#pragma once

#include "msrun/Gel.h"
#include "msrun/MSImageAxes.h"
#include "msrun/NewMSRunFactory.h"

#include <memory>

/// Makes the new MS-Run of a written image over the MS-Run model: a new identifier registered for
/// the file, the image holder with the data access, the intensity scale and display mapping, the
/// axes when given, then a save of its parts.
class GelNewMSRunFactory : public NewMSRunFactory
{
public:
    /// axes (null for none) go to the new MS-Run; rowValueTable tells whether their row axis
    /// holds a table of values.
    explicit GelNewMSRunFactory(std::unique_ptr<MSImageAxes> axes = nullptr,
                                bool rowValueTable = false);

    [[nodiscard]] bool HasAxes() const override { return m_axes != nullptr; }
    [[nodiscard]] bool HasRowValueTable() const override { return m_rowValueTable; }
    [[nodiscard]] bool Create(const NFilePath& path, NewMSRunImage image, int partMask) override;
    [[nodiscard]] bool Placed(const NFilePath& path) override;

    /// The MS-Run made by the last Create (also when its save failed).
    [[nodiscard]] Ptr<Gel>& GetGel() { return m_gel; }

private:
    std::unique_ptr<MSImageAxes> m_axes;
    bool m_rowValueTable;
    Ptr<Gel> m_gel;
};
