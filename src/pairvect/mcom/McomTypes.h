/*
 * Fixes the widths, identifiers and numeric codes that the mcom interfaces are built on. An
 * HRESULT carries success or failure in its sign, which SUCCEEDED and FAILED read and MakeHResult
 * produces from an unsigned literal. The registry's codes are a separate, non-negative numbering
 * that HRESULT_FROM_WIN32 brings into the first. IID and CLSID are the same type as GUID, so one
 * comparison serves them both.
 */
#pragma once
// Fixed-width types, result codes and identifiers of the mcom runtime. Interfaces never use C++
// long (8 bytes here) nor wchar_t (4 bytes here): every width below is the one peers expect.

#include <cstdint>
#include <cstring>

using HRESULT = std::int32_t;
using SCODE = std::int32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using FLOAT = float;
using DOUBLE = double;
using DISPID = std::int32_t;
using LCID = std::uint32_t;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

// All 16 bits set, so that a bitwise not turns one value into the other. Test against
// VARIANT_FALSE, since a peer may hand over another nonzero value.
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

/// A 128-bit identifier; its memory layout is that of the usual little-endian byte form.
struct GUID
{
    // The first three fields are integers in the machine's byte order, the last eight bytes a
    // plain sequence; this is why the text form cannot be copied straight into the struct.
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
// 4 + 2 + 2 + 8 bytes leave no room for padding, which the bytewise comparison below depends on:
// padding bytes could differ between equal identifiers.
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool operator==(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    return a == b;
}

constexpr bool SUCCEEDED(HRESULT hr)
{
    // Success is more than S_OK: S_FALSE is 1 and passes too, so comparing with S_OK is a stricter
    // test than this one.
    return hr >= 0;
}

constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}

/// The result code that carries a system error code (the registry's codes among them).
constexpr HRESULT HRESULT_FROM_WIN32(DWORD code)
{
    // Zero stays S_OK; without that case it would become the failure 0x80070000. Otherwise the low
    // 16 bits are kept under 0x8007: ERROR_FILE_NOT_FOUND, 2, gives 0x80070002, and
    // ERROR_ACCESS_DENIED, 5, gives the same value as E_ACCESSDENIED.
    return code == 0 ? 0 : HRESULT((code & 0xFFFFu) | 0x80070000u);
}

constexpr HRESULT MakeHResult(std::uint32_t value)
{
    // The failure codes are written as unsigned literals above the range of a 32-bit signed
    // integer. The cast keeps their bits, so 0x80004005 becomes -2147467259 and FAILED holds for
    // it.
    return HRESULT(value);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
inline constexpr HRESULT E_ABORT = MakeHResult(0x80004004u);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFFu);
inline constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005u);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154u);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHResult(0x80040200u);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = MakeHResult(0x80040201u);
inline constexpr HRESULT CO_E_CLASSSTRING = MakeHResult(0x800401F3u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeHResult(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = MakeHResult(0x800401F9u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHResult(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHResult(0x80020006u);
// What the VARIANT conversions answer for a number that does not fit the wanted type, as distinct
// from DISP_E_TYPEMISMATCH for a value that is no number.
inline constexpr HRESULT DISP_E_OVERFLOW = MakeHResult(0x8002000Au);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHResult(0x8002000Eu);

// System error codes, as the registry functions return them.
inline constexpr LONG ERROR_SUCCESS = 0;
// These codes are positive, so SUCCEEDED would hold for each of them. Compare them with
// ERROR_SUCCESS, or pass them through HRESULT_FROM_WIN32 before returning them as an HRESULT.
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_WRITE_FAULT = 29;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_BADDB = 1009;
inline constexpr LONG ERROR_BADKEY = 1010;

inline constexpr IID IID_NULL = {0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDispatch = {
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IGlobalInterfaceTable = {
    0x00000146, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr CLSID CLSID_StdGlobalInterfaceTable = {
    0x00000323, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Class contexts: only in-process servers exist here.
inline constexpr DWORD CLSCTX_INPROC_SERVER = 1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 16;
// A union of flags: 1 + 4 + 16. CLSCTX_ALL adds the handler's 2 and makes 23, so test for a
// context with a bitwise and, not with equality.
inline constexpr DWORD CLSCTX_SERVER = 21;
inline constexpr DWORD CLSCTX_ALL = 23;

// Zero is no bit that can be tested: multithreaded means that the COINIT_APARTMENTTHREADED bit is
// absent.
inline constexpr DWORD COINIT_MULTITHREADED = 0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 2;

inline constexpr DWORD REGCLS_SINGLEUSE = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;

// Entry points of a library, found with dlsym; exported with C names.
#define MCOM_EXPORT extern "C" __attribute__((visibility("default")))
