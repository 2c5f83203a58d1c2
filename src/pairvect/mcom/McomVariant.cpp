/*
 * Manages what a VARIANT owns, converts between its types and helps objects to implement and call
 * IDispatch. A conversion has two halves: ReadNumber brings the source into a Number, with
 * ParseNumber for texts, and VariantChangeType then writes the wanted type through ToInteger,
 * ToText or a direct cast. Results are built aside and replace the destination only on success.
 * DispatchArgument uses the same conversion for the arguments of an Invoke, which arrive in
 * reverse order, the order DispatchCall produces.
 */
#include "pairvect/mcom/McomVariant.h"

#include "pairvect/mcom/McomStrings.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

void VariantInit(VARIANT* variant)
{
    // Frees nothing, so it suits fresh storage; a VARIANT that may own a text or an object needs
    // VariantClear.
    variant->vt = VT_EMPTY;
    variant->wReserved1 = variant->wReserved2 = variant->wReserved3 = 0;
    variant->llVal = 0;
}

HRESULT VariantClear(VARIANT* variant)
{
    if (!variant)
        return E_INVALIDARG;
    // The type is compared whole, so a VARIANT with VT_BYREF matches no owning case and what it
    // points at is left to its owner.
    switch (variant->vt)
    {
    case VT_BSTR:
        SysFreeString(variant->bstrVal);
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        if (variant->punkVal)
            variant->punkVal->Release();
        break;
    default:
        break;
    }
    // Leaves VT_EMPTY behind, so clearing a second time frees nothing twice.
    VariantInit(variant);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source)
{
    if (!destination || !source)
        return E_INVALIDARG;
    if (destination == source)
        return S_OK;
    // The copy gets its own text or reference before the destination is cleared. A failed
    // allocation thus leaves the destination as it was, and releasing its old object cannot take
    // away the one being copied. Pointers of VT_BYREF types are copied as they are.
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal)
    {
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    }
    else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal)
    {
        source->punkVal->AddRef();
    }
    VariantClear(destination);
    *destination = copy;
    return S_OK;
}

