#pragma once
// A small in-process server for the runtime's tests: a counter class that fires events from
// several threads to the sinks advised to it.

#include "pairvect/mcom/McomInterfaces.h"

inline constexpr CLSID CLSID_McomTestCounter = {
    0x6B1E0D52, 0x3C47, 0x4A0E, {0x9D, 0x21, 0x5F, 0x60, 0x8A, 0x11, 0xC3, 0x01}};
inline constexpr IID IID_ITestCounter = {
    0x6B1E0D52, 0x3C47, 0x4A0E, {0x9D, 0x21, 0x5F, 0x60, 0x8A, 0x11, 0xC3, 0x02}};
inline constexpr IID DIID_ITestCounterEvents = {
    0x6B1E0D52, 0x3C47, 0x4A0E, {0x9D, 0x21, 0x5F, 0x60, 0x8A, 0x11, 0xC3, 0x03}};

inline constexpr const char* kTestCounterProgId = "McomTest.Counter.1";
inline constexpr const char* kTestCounterVersionIndependentProgId = "McomTest.Counter";

/// Event "Ticked" (thread number, sequence number), both VT_I4.
inline constexpr DISPID kTickedEvent = 1;

struct ITestCounter : IUnknown
{
    /// Fires Ticked eventsPerThread times from each of threads threads; returns when all ended.
    virtual HRESULT FireEvents(LONG threads, LONG eventsPerThread) = 0;
    /// Live objects of the library.
    virtual HRESULT GetLiveObjects(LONG* count) = 0;
};
