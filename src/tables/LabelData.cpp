#include "tables/LabelData.h"

const NRuntimeInfo LabelBaseData::s_runtimeInfo("LabelBaseData");
const NRuntimeInfo LabelData::s_runtimeInfo("LabelData");

LabelBaseData::~LabelBaseData() = default;

LabelData::LabelData(const NBaseString& text, double x, double y, double secondX, double secondY,
                     int firstNumber, int secondNumber, const NBaseString& category,
                     const NBaseString& value)
    : LabelBaseData(text), x(x), y(y), secondX(secondX), secondY(secondY),
      firstNumber(firstNumber), secondNumber(secondNumber), category(category), value(value)
{
}

LabelData::~LabelData() = default;
