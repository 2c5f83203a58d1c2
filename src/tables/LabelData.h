#pragma once

#include "base/NHashString.h"
#include "base/NRuntimeInfo.h"
#include "base/NString.h"

/// The text part of an imported label record.
class LabelBaseData
{
public:
    static const NRuntimeInfo s_runtimeInfo;

    LabelBaseData() = default;
    explicit LabelBaseData(const NBaseString& text) : text(text) {}
    virtual ~LabelBaseData();

    NString text;
};

/// One label as an import reads it from a table row; what the numbers mean is the importer's.
class LabelData : public LabelBaseData
{
public:
    static const NRuntimeInfo s_runtimeInfo;
    /// A position that was not given: minus the largest float.
    static constexpr double kNoPosition = -3.4028234663852886e38;

    LabelData() = default;
    LabelData(const NBaseString& text, double x, double y, double secondX, double secondY,
              int firstNumber, int secondNumber, const NBaseString& category,
              const NBaseString& value);
    ~LabelData() override;

    double reserved1 = 0.0;
    double reserved2 = 0.0;
    double x = kNoPosition;
    double y = kNoPosition;
    double secondX = 0.0; // the second point
    double secondY = 0.0;
    int firstNumber = -1;
    int secondNumber = -1;
    NHashString category;
    NHashString value;
    void* link = nullptr; // not owned; left to the importer
};
