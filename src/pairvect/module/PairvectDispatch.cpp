// Late binding of the batch interfaces: a table of their 32 methods by dispid.
#include "pairvect/module/CPairvection.h"

#include "pairvect/mcom/McomVariant.h"
#include "pairvect/module/PairvectTypeLibrary.h"

#include <array>
#include <iterator>

namespace {

// Out arguments are matched against these tags exactly, because the method writes straight through
// the client's pointer and a variable of another width would be overrun or half filled.
constexpr VARTYPE kOutI2 = VT_BYREF | VT_I2;
constexpr VARTYPE kOutR4 = VT_BYREF | VT_R4;
constexpr VARTYPE kOutI8 = VT_BYREF | VT_I8;

/// Calls the method with the converted arguments a (declared order; out arguments by
/// reference) and writes its answer into *answer.
using Thunk = HRESULT (*)(IVasp70& o, VARIANT* a, VARIANT* answer);

// One row describes what Invoke must convert, how to call the method and how to label the answer,
// so adding a method needs no new branch in Invoke.
struct DispatchMethod
{
    // Four is the largest number of parameters in the table. Elements left out of a row become
    // zero, which is VT_EMPTY, so an empty list means no parameters.
    std::array<VARTYPE, 4> parameters; // VT_EMPTY past the last
    VARTYPE answer;                    // VT_I4: bRetVal; VT_I2: GetStatus's status
    Thunk call;
};

// By dispid - 1; the names are those of the type library.
const DispatchMethod kMethods[32] = {
    {{VT_I2, VT_BSTR, VT_I2}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) {
         // The thunk stores bRetVal in the union but leaves the type tag alone; Invoke sets the
         // tag from the row's answer type.
         return o.SetGelImage(a[0].iVal, a[1].bstrVal, a[2].iVal, &r->lVal);
     }},
    {{VT_BSTR, VT_I2}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) {
         return o.SetResultPath(a[0].bstrVal, a[1].iVal, &r->lVal);
     }},
    {{VT_I2}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) { return o.SetEstNoOfSpots(a[0].iVal, &r->lVal); }},
    {{VT_I2}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) { return o.SetThresholdMode(a[0].iVal, &r->lVal); }},
    {{VT_R4}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) {
         return o.SetThresholdValue(a[0].fltVal, &r->lVal);
     }},
    {{VT_I2, VT_I2, VT_I2, VT_I2}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) {
         return o.SetAreaOfInterest(a[0].iVal, a[1].iVal, a[2].iVal, a[3].iVal, &r->lVal);
     }},
    {{VT_R4}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) {
         return o.SetFilterVolumeLimit(a[0].fltVal, &r->lVal);
     }},
    {{VT_R4}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) {
         return o.SetFilterAreaLimit(a[0].fltVal, &r->lVal);
     }},
    {{VT_R4}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) {
         return o.SetFilterPeakHeightLimit(a[0].fltVal, &r->lVal);
     }},
    {{VT_R4}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) {
         return o.SetFilterHiMassSlopeLimit(a[0].fltVal, &r->lVal);
     }},
    {{VT_R4}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) {
         return o.SetFilterLowMassSlopeLimit(a[0].fltVal, &r->lVal);
     }},
    {{}, VT_I4, [](IVasp70& o, VARIANT*, VARIANT* r) { return o.Start(&r->lVal); }},
    {{}, VT_I2, [](IVasp70& o, VARIANT*, VARIANT* r) { return o.GetStatus(&r->iVal); }},
    {{kOutI2}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) { return o.GetImageHeight(a[0].piVal, &r->lVal); }},
    {{kOutI2}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) { return o.GetImageWidth(a[0].piVal, &r->lVal); }},
    {{kOutI2}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) { return o.GetErrorCode(a[0].piVal, &r->lVal); }},
    {{kOutI2}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) { return o.GetNoOfSpots(a[0].piVal, &r->lVal); }},
    {{kOutI2}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) {
         return o.GetNoOfExcludedSpots(a[0].piVal, &r->lVal);
     }},
    {{kOutI2}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) {
         return o.GetNoOfSimilarSpots(a[0].piVal, &r->lVal);
     }},
    {{kOutR4}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) {
         return o.GetThresholdValue(a[0].pfltVal, &r->lVal);
     }},
    {{VT_I2}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) { return o.SetAbundanceMode(a[0].iVal, &r->lVal); }},
    {{VT_I2}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) { return o.SetNoOfGelImages(a[0].iVal, &r->lVal); }},
    {{VT_I2}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) { return o.SetChemType(a[0].iVal, &r->lVal); }},
    {{VT_I4}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) {
         return o.SetAutodetectPickReferences(a[0].lVal, &r->lVal);
     }},
    {{VT_BSTR, VT_BSTR, VT_BSTR}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) {
         return o.SetDbInfo(a[0].bstrVal, a[1].bstrVal, a[2].bstrVal, &r->lVal);
     }},
    {{VT_I8}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) { return o.SetProject(a[0].llVal, &r->lVal); }},
    {{VT_BSTR}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) { return o.SetVaspWsName(a[0].bstrVal, &r->lVal); }},
    {{VT_I8, VT_I8, VT_I8}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) {
         return o.SetGelImageDB(a[0].llVal, a[1].llVal, a[2].llVal, &r->lVal);
     }},
    {{VT_I2, VT_I2, VT_I2, VT_I2}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) {
         return o.SetExclusionArea(a[0].iVal, a[1].iVal, a[2].iVal, a[3].iVal, &r->lVal);
     }},
    {{VT_R4}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) {
         return o.SetFilterPeakHeightLowLimit(a[0].fltVal, &r->lVal);
     }},
    {{VT_R4}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) {
         return o.SetFilterPeakHeightHighLimit(a[0].fltVal, &r->lVal);
     }},
    {{kOutI8}, VT_I4,
     [](IVasp70& o, VARIANT* a, VARIANT* r) { return o.GetVaspWsId(a[0].pllVal, &r->lVal); }},
};

