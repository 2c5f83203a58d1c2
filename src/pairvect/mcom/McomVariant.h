#pragma once
// The VARIANT subset and the helpers around late-bound calls.

#include "pairvect/mcom/McomInterfaces.h"

#include <span>

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_I8 = 20;
inline constexpr VARTYPE VT_BYREF = 0x4000;

inline constexpr WORD DISPATCH_METHOD = 1;
inline constexpr WORD DISPATCH_PROPERTYGET = 2;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x400;
inline constexpr DISPID DISPID_UNKNOWN = -1;

/// 16 bytes: the type, three reserved words, then the value.
struct VARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union
    {
        LONGLONG llVal;
        LONG lVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SHORT* piVal;
        LONG* plVal;
        FLOAT* pfltVal;
        LONGLONG* pllVal;
    };
};
static_assert(sizeof(VARIANT) == 16);

using VARIANTARG = VARIANT;

/// The arguments of a call: rgvarg holds them in reverse order (the last one first).
struct DISPPARAMS
{
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

/// Exception details of a failed call; present for the signature, never filled here.
struct EXCEPINFO
{
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    void* pfnDeferredFillIn;
    SCODE scode;
};

void VariantInit(VARIANT* variant);
/// Frees a BSTR, releases an interface, and leaves the variant empty.
HRESULT VariantClear(VARIANT* variant);
/// Clears destination, then copies source deeply (BSTR copied, interfaces AddRef'd).
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);
/// Converts between the numbers (range checked: DISP_E_OVERFLOW), VT_BOOL and VT_BSTR (C
/// locale), also from a VT_BYREF number; destination may be source. Other pairs give
/// DISP_E_TYPEMISMATCH. Reals become integers rounded to the nearest, halves to even.
HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, USHORT flags, VARTYPE vt);

/// One member of a late-bound interface.
struct DispatchMember
{
    const char* name;
    DISPID id;
};

/// GetIDsOfNames over a table: names compare without regard to ASCII case; unknown names get
/// DISPID_UNKNOWN and the call DISP_E_UNKNOWNNAME.
HRESULT DispatchIdsOfNames(std::span<const DispatchMember> members, LPOLESTR* names, UINT count,
                           DISPID* ids);
/// The argument at position index in declared order, converted to vt into value (which the
/// caller clears); DISP_E_BADPARAMCOUNT when there is none.
HRESULT DispatchArgument(const DISPPARAMS& parameters, UINT index, VARTYPE vt, VARIANT* value);
/// Calls method member of target with arguments given in declared order.
HRESULT DispatchCall(IDispatch* target, DISPID member, std::span<const VARIANT> arguments,
                     VARIANT* result = nullptr);
