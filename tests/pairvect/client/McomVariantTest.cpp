/*
 * Checks how VARIANT values convert, copy and clear, and how late-bound names and arguments are
 * resolved. Small makers build tagged values, and a table feeds them to VariantChangeType,
 * comparing the HRESULT, the resulting tag and the value. Further tests cover conversion in place,
 * conversion through a reference, and BSTR ownership after a copy. Text values own a BSTR, so a
 * test has to clear or convert them before it ends.
 */
#include "pairvect/mcom/Mcom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

VARIANT Make(VARTYPE vt)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

VARIANT I4(LONG value) { VARIANT v = Make(VT_I4); v.lVal = value; return v; }
VARIANT I2(SHORT value) { VARIANT v = Make(VT_I2); v.iVal = value; return v; }
VARIANT R8(double value) { VARIANT v = Make(VT_R8); v.dblVal = value; return v; }
VARIANT R4(float value) { VARIANT v = Make(VT_R4); v.fltVal = value; return v; }
VARIANT I8(LONGLONG value) { VARIANT v = Make(VT_I8); v.llVal = value; return v; }
// The returned VARIANT owns the allocated BSTR. Plain assignment copies just the pointer, so only
// one holder may clear it.
VARIANT Text(const char* text) { VARIANT v = Make(VT_BSTR); v.bstrVal = SysAllocStringUtf8(text); return v; }

struct ChangeCase
{
    const char* name;
    VARIANT source;
    VARTYPE target;
    HRESULT expected;
    double number;      // the expected value for a number
    const char* text;   // the expected text for VT_BSTR
};

// Turning integers into text lets one comparison serve four types. An unlisted tag gives "?",
// which never equals a printed number, so the check fails instead of reading the wrong union
// member.
std::string ValueText(const VARIANT& v)
{
    switch (v.vt)
    {
    case VT_I2: return std::to_string(v.iVal);
    case VT_I4: return std::to_string(v.lVal);
    case VT_I8: return std::to_string(v.llVal);
    case VT_BOOL: return std::to_string(v.boolVal);
    default: return "?";
    }
}