// Pairs name i with dispid i + 1, so the list of names must follow the same order as kMethods. For
// example, GetStatus is at index 12 in both and has dispid 13.
const std::array<DispatchMember, 32> kMembers = [] {
    std::array<DispatchMember, 32> members{};
    for (std::size_t i = 0; i < members.size(); ++i)
        members[i] = {kVaspMethodNames[i], DISPID(i + 1)};
    return members;
}();

/// The converted arguments of one call; copies of texts are freed with it.
struct Arguments
{
    Arguments()
    {
        // VARIANT storage starts out indeterminate. Without this, the destructor would act on
        // random type tags whenever a call is refused before all four slots are filled.
        for (VARIANT& value : values)
            VariantInit(&value);
    }
    ~Arguments()
    {
        // Runs on every way out of Invoke, so texts converted before a later argument fails are
        // released as well.
        for (VARIANT& value : values)
            VariantClear(&value);
    }
    VARIANT values[4];
};

} // namespace

// Zero tells the client that no type information is available here, in agreement with GetTypeInfo
// below.
HRESULT CPairvection::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CPairvection::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

// The interface identifier and the locale are ignored, so names resolve the same way for every
// language.
HRESULT CPairvection::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    return DispatchIdsOfNames(kMembers, names, count, ids);
}

// The call flags are ignored, so a member runs the same way however the client labels the call.
// The exception record is left untouched; failures show in the HRESULT.
HRESULT CPairvection::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* parameters,
                             VARIANT* result, EXCEPINFO*, UINT* argumentError)
{
    // Both ends are tested because the dispid comes from the client and becomes an array index: 0
    // would give -1 and 33 would give 32, one past the last row.
    if (member < kFirstVaspDispid || member > kLastVaspDispid)
        return DISP_E_MEMBERNOTFOUND;
    const DispatchMethod& method = kMethods[member - 1];
    // Counts up to the first VT_EMPTY or to four, so a row that uses all its parameters, such as
    // SetAreaOfInterest, needs no end mark.
    UINT declared = 0;
    while (declared < method.parameters.size() && method.parameters[declared] != VT_EMPTY)
        ++declared;
    // Stands in for a null parameter block, so a method without parameters can be called with none
    // at all.
    const DISPPARAMS none{nullptr, nullptr, 0, 0};
    const DISPPARAMS& given = parameters ? *parameters : none;
    // The count must match exactly; there are no optional arguments, and out arguments count too.
    if (given.cArgs != declared)
        return DISP_E_BADPARAMCOUNT;
    if (declared > 0 && !given.rgvarg)
        return E_INVALIDARG;
    // Every argument is converted before the call, so a refused one changes nothing.
    Arguments arguments;
    for (UINT i = 0; i < declared; ++i)
    {
        const VARTYPE vt = method.parameters[i];
        // Automation passes arguments last to first. With the three of SetGelImage, the gel number
        // at i = 0 is read from rgvarg[2].
        const VARIANT& argument = given.rgvarg[given.cArgs - 1 - i];
        HRESULT hr = S_OK;
        if (vt & VT_BYREF)
        {
            // No conversion is tried for an out argument. The pointers share one union member's
            // storage, so testing plVal covers the SHORT, FLOAT and LONGLONG cases alike.
            if (argument.vt != vt || !argument.plVal)
                hr = DISP_E_TYPEMISMATCH;
            else
                arguments.values[i] = argument; // the client's pointer, not owned
        }
        else
            hr = DispatchArgument(given, i, vt, &arguments.values[i]);
        if (FAILED(hr))
        {
            if (vt & VT_BYREF)
                VariantInit(&arguments.values[i]);
            // Reports the position in the client's reversed array, not the declared one: a bad
            // first argument of three gives 2.
            if (argumentError)
                *argumentError = given.cArgs - 1 - i;
            return hr;
        }
    }
    VARIANT answer;
    VariantInit(&answer);
    // Converted texts belong to arguments and are freed when Invoke returns, so they are valid for
    // the length of this call.
    const HRESULT hr = method.call(*this, arguments.values, &answer);
    for (UINT i = 0; i < declared; ++i)
        if (method.parameters[i] & VT_BYREF)
            VariantInit(&arguments.values[i]); // the client's pointers are not cleared
    // A client that does not want the answer may pass null; the method has run all the same.
    if (result)
    {
        // The result is initialised and not cleared, since it counts as pure output and may hold
        // anything on entry.
        VariantInit(result);
        result->vt = method.answer;
        if (method.answer == VT_I2)
            result->iVal = answer.iVal;
        else
            result->lVal = answer.lVal;
    }
    return hr;
}
