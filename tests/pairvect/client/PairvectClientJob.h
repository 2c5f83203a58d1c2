#pragma once
// A client's job object with its four custom views, as the client tests use it.

#include "pairvect/mcom/Mcom.h"
#include "pairvect/module/Pairvect.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

/// One job with its four custom views; released when it goes.
struct Job
{
    IVasp70* vasp = nullptr;
    IPairvect2* pairvect = nullptr;
    ICoExclude3* exclude = nullptr;
    ICoNormalise* normalise = nullptr;

    Job()
    {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(u"Marvent7.Pairvection", &clsid), S_OK);
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IVasp70,
                                   reinterpret_cast<void**>(&vasp)),
                  S_OK);
        EXPECT_EQ(vasp->QueryInterface(IID_IPairvect2, reinterpret_cast<void**>(&pairvect)), S_OK);
        EXPECT_EQ(vasp->QueryInterface(IID_ICoExclude3, reinterpret_cast<void**>(&exclude)), S_OK);
        EXPECT_EQ(vasp->QueryInterface(IID_ICoNormalise, reinterpret_cast<void**>(&normalise)),
                  S_OK);
    }
    ~Job()
    {
        for (IUnknown* view : std::initializer_list<IUnknown*>{normalise, exclude, pairvect, vasp})
            if (view)
                view->Release();
    }
    Job(const Job&) = delete;

    SHORT Status() const
    {
        SHORT status = -1;
        EXPECT_EQ(vasp->GetStatus(&status), S_OK);
        return status;
    }
    /// The error code that GetErrorCode gives (0 outside the error state).
    SHORT Error() const
    {
        SHORT code = -1;
        LONG answer = -1;
        EXPECT_EQ(vasp->GetErrorCode(&code, &answer), S_OK);
        return code;
    }
    SHORT ProgressEvents() const
    {
        SHORT count = -1;
        EXPECT_EQ(pairvect->GetNoOfProgressEvents(&count), S_OK);
        return count;
    }
    /// Adds a width x height map of pixels (or none) with nLength values.
    LONG AddMap(SHORT width, SHORT height, bool pixels = true, LONG length = -1)
    {
        std::vector<SHORT> image(std::size_t(width > 0 && height > 0 ? width * height : 1), 7);
        AlgSpotMap record{};
        record.nImageWidth = width;
        record.nImageHeight = height;
        record.dye = DYE_CY3;
        LONG answer = -1;
        EXPECT_EQ(pairvect->AddSpotMap(&record, pixels ? image.data() : nullptr,
                                       length < 0 ? LONG(image.size()) : length, &answer),
                  S_OK);
        return answer;
    }
};

/// Calls method on a view with the answer's address and gives the answer.
template <typename F>
LONG Answer(F method)
{
    LONG answer = -1;
    EXPECT_EQ(method(&answer), S_OK);
    return answer;
}