TEST(McomVariant, ChangeTypeTable)
{
    const ChangeCase cases[] = {
        {"I4ToI2InRange", I4(-32768), VT_I2, S_OK, -32768, nullptr},
        {"I4ToI2TooLarge", I4(32768), VT_I2, DISP_E_OVERFLOW, 0, nullptr},
        {"I4ToI2TooSmall", I4(-32769), VT_I2, DISP_E_OVERFLOW, 0, nullptr},
        {"I2ToI4", I2(-7), VT_I4, S_OK, -7, nullptr},
        {"I8ToI4TooLarge", I8(2147483648LL), VT_I4, DISP_E_OVERFLOW, 0, nullptr},
        {"R8ToI4HalfToEven", R8(2.5), VT_I4, S_OK, 2, nullptr},
        {"R8ToI4Rounds", R8(-3.6), VT_I4, S_OK, -4, nullptr},
        {"R8ToI2TooLarge", R8(32767.5), VT_I2, DISP_E_OVERFLOW, 0, nullptr},
        {"R8NanToI4", R8(std::nan("")), VT_I4, DISP_E_OVERFLOW, 0, nullptr},
        {"R8ToR4TooLarge", R8(1e39), VT_R4, DISP_E_OVERFLOW, 0, nullptr},
        {"I4ToR8", I4(-12), VT_R8, S_OK, -12, nullptr},
        {"I4ToBool", I4(5), VT_BOOL, S_OK, -1, nullptr},
        {"TextToI4", Text(" 42 "), VT_I4, S_OK, 42, nullptr},
        {"TextToI2TooLarge", Text("40000"), VT_I2, DISP_E_OVERFLOW, 0, nullptr},
        {"TextToR8", Text("-0.32"), VT_R8, S_OK, -0.32, nullptr},
        {"TextWithCommaIsNoNumber", Text("0,32"), VT_R8, DISP_E_TYPEMISMATCH, 0, nullptr},
        {"WordIsNoNumber", Text("ten"), VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
        {"EmptyTextIsNoNumber", Text(""), VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
        {"I4ToText", I4(-2147483647 - 1), VT_BSTR, S_OK, 0, "-2147483648"},
        {"R8ToText", R8(0.32), VT_BSTR, S_OK, 0, "0.32"},
        {"R4ToText", R4(1.1f), VT_BSTR, S_OK, 0, "1.1"},
        {"EmptyToText", Make(VT_EMPTY), VT_BSTR, S_OK, 0, ""},
        {"EmptyToI4", Make(VT_EMPTY), VT_I4, S_OK, 0, nullptr},
        {"UnknownToI4", Make(VT_UNKNOWN), VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
    };
    for (const ChangeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // This shares the row's BSTR, so clearing source below also frees the row's text; the
        // row's source must not be used afterwards.
        VARIANT source = c.source;
        VARIANT result;
        VariantInit(&result);
        ASSERT_EQ(VariantChangeType(&result, &source, 0, c.target), c.expected);
        if (c.expected == S_OK)
        {
            ASSERT_EQ(result.vt, c.target);
            // R8(2.5) to VT_I4 gives lVal 2, printed as "2", and number 2.0 is cast to LONGLONG
            // and printed the same way. I4(5) to VT_BOOL gives -1, the VARIANT form of true.
            if (c.target == VT_BSTR)
                EXPECT_EQ(BstrToUtf8(result.bstrVal), c.text);
            else if (c.target == VT_R8)
                EXPECT_DOUBLE_EQ(result.dblVal, c.number);
            else
                EXPECT_EQ(ValueText(result), std::to_string(LONGLONG(c.number)));
        }
        else
        {
            EXPECT_EQ(result.vt, VT_EMPTY); // a failed change leaves the destination alone
        }
        VariantClear(&result);
        VariantClear(&source);
    }
}

TEST(McomVariant, ChangesInPlaceAndThroughReferences)
{
    VARIANT v = Text("17");
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I2), S_OK); // the text is freed (ASan checks)
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(v.iVal, 17);

    // 70000 is above the SHORT maximum of 32767. The reference stores only the address, so setting
    // target to 12 changes what the next call reads without touching reference.
    LONG target = 70000;
    VARIANT reference = Make(VT_I4 | VT_BYREF);
    reference.plVal = &target;
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(VariantChangeType(&result, &reference, 0, VT_I2), DISP_E_OVERFLOW);
    target = 12;
    ASSERT_EQ(VariantChangeType(&result, &reference, 0, VT_I8), S_OK);
    EXPECT_EQ(result.llVal, 12);
}

TEST(McomVariant, CopyDuplicatesTextsAndClearFreesThem)
{
    VARIANT source = Text("Cy5");
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    // Different pointers show a second allocation; the text check after source is cleared shows
    // that copy does not depend on it.
    EXPECT_NE(copy.bstrVal, source.bstrVal);
    EXPECT_EQ(BstrToUtf8(copy.bstrVal), "Cy5");
    VariantClear(&source);
    EXPECT_EQ(source.vt, VT_EMPTY);
    EXPECT_EQ(BstrToUtf8(copy.bstrVal), "Cy5");
    VariantClear(&copy);
}

TEST(McomDispatch, NamesIgnoreCaseAndArgumentsComeInDeclaredOrder)
{
    const DispatchMember members[] = {{"SetEstNoOfSpots", 7}, {"Start", 12}};
    OLECHAR name1[] = u"setestnoofspots";
    OLECHAR name2[] = u"Stop";
    LPOLESTR names[] = {name1, name2};
    DISPID ids[2] = {};
    // One unknown name fails the whole call, yet the ids are still filled one by one: the first
    // name gets 7 and "Stop" gets DISPID_UNKNOWN.
    EXPECT_EQ(DispatchIdsOfNames(members, names, 2, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 7);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);

    // rgvarg holds the last argument first.
    VARIANT reversed[2] = {Text("3"), I4(1)};
    DISPPARAMS parameters{reversed, nullptr, 2, 0};
    VARIANT first;
    // Declared position i sits at rgvarg[cArgs - 1 - i]: with two arguments, position 0 is
    // reversed[1], the integer 1, and position 1 is reversed[0], the text "3".
    ASSERT_EQ(DispatchArgument(parameters, 0, VT_I2, &first), S_OK);
    EXPECT_EQ(first.iVal, 1);
    VARIANT second;
    ASSERT_EQ(DispatchArgument(parameters, 1, VT_I4, &second), S_OK);
    EXPECT_EQ(second.lVal, 3);
    VARIANT third;
    EXPECT_EQ(DispatchArgument(parameters, 2, VT_I4, &third), DISP_E_BADPARAMCOUNT);
    VariantClear(&reversed[0]);
}

} // namespace