namespace {

// A number held while converting: integers exactly, reals as double.
struct Number
{
    // Selects the member that counts. ParseNumber may leave a partial value in integer before it
    // settles on a real, so read integer only while this is false.
    bool isReal = false;
    LONGLONG integer = 0;
    double real = 0.0;
};

HRESULT ParseNumber(BSTR text, Number& number)
{
    std::string narrow = BstrToUtf8(text);
    const auto first = narrow.find_first_not_of(" \t");
    const auto last = narrow.find_last_not_of(" \t");
    if (first == std::string::npos)
        return DISP_E_TYPEMISMATCH;
    narrow = narrow.substr(first, last - first + 1);
    const char* begin = narrow.data();
    const char* end = begin + narrow.size();
    // from_chars accepts a minus sign but no plus.
    if (*begin == '+')
        ++begin;
    // Integers are tried first so that 64-bit values keep all their digits, which a double could
    // not hold. "3.5" stops at the point, so end is not reached and the text is read again as a
    // real.
    auto [integerEnd, integerError] = std::from_chars(begin, end, number.integer);
    if (integerError == std::errc() && integerEnd == end)
        return S_OK;
    // A text of digits alone that is too big for 64 bits ends here and is not retried as a real.
    if (integerError == std::errc::result_out_of_range && integerEnd == end)
        return DISP_E_OVERFLOW;
    // from_chars reads in the C locale whatever the process's locale is.
    auto [realEnd, realError] = std::from_chars(begin, end, number.real);
    // Anything left over, as in "12 kg", is a mismatch; so is a lone plus sign, which leaves
    // nothing to read.
    if (realEnd != end || begin == end)
        return DISP_E_TYPEMISMATCH;
    if (realError == std::errc::result_out_of_range)
        return DISP_E_OVERFLOW;
    if (realError != std::errc())
        return DISP_E_TYPEMISMATCH;
    number.isReal = true;
    return S_OK;
}

HRESULT ReadNumber(const VARIANT& source, Number& number)
{
    const bool byReference = (source.vt & VT_BYREF) != 0;
    const VARTYPE type = VARTYPE(source.vt & ~VT_BYREF);
    // The pointer members share their storage, so testing plVal covers piVal, pllVal and pfltVal
    // as well.
    if (byReference && !source.plVal)
        return E_INVALIDARG;
    switch (type)
    {
    case VT_EMPTY:
        if (byReference)
            return DISP_E_TYPEMISMATCH;
        // An empty VARIANT reads as the integer 0 that Number starts with; ToText looks at the
        // source's type again to give an empty text instead of "0".
        return S_OK;
    case VT_I2:
        number.integer = byReference ? *source.piVal : source.iVal;
        return S_OK;
    case VT_BOOL:
        if (byReference)
            return DISP_E_TYPEMISMATCH;
        // Every nonzero value counts as true and becomes -1, the number VARIANT_TRUE stands for.
        number.integer = source.boolVal ? -1 : 0;
        return S_OK;
    case VT_I4:
        number.integer = byReference ? *source.plVal : source.lVal;
        return S_OK;
    case VT_I8:
        number.integer = byReference ? *source.pllVal : source.llVal;
        return S_OK;
    case VT_R4:
        number.isReal = true;
        number.real = byReference ? *source.pfltVal : source.fltVal;
        return S_OK;
    case VT_R8:
        if (byReference)
            return DISP_E_TYPEMISMATCH;
        number.isReal = true;
        number.real = source.dblVal;
        return S_OK;
    case VT_BSTR:
        if (byReference)
            return DISP_E_TYPEMISMATCH;
        return ParseNumber(source.bstrVal, number);
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

HRESULT ToInteger(const Number& number, LONGLONG low, LONGLONG high, LONGLONG& value)
{
    if (!number.isReal)
    {
        if (number.integer < low || number.integer > high)
            return DISP_E_OVERFLOW;
        value = number.integer;
        return S_OK;
    }
    // NaN would pass the range comparisons below, and casting it to an integer is undefined.
    if (!std::isfinite(number.real))
        return DISP_E_OVERFLOW;
    const double rounded = std::nearbyint(number.real); // the default mode: halves to even
    // The test against -double(low) is for 64 bits: double(high) rounds up to 2^63, so that value
    // would pass the last comparison, yet it does not fit. For 16 bits, 32767.4 rounds to 32767
    // and passes, while 32767.5 rounds to 32768 and is refused.
    if (rounded < double(low) || rounded >= -double(low) || rounded > double(high))
        return DISP_E_OVERFLOW;
    value = LONGLONG(rounded);
    return S_OK;
}

template <typename T>
BSTR NumberText(T value)
{
    char text[64];
    // Writes the shortest digits that read back as the same T, with a point in every locale.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    if (error != std::errc())
        return nullptr;
    return SysAllocStringUtf8(std::string_view(text, std::size_t(end - text)));
}

HRESULT ToText(const VARIANT& source, const Number& number, BSTR& text)
{
    // A VT_R4 goes back to float before printing: 0.1f then reads "0.1", where its double would
    // read "0.10000000149011612".
    if (source.vt == VT_EMPTY)
        text = SysAllocStringLen(nullptr, 0);
    else if (!number.isReal)
        text = NumberText(number.integer);
    else if ((source.vt & ~VT_BYREF) == VT_R4)
        text = NumberText(float(number.real));
    else
        text = NumberText(number.real);
    return text ? S_OK : E_OUTOFMEMORY;
}

} // namespace

HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, USHORT /*flags*/,
                          VARTYPE vt)
{
    if (!destination || !source)
        return E_INVALIDARG;
    // Also the way for types that ReadNumber refuses, such as objects, as long as no conversion is
    // asked for.
    if (source->vt == vt)
        return VariantCopy(destination, source);
    if (vt == VT_BSTR && source->vt == VT_BOOL)
        return DISP_E_TYPEMISMATCH; // text for a Boolean is a locale matter; not needed here
    Number number;
    if (const HRESULT hr = ReadNumber(*source, number); FAILED(hr))
        return hr;
    VARIANT result;
    VariantInit(&result);
    result.vt = vt;
    LONGLONG integer = 0;
    HRESULT hr = S_OK;
    switch (vt)
    {
    case VT_I2:
        // On failure integer is still 0, so the narrowing cast after each call is harmless; hr
        // decides whether the result is used.
        hr = ToInteger(number, std::numeric_limits<SHORT>::min(),
                       std::numeric_limits<SHORT>::max(), integer);
        result.iVal = SHORT(integer);
        break;
    case VT_I4:
        hr = ToInteger(number, std::numeric_limits<LONG>::min(),
                       std::numeric_limits<LONG>::max(), integer);
        result.lVal = LONG(integer);
        break;
    case VT_I8:
        hr = ToInteger(number, std::numeric_limits<LONGLONG>::min(),
                       std::numeric_limits<LONGLONG>::max(), integer);
        result.llVal = integer;
        break;
    case VT_BOOL:
        result.boolVal = (number.isReal ? number.real != 0.0 : number.integer != 0)
                             ? VARIANT_TRUE
                             : VARIANT_FALSE;
        break;
    case VT_R4:
    {
        const double value = number.isReal ? number.real : double(number.integer);
        // Infinities and NaN pass through to the float; a finite value beyond its range, such as
        // 1e39, is an overflow.
        if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
            hr = DISP_E_OVERFLOW;
        result.fltVal = float(value);
        break;
    }
    case VT_R8:
        result.dblVal = number.isReal ? number.real : double(number.integer);
        break;
    case VT_BSTR:
        hr = ToText(*source, number, result.bstrVal);
        break;
    default:
        hr = DISP_E_TYPEMISMATCH;
        break;
    }
    // Nothing has to be freed here: when ToText fails, bstrVal is null. The destination is still
    // untouched.
    if (FAILED(hr))
        return hr;
    VariantClear(destination); // may be source: everything needed was read above
    *destination = result;
    return S_OK;
}

HRESULT DispatchIdsOfNames(std::span<const DispatchMember> members, LPOLESTR* names, UINT count,
                           DISPID* ids)
{
    if (!names || !ids)
        return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i)
    {
        // Each name is looked up on its own, so one unknown name leaves DISPID_UNKNOWN in its
        // place and sets the overall result, while the others still get their ids. Among members
        // of equal name the first wins.
        ids[i] = DISPID_UNKNOWN;
        const std::string name = Utf16ToUtf8(names[i] ? names[i] : u"");
        for (const DispatchMember& member : members)
        {
            const std::string_view candidate(member.name);
            bool same = candidate.size() == name.size();
            for (std::size_t c = 0; same && c < name.size(); ++c)
            {
                const auto fold = [](char ch) {
                    // Folds ASCII letters only; the bytes of other UTF-8 characters have to match
                    // exactly.
                    return ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch;
                };
                same = fold(candidate[c]) == fold(name[c]);
            }
            if (same)
            {
                ids[i] = member.id;
                break;
            }
        }
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT DispatchArgument(const DISPPARAMS& parameters, UINT index, VARTYPE vt, VARIANT* value)
{
    if (index >= parameters.cArgs || !parameters.rgvarg)
        return DISP_E_BADPARAMCOUNT;
    // Overwrites value without freeing it, so it must own nothing on entry. On success the caller
    // clears it; when the conversion fails it stays VT_EMPTY.
    VariantInit(value);
    // index counts from the first argument as the caller wrote it, while rgvarg holds the last one
    // first: of three arguments, index 0 reads rgvarg[2].
    return VariantChangeType(value, &parameters.rgvarg[parameters.cArgs - 1 - index], 0, vt);
}

HRESULT DispatchCall(IDispatch* target, DISPID member, std::span<const VARIANT> arguments,
                     VARIANT* result)
{
    if (!target)
        return E_POINTER;
    // The callee reads the arguments only; a shallow copy in reverse order is enough.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    // The array owns neither texts nor references; they stay with the caller's arguments, which
    // must outlive the call, and the vector's end releases none of them.
    DISPPARAMS parameters{reversed.data(), nullptr, UINT(reversed.size()), 0};
    return target->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters,
                          result, nullptr, nullptr);
}
