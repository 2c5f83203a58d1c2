#pragma once

#include "base/NHashString.h"
#include "base/NRuntimeInfo.h"
#include "base/NString.h"
#include "base/QRect.h"

/// The text part of an imported label record.
class LabelBaseData
{
public:
    static const NRuntimeInfo s_runtimeInfo;

    LabelBaseData() = default;
    explicit LabelBaseData(const NBaseString& text) : text(text) {}
    LabelBaseData(const LabelBaseData&) = default;
    LabelBaseData(LabelBaseData&&) noexcept = default;
    LabelBaseData& operator=(const LabelBaseData&) = default;
    LabelBaseData& operator=(LabelBaseData&&) noexcept = default;
    virtual ~LabelBaseData();

    NString text; // the MS-Run the label goes to (its row's "FileName" cell); empty: none named
};

/// One label as the annotation import reads it from a table row.
class LabelData : public LabelBaseData
{
public:
    static const NRuntimeInfo s_runtimeInfo;
    /// A position that was not given: minus the largest float.
    static constexpr double kNoPosition = -3.4028234663852886e38;

    LabelData() = default;
    LabelData(const NBaseString& runName, double x, double y, double width, double height,
              int peakId, int secondNumber, const NBaseString& category, const NBaseString& value);
    /// The same with the category already hashed (one column gives many records).
    LabelData(const NBaseString& runName, double x, double y, double width, double height,
              int peakId, int secondNumber, const NHashString& category, const NBaseString& value);
    // Moved, not copied, when the import hands records on.
    LabelData(const LabelData&) = default;
    LabelData(LabelData&&) noexcept = default;
    LabelData& operator=(const LabelData&) = default;
    LabelData& operator=(LabelData&&) noexcept = default;
    ~LabelData() override;

    double reserved1 = 0.0;
    double reserved2 = 0.0;
    double x = kNoPosition; // axis values
    double y = kNoPosition;
    double width = 0.0; // the extent, in axis values
    double height = 0.0;
    QRect rectangle;       // in image pixels; the import computes it
    int peakId = -1;       // -1: none
    int secondNumber = -1; // left to the importer
    NHashString category;  // the column's caption
    NHashString value;     // the cell's text
    void* link = nullptr;  // not owned; left to the importer
};
