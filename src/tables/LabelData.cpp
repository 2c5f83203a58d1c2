/*
 * Defines the runtime info, constructors and destructors of the label records. Both long
 * constructors hand the run name to the base class and differ only in the type of the category.
 */
#include "tables/LabelData.h"

const NRuntimeInfo LabelBaseData::s_runtimeInfo("LabelBaseData");
const NRuntimeInfo LabelData::s_runtimeInfo("LabelData");

LabelBaseData::~LabelBaseData() = default;

// In x(x) the outer name is the member and the inner one the parameter. The reserved numbers,
// rectangle and link keep their initial values from the class.
LabelData::LabelData(const NBaseString& runName, double x, double y, double width, double height,
                     int peakId, int secondNumber, const NBaseString& category,
                     const NBaseString& value)
    : LabelBaseData(runName), x(x), y(y), width(width), height(height), peakId(peakId),
      secondNumber(secondNumber), category(category), value(value)
{
}

LabelData::LabelData(const NBaseString& runName, double x, double y, double width, double height,
                     int peakId, int secondNumber, const NHashString& category,
                     const NBaseString& value)
    : LabelBaseData(runName), x(x), y(y), width(width), height(height), peakId(peakId),
      secondNumber(secondNumber), category(category), value(value)
{
}

LabelData::~LabelData() = default;
