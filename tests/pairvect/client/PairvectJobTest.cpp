/*
 * Drives a job object through its custom views and through IDispatch and checks the answer, status
 * and error code that calls leave behind. Bring puts a new job into a named state, a table row
 * makes one call, and the job is then asked for its status and error. Batch rows run twice,
 * through CallCustom and CallLate, so both routes must agree. Other tests cover progress event
 * counts, picking references, event sinks and the database login. The fixture has to register the
 * library before a Job is built, because Job finds its class by ProgID.
 */
#include "McomTestObjects.h"
#include "PairvectClientJob.h"
#include "PairvectTestSupport.h"
#include "pairvect/gelimagedb/GelImageDatabase.h"
#include "pairvect/mcom/Mcom.h"
#include "pairvect/module/Pairvect.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <variant>

namespace {

// The tables depend on this size: row 80 and column 100 are the first ones outside the image, and
// a second map of height 79 does not match.
constexpr SHORT kWidth = 100;
constexpr SHORT kHeight = 80;

/// Brings a fresh job into a named state.
void Bring(Job& job, const std::string& state)
{
    // The resulting status is 0 for "new", 1 for "collecting", 2 for "ready" and the map states,
    // and 5 with error code 2 for "failed".
    LONG answer = 0;
    if (state == "collecting")
        job.vasp->SetNoOfGelImages(2, &answer);
    else if (state == "ready")
        job.pairvect->PrepareDetection(0, &answer);
    else if (state == "failed")
        job.vasp->SetNoOfGelImages(0, &answer);
    else if (state == "mapped" || state == "imageless" || state == "mapped2")
    {
        // The job has to be prepared first, since a new job refuses maps. "imageless" then passes
        // a null pixel pointer together with the full length, so the map has a size but no pixels.
        job.pairvect->PrepareDetection(0, &answer);
        answer = job.AddMap(kWidth, kHeight, state != "imageless");
        if (state == "mapped2")
            answer = job.AddMap(kWidth, kHeight);
    }
    else
    {
        // A misspelt state name fails here; otherwise it would silently test a new job.
        ASSERT_EQ(state, "new");
    }
    // "new" makes no call and "failed" is reached by a refused call, so neither has an answer of 1
    // to check.
    if (state != "new" && state != "failed")
    {
        // A fatal failure leaves only Bring; the calling test goes on with the job as it is.
        ASSERT_EQ(answer, 1) << state;
    }
}

using Arg = std::variant<long long, double, std::string>;

/// Out parameters of the batch methods by dispid.
VARTYPE OutType(DISPID id)
{
    // VT_EMPTY means that the method has no out parameter besides the answer, and CallLate then
    // adds no reference argument. Dispid 13 is not listed because it hands its value back as the
    // call's result.
    if (id >= 14 && id <= 19)
        return VT_I2;
    if (id == 20)
        return VT_R4;
    if (id == 32)
        return VT_I8;
    return VT_EMPTY;
}

/// Calls batch method id through the custom interface.
HRESULT CallCustom(IVasp70& v, DISPID id, const std::vector<Arg>& args, LONG* answer)
{
    // Keeps the strings alive until the method has returned, since t hands out only the raw BSTR.
    // Holding them by pointer keeps each Text in place when the vector grows.
    std::vector<std::unique_ptr<Text>> texts;
    // The cast to SHORT would cut a larger number silently, so rows keep these arguments within 16
    // bits. std::get throws if the row holds another type at that position.
    const auto i = [&](std::size_t k) { return SHORT(std::get<long long>(args[k])); };
    const auto l = [&](std::size_t k) { return LONGLONG(std::get<long long>(args[k])); };
    const auto f = [&](std::size_t k) {
        // Accepts both kinds of number, so a row may write 1000LL or 1.5 for a FLOAT parameter.
        return std::holds_alternative<double>(args[k]) ? float(std::get<double>(args[k]))
                                                       : float(std::get<long long>(args[k]));
    };
    const auto t = [&](std::size_t k) {
        texts.push_back(std::make_unique<Text>(std::get<std::string>(args[k])));
        return texts.back()->b;
    };
    // These receive the getters' out values and are then dropped; the batch table compares only
    // answer, status and error.
    SHORT s = 0;
    FLOAT r = 0.0f;
    LONGLONG ll = 0;
    switch (id)
    {
    case 1: return v.SetGelImage(i(0), t(1), i(2), answer);
    case 2: return v.SetResultPath(t(0), i(1), answer);
    case 3: return v.SetEstNoOfSpots(i(0), answer);
    case 4: return v.SetThresholdMode(i(0), answer);
    case 5: return v.SetThresholdValue(f(0), answer);
    case 6: return v.SetAreaOfInterest(i(0), i(1), i(2), i(3), answer);
    case 7: return v.SetFilterVolumeLimit(f(0), answer);
    case 8: return v.SetFilterAreaLimit(f(0), answer);
    case 9: return v.SetFilterPeakHeightLimit(f(0), answer);
    case 10: return v.SetFilterHiMassSlopeLimit(f(0), answer);
    case 11: return v.SetFilterLowMassSlopeLimit(f(0), answer);
    case 12: return v.Start(answer);
    case 14: return v.GetImageHeight(&s, answer);
    case 15: return v.GetImageWidth(&s, answer);
    case 16: return v.GetErrorCode(&s, answer);
    case 17: return v.GetNoOfSpots(&s, answer);
    case 18: return v.GetNoOfExcludedSpots(&s, answer);
    case 19: return v.GetNoOfSimilarSpots(&s, answer);
    case 20: return v.GetThresholdValue(&r, answer);
    case 21: return v.SetAbundanceMode(i(0), answer);
    case 22: return v.SetNoOfGelImages(i(0), answer);
    case 23: return v.SetChemType(i(0), answer);
    case 24: return v.SetAutodetectPickReferences(LONG(l(0)), answer);
    case 25: return v.SetDbInfo(t(0), t(1), t(2), answer);
    case 26: return v.SetProject(l(0), answer);
    case 27: return v.SetVaspWsName(t(0), answer);
    case 28: return v.SetGelImageDB(l(0), l(1), l(2), answer);
    case 29: return v.SetExclusionArea(i(0), i(1), i(2), i(3), answer);
    case 30: return v.SetFilterPeakHeightLowLimit(f(0), answer);
    case 31: return v.SetFilterPeakHeightHighLimit(f(0), answer);
    case 32: return v.GetVaspWsId(&ll, answer);
    // An id without a case is a mistake in the table. E_FAIL also trips the caller's S_OK check.
    default: ADD_FAILURE() << "no batch method " << id; return E_FAIL;
    }
}

/// Calls batch method id late-bound: whole numbers as VT_I4, others as VT_R8.
HRESULT CallLate(IDispatch& d, DISPID id, const std::vector<Arg>& args, LONG* answer)
{
    // Arguments stay in declared order, and an out parameter takes one more element at the end.
    // Dispid 14 without arguments thus still passes one value, the reference.
    std::vector<VARIANT> values(args.size() + (OutType(id) != VT_EMPTY ? 1 : 0));
    for (VARIANT& value : values)
        VariantInit(&value);
    for (std::size_t k = 0; k < args.size(); ++k)
    {
        if (const auto* whole = std::get_if<long long>(&args[k]))
        {
            // Whole numbers go as VT_I4 even where the method takes a FLOAT, SHORT or LONGLONG, so
            // the called side has to convert: 1000LL for dispid 5 arrives as an integer. A value
            // beyond 32 bits would be cut here.
            values[k].vt = VT_I4;
            values[k].lVal = LONG(*whole);
        }
        else if (const auto* real = std::get_if<double>(&args[k]))
        {
            values[k].vt = VT_R8;
            values[k].dblVal = *real;
        }
        else
        {
            values[k].vt = VT_BSTR;
            values[k].bstrVal = SysAllocStringUtf8(std::get<std::string>(args[k]));
        }
    }
    // Eight bytes hold any of the out types, VT_I2, VT_R4 or VT_I8, so one variable serves them.
    // It has to outlive the call, because the argument carries only its address.
    LONGLONG out = 0;
    if (OutType(id) != VT_EMPTY)
    {
        values.back().vt = VT_BYREF | OutType(id);
        // The pointer members of a VARIANT share storage, so the address set through pllVal is
        // also what a callee reads through piVal or pfltVal. The tag tells it how many bytes to
        // write.
        values.back().pllVal = &out;
    }
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = DispatchCall(&d, id, values, &result);
    // Late-bound, the answer is not an argument but the call's result, and it must be a VT_I4
    // before lVal means anything.
    EXPECT_EQ(result.vt, VT_I4);
    *answer = result.lVal;
    // Stops at args.size(): the texts among the arguments own memory, while a trailing reference
    // only points at out.
    for (std::size_t k = 0; k < args.size(); ++k)
        VariantClear(&values[k]);
    return hr;
}

// One call on a job in the given state, with the answer it must give and the status and error code
// read afterwards.
struct BatchRow
{
    const char* state;
    DISPID id;
    std::vector<Arg> args;
    LONG answer;
    SHORT status;
    SHORT error;
};

class PairvectJob : public ::testing::Test
{
protected:
    PairvectJob()
    {
        // A constructor cannot use fatal assertions, so a failed registration is only recorded,
        // with the tool's error output. m_registry is a member and therefore already exists when
        // this runs.
        const CommandResult result = RunCommand({MCOM_REGSVR, PAIRVECT_LIBRARY});
        EXPECT_EQ(result.exitCode, 0) << result.errors;
    }

    ScopedRegistry m_registry;
};

TEST_F(PairvectJob, BatchMethodsFollowTheStateMachineEarlyAndLateBound)
{
    // The lengths add up to 3 + 252 + 4 = 259 and 3 + 253 + 4 = 260. The rows below accept the
    // first and refuse the second with error code 2, which pins the limit at 259 UTF-16 units.
    const std::string path259 = "/r/" + std::string(252, 'a') + ".xml";
    const std::string path260 = "/r/" + std::string(253, 'a') + ".xml";
    ASSERT_EQ(Utf8ToUtf16(path259).size(), 259u);
    // A refusal comes in two kinds. Dispid 4 with 11 answers 0 and leaves a collecting job at
    // status 1, while dispid 3 with 10001 answers 0 and moves it to status 5 with code 2. Limits
    // appear as neighbouring rows, such as 10000 accepted and 10001 refused, so changing a limit
    // means changing both rows.
    const std::vector<BatchRow> rows = {
        {"new", 22, {0LL}, 0, 5, 2},
        {"new", 22, {2LL}, 1, 1, 0},
        {"collecting", 22, {2LL}, 0, 1, 0},
        {"new", 2, {"/r/a.xml", 1LL}, 0, 0, 0},
        {"collecting", 2, {"/r/a.xml", 1LL}, 1, 1, 0},
        {"collecting", 2, {"/r/a.XML", 1LL}, 1, 1, 0},
        {"collecting", 2, {"/r/a.Xml", 1LL}, 0, 5, 7},
        {"collecting", 2, {"/r/a.xml", 2LL}, 0, 5, 7},
        {"collecting", 2, {"", 1LL}, 0, 5, 2},
        {"collecting", 2, {path259, 1LL}, 1, 1, 0},
        {"collecting", 2, {path260, 1LL}, 0, 5, 2},
        {"collecting", 3, {10000LL}, 1, 1, 0},
        {"collecting", 3, {10001LL}, 0, 5, 2},
        {"collecting", 3, {0LL}, 0, 5, 2},
        {"failed", 3, {5LL}, 0, 5, 2},
        {"collecting", 4, {10LL}, 1, 1, 0},
        {"collecting", 4, {11LL}, 0, 1, 0},
        {"collecting", 4, {-1LL}, 0, 1, 0},
        {"new", 4, {1LL}, 0, 0, 0},
        {"collecting", 5, {1.5}, 1, 1, 0},
        {"collecting", 5, {0.5}, 0, 1, 0},
        {"ready", 5, {1000LL}, 1, 2, 0},
        {"collecting", 5, {1000.5}, 0, 1, 0},
        {"mapped", 6, {0LL, 0LL, 0LL, 0LL}, 1, 2, 0},
        {"ready", 6, {10LL, 10LL, 20LL, 20LL}, 1, 2, 0}, // no spot map 1: nothing to check
        {"mapped", 6, {10LL, 10LL, 20LL, 20LL}, 1, 2, 0},
        {"mapped", 6, {10LL, 10LL, 10LL, 20LL}, 0, 2, 0}, // edges must differ here
        {"mapped", 6, {10LL, 10LL, 20LL, 80LL}, 0, 2, 0}, // bottom outside
        {"mapped", 6, {-1LL, 10LL, 20LL, 20LL}, 0, 2, 0},
        {"imageless", 6, {10LL, 10LL, 20LL, 20LL}, 0, 5, 3},
        {"collecting", 6, {10LL, 10LL, 20LL, 20LL}, 0, 1, 0},
        {"collecting", 7, {0LL}, 1, 1, 0},
        {"collecting", 7, {-1LL}, 0, 1, 0},
        {"collecting", 7, {1e15}, 1, 1, 0},
        {"collecting", 7, {1e16}, 0, 1, 0},
        {"collecting", 8, {1e10}, 1, 1, 0},
        {"collecting", 8, {2e10}, 0, 1, 0},
        {"collecting", 9, {500LL}, 1, 1, 0},
        {"failed", 9, {500LL}, 0, 5, 2},
        {"collecting", 10, {1e6}, 1, 1, 0},
        {"collecting", 11, {1.5e6}, 0, 1, 0},
        {"ready", 14, {}, 0, 5, 8},
        {"imageless", 14, {}, 0, 5, 1},
        {"mapped", 15, {}, 1, 2, 0},
        {"collecting", 14, {}, 0, 1, 0},
        {"failed", 16, {}, 1, 5, 2},
        {"new", 16, {}, 0, 0, 0},
        {"mapped", 17, {}, 0, 2, 0},
        {"mapped", 18, {}, 0, 2, 0},
        {"mapped", 19, {}, 0, 2, 0},
        {"mapped", 20, {}, 0, 2, 0},
        {"collecting", 21, {1LL}, 1, 1, 0},
        {"collecting", 21, {2LL}, 0, 1, 0},
        {"collecting", 23, {1LL}, 1, 1, 0},
        {"collecting", 23, {2LL}, 0, 1, 0},
        {"failed", 24, {1LL}, 1, 5, 2},
        {"collecting", 25, {"db", "user", "pw"}, 0, 1, 0},
        {"collecting", 26, {7LL}, 0, 1, 0},
        {"collecting", 27, {"ws"}, 0, 1, 0},
        {"collecting", 28, {1LL, 2LL, 3LL}, 0, 1, 0},
        {"ready", 28, {1LL, 2LL, 3LL}, 0, 5, 1},
        {"new", 28, {1LL, 2LL, 3LL}, 0, 5, 1},
        {"failed", 28, {1LL, 2LL, 3LL}, 0, 5, 1},
        {"collecting", 29, {1LL, 2LL, 3LL, 4LL}, 0, 1, 0},
        {"collecting", 30, {500LL}, 1, 1, 0},
        {"collecting", 31, {100LL}, 1, 1, 0},
        {"collecting", 31, {-1LL}, 0, 1, 0},
        {"collecting", 32, {}, 0, 1, 0},
    };
    for (const BatchRow& row : rows)
        for (const bool late : {false, true})
        {
            SCOPED_TRACE(std::string(row.state) + " dispid " + std::to_string(row.id)
                         + (late ? " late-bound" : ""));
            // A new job for each route keeps an error state left by one call from affecting the
            // next.
            Job job;
            Bring(job, row.state);
            // Starts at -1, which is neither of the expected answers 0 and 1, so a call that
            // leaves it unwritten is noticed.
            LONG answer = -1;
            // A refused call still returns S_OK; the refusal shows in the answer, not in the
            // HRESULT.
            EXPECT_EQ(late ? CallLate(*job.vasp, row.id, row.args, &answer)
                           : CallCustom(*job.vasp, row.id, row.args, &answer),
                      S_OK);
            EXPECT_EQ(answer, row.answer);
            EXPECT_EQ(job.Status(), row.status);
            EXPECT_EQ(job.Error(), row.error);
        }
}

TEST_F(PairvectJob, LateBoundArgumentsOutOfRangeChangeNothing)
{
    Job job;
    Bring(job, "collecting");
    VARIANT tooLarge;
    VariantInit(&tooLarge);
    tooLarge.vt = VT_I4;
    tooLarge.lVal = 40000; // no short
    VARIANT result;
    VariantInit(&result);
    // 40000 exceeds the SHORT maximum of 32767, so converting the argument fails before the method
    // can judge it. That is why the status stays 1, whereas 10001 fits a SHORT, reaches the method
    // and causes an error state.
    EXPECT_EQ(DispatchCall(job.vasp, 3, {&tooLarge, 1}, &result), DISP_E_OVERFLOW);
    EXPECT_EQ(job.Status(), 1);
    // Dispid 3 takes one argument; an empty list is refused by its count.
    EXPECT_EQ(DispatchCall(job.vasp, 3, {}, &result), DISP_E_BADPARAMCOUNT);
    // GetImageHeight's out value through a reference, the answer through the result.
    Job mapped;
    Bring(mapped, "mapped");
    SHORT height = 0;
    VARIANT out;
    VariantInit(&out);
    // The tag must match the pointer member set next: the callee writes a SHORT through it
    // straight into height.
    out.vt = VT_BYREF | VT_I2;
    out.piVal = &height;
    ASSERT_EQ(DispatchCall(mapped.vasp, 14, {&out, 1}, &result), S_OK);
    EXPECT_EQ(result.lVal, 1);
    EXPECT_EQ(height, kHeight);
    VARIANT status;
    VariantInit(&status);
    // Unlike the other getters here, dispid 13 takes no reference: the status itself is the
    // result, as a VT_I2, and is 2 for a job with a map.
    ASSERT_EQ(DispatchCall(mapped.vasp, 13, {}, &status), S_OK);
    EXPECT_EQ(status.vt, VT_I2);
    EXPECT_EQ(status.iVal, 2);
}

TEST_F(PairvectJob, ManualMeasurementWithoutArgumentsChangesNothing)
{
    Job job;
    Bring(job, "mapped");
    LONG answer = -1;
    // Null pointers for the set, contour, spots and maps must give answer 0 without an error
    // state, although the count claims one spot.
    EXPECT_EQ(job.pairvect->DetectSpot(nullptr, nullptr, nullptr, nullptr, 1, nullptr, nullptr,
                                       &answer),
              S_OK);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(job.Status(), 2);
    // This call has to come after the status check above, because it leaves the job with error
    // code 1.
    EXPECT_EQ(job.vasp->Reserved(1, 2, 3, 4, &answer), S_OK);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(job.Error(), 1);
}

// The call is a function instead of a dispid and arguments, because these methods sit on different
// views and take structures that Arg cannot hold.
struct InteractiveRow
{
    const char* what;
    const char* state;
    std::function<LONG(Job&)> call;
    LONG answer;
    SHORT status;
    SHORT error;
};

// Hands count spots to AddSpotData, with indexes naming the map of each spot, counted from 1. On a
// job with two maps, {1, 2} and {2, 1} are accepted, while {1, 1} repeats a map and {2, 3} goes
// past the last.
LONG AddSpots(Job& job, SHORT count, std::vector<SHORT> indexes, bool contour = true)
{
    SpotSet40 set{};
    Contour outline{3, 4, nullptr};
    std::vector<Spot> spots(std::size_t(count), Spot{100, 20, 0.0f, 0.0f});
    // Makes the list exactly count long, so the callee can read count entries; a shorter list is
    // filled up with map 1.
    indexes.resize(std::size_t(count), 1);
    return Answer([&](LONG* a) {
        return job.pairvect->AddSpotData(&set, contour ? &outline : nullptr, count, spots.data(),
                                         indexes.data(), a);
    });
}

TEST_F(PairvectJob, InteractiveAndFilterMethodsFollowTheStateMachine)
{
    // The outer call only packs the edges and picks the method. The returned function runs later,
    // from the table loop, so it captures by value; the inner lambda runs inside Answer and may
    // refer to locals.
    const auto area = [](SHORT l, SHORT t, SHORT r, SHORT b, bool exclude) {
        return [=](Job& j) {
            AreaOfInterest rect{l, t, r, b};
            return Answer([&](LONG* a) {
                return exclude ? j.exclude->SetExcludeArea(&rect, a)
                               : j.exclude->SetAreaOfInterest(&rect, a);
            });
        };
    };
    const auto pick = [](SHORT x, SHORT y) {
        return [=](Job& j) {
            // The first value is the radius, then column and row. The rows refuse column 0 and
            // column 100 with error code 2 and accept (99, 79), the last pixel of the image.
            PickingReference reference{3, x, y};
            return Answer([&](LONG* a) { return j.exclude->AddPickReference(&reference, a); });
        };
    };
    const auto filter = [](float areaLimit) {
        return [=](Job& j) {
            // The values are assigned by position, so a change in the field order of ExcludeFilter
            // would shift them without a compiler error. Only the third varies between rows.
            ExcludeFilter rules{0.0f, 500.0f, areaLimit, 0.0f, 0.0f, 0, 1, 1, 0, 0, 1};
            return Answer([&](LONG* a) { return j.exclude->SetExcludeFilterParameters(&rules, a); });
        };
    };
    // Equal left and right edges are accepted here, though dispid 6 refuses the same rectangle on
    // the batch interface; reversed edges are still refused. A 4 x 3 map needs 12 values, so a
    // length of 11 leads to error code 2. Adding a map to a collecting job is allowed and moves it
    // from status 1 to 2.
    const std::vector<InteractiveRow> rows = {
        {"prepare detection", "new", [](Job& j) { return Answer([&](LONG* a) { return j.pairvect->PrepareDetection(0, a); }); }, 1, 2, 0},
        {"prepare twice", "ready", [](Job& j) { return Answer([&](LONG* a) { return j.pairvect->PrepareDetection(1, a); }); }, 0, 2, 0},
        {"prepare exclude", "new", [](Job& j) { return Answer([&](LONG* a) { return j.exclude->PrepareExcludeFilter(a); }); }, 1, 2, 0},
        {"prepare normalise", "new", [](Job& j) { return Answer([&](LONG* a) { return j.normalise->PrepareNormalisation(a); }); }, 1, 2, 0},
        {"map while new", "new", [](Job& j) { return j.AddMap(4, 3); }, 0, 0, 0},
        {"map while collecting", "collecting", [](Job& j) { return j.AddMap(4, 3); }, 1, 2, 0},
        {"map one value short", "ready", [](Job& j) { return j.AddMap(4, 3, true, 11); }, 0, 5, 2},
        {"map without width", "ready", [](Job& j) { return j.AddMap(0, 3); }, 0, 5, 2},
        {"map of another size", "mapped", [](Job& j) { return j.AddMap(kWidth, 79); }, 0, 5, 4},
        {"spots in order", "mapped2", [](Job& j) { return AddSpots(j, 2, {1, 2}); }, 1, 2, 0},
        {"spots swapped", "mapped2", [](Job& j) { return AddSpots(j, 2, {2, 1}); }, 1, 2, 0},
        {"spot map twice", "mapped2", [](Job& j) { return AddSpots(j, 2, {1, 1}); }, 0, 2, 0},
        {"spot map beyond", "mapped2", [](Job& j) { return AddSpots(j, 2, {2, 3}); }, 0, 2, 0},
        {"too few spots", "mapped2", [](Job& j) { return AddSpots(j, 1, {1}); }, 0, 2, 0},
        {"no contour", "mapped2", [](Job& j) { return AddSpots(j, 2, {1, 2}, false); }, 0, 2, 0},
        {"area with equal edges", "mapped", area(10, 10, 10, 20, false), 1, 2, 0},
        {"area reversed", "mapped", area(20, 10, 10, 20, false), 0, 2, 0},
        {"area without image", "imageless", area(10, 10, 20, 20, false), 0, 5, 3},
        {"exclude area", "mapped", area(10, 10, 10, 20, true), 1, 2, 0},
        {"exclude area outside", "mapped", area(10, 10, 100, 20, true), 0, 2, 0},
        {"pick without map", "ready", pick(5, 5), 0, 5, 8},
        {"pick without image", "imageless", pick(5, 5), 0, 5, 3},
        {"pick at column 0", "mapped", pick(0, 5), 0, 5, 2},
        {"pick at the width", "mapped", pick(kWidth, 5), 0, 5, 2},
        {"pick inside", "mapped", pick(kWidth - 1, kHeight - 1), 1, 2, 0},
        {"filter rules", "collecting", filter(10.0f), 1, 1, 0},
        {"filter rules while new", "new", filter(10.0f), 0, 0, 0},
        {"filter area limit negative", "ready", filter(-1.0f), 0, 2, 0},
        {"algorithm 1", "new", [](Job& j) { return Answer([&](LONG* a) { return j.pairvect->SetCurrentAlgorithm(1, a); }); }, 0, 0, 0},
        {"algorithm 50", "new", [](Job& j) { return Answer([&](LONG* a) { return j.pairvect->SetCurrentAlgorithm(50, a); }); }, 1, 0, 0},
        {"algorithm 60 later", "collecting", [](Job& j) { return Answer([&](LONG* a) { return j.pairvect->SetCurrentAlgorithm(60, a); }); }, 0, 1, 0},
        {"stop while not running", "mapped", [](Job& j) { return Answer([&](LONG* a) { return j.pairvect->StopAlgorithm(a); }); }, 0, 2, 0},
        {"ok to close", "mapped", [](Job& j) { return Answer([&](LONG* a) { return j.pairvect->OkToClose(a); }); }, 1, 2, 0},
        {"detected spots before a run", "mapped", [](Job& j) { LONG n = -1; return Answer([&](LONG* a) { return j.pairvect->GetDetectedNoOfSpots(&n, a); }); }, 0, 2, 0},
        {"login later", "collecting", [](Job& j) { return Answer([&](LONG* a) { return j.pairvect->LoginInfo(nullptr, nullptr, nullptr, nullptr, 2, a); }); }, 0, 1, 0},
        {"histogram before a run", "mapped", [](Job& j) { DOUBLE* d = nullptr; SHORT n = -1; return Answer([&](LONG* a) { return j.normalise->GetModelHistogram(1, 2, VOL_RATIO, &d, &n, a); }); }, 0, 2, 0},
    };
    for (const InteractiveRow& row : rows)
    {
        SCOPED_TRACE(row.what);
        Job job;
        Bring(job, row.state);
        // The call must run before the two reads below, which look at what it left behind.
        EXPECT_EQ(row.call(job), row.answer);
        EXPECT_EQ(job.Status(), row.status);
        EXPECT_EQ(job.Error(), row.error);
    }
}

TEST_F(PairvectJob, CountsTheProgressEventsEachRunFires)
{
    Job batch;
    // A new job already reports 13, and announcing two gel images raises that to 23. These fit n *
    // n + 3 * n + 13 for n = 0 and n = 2, the same series as PrepareDetection(1) below.
    EXPECT_EQ(batch.ProgressEvents(), 13);
    Bring(batch, "collecting");
    EXPECT_EQ(batch.ProgressEvents(), 23);
    // AddSpotMap counts its maps as gel images.
    const struct
    {
        // Entry k of counts is the number expected after k + 1 maps. With n maps the listed values
        // fit n * n + 3 * n + 13, n * n + 3 * n + 9, n * n - n + 2 and n * n - n + 1, in the order
        // of the rows. For n = 3 that gives 31, 27, 8 and 7.
        std::function<LONG(Job&)> prepare;
        std::vector<SHORT> counts;
    } kinds[] = {
        {[](Job& j) { return Answer([&](LONG* a) { return j.pairvect->PrepareDetection(1, a); }); },
         {17, 23, 31, 41}},
        {[](Job& j) { return Answer([&](LONG* a) { return j.pairvect->PrepareDetection(0, a); }); },
         {13, 19, 27, 37}},
        {[](Job& j) { return Answer([&](LONG* a) { return j.exclude->PrepareExcludeFilter(a); }); },
         {2, 4, 8, 14}},
        {[](Job& j) { return Answer([&](LONG* a) { return j.normalise->PrepareNormalisation(a); }); },
         {1, 3, 7, 13}},
    };
    for (const auto& kind : kinds)
    {
        Job job;
        ASSERT_EQ(kind.prepare(job), 1);
        // The maps pile up on one job, so the order of counts matters.
        for (SHORT expected : kind.counts)
        {
            ASSERT_EQ(job.AddMap(4, 3), 1);
            EXPECT_EQ(job.ProgressEvents(), expected);
        }
        ASSERT_EQ(job.AddMap(4, 3), 1);
        // Only the first kind, recognised by its first count of 17, has a number for five maps: 25
        // + 15 + 13 = 53. The other kinds accept the fifth map but report 0.
        EXPECT_EQ(job.ProgressEvents(), kind.counts.front() == 17 ? 53 : 0);
    }
}

TEST_F(PairvectJob, HandsBackPickingReferencesByIndex)
{
    Job job;
    Bring(job, "mapped");
    // Three different values, so that swapped fields would show.
    PickingReference reference{4, 5, 6};
    ASSERT_EQ(Answer([&](LONG* a) { return job.exclude->AddPickReference(&reference, a); }), 1);
    PickingReference out{-1, -1, -1};
    EXPECT_EQ(job.exclude->GetPickReference(0, &out), S_OK);
    EXPECT_EQ(out.nRadius, 4);
    EXPECT_EQ(out.nXpos, 5);
    EXPECT_EQ(out.nYpos, 6);
    PickingReference untouched{-1, -1, -1};
    // Indexes start at 0, so with one reference stored both 1 and -1 are out of range. The call
    // still returns S_OK and writes nothing, so a caller can tell only by the values it put in
    // beforehand.
    EXPECT_EQ(job.exclude->GetPickReference(1, &untouched), S_OK);
    EXPECT_EQ(untouched.nRadius, -1);
    EXPECT_EQ(job.exclude->GetPickReference(-1, &untouched), S_OK);
    EXPECT_EQ(untouched.nXpos, -1);
}

TEST_F(PairvectJob, AdvisedSinksGetCookiesByFreePosition)
{
    Job job;
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(job.vasp->QueryInterface(IID_IConnectionPointContainer,
                                       reinterpret_cast<void**>(&container)),
              S_OK);
    IConnectionPoint* point = nullptr;
    // The container offers a connection point for the event interface only, although events arrive
    // through IDispatch.
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &point), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(container->FindConnectionPoint(DIID__IPairvectionEvents, &point), S_OK);
    IID iid{};
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, DIID__IPairvectionEvents);
    RecordingSink sink(DIID__IPairvectionEvents);
    for (DWORD expected = 1; expected <= 5; ++expected) // past the first 4 positions
    {
        DWORD cookie = 0;
        // Advising the same sink again is allowed and gives a separate connection; the cookie is
        // the position counted from 1.
        ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
        EXPECT_EQ(cookie, expected);
    }
    // A cookie works once. The repeated 3, the unused 99 and 0, which is no position, all give
    // CONNECT_E_NOCONNECTION.
    EXPECT_EQ(point->Unadvise(3), S_OK);
    EXPECT_EQ(point->Unadvise(3), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(99), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(0), CONNECT_E_NOCONNECTION);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    // The freed position is used again, so the cookie is 3 and not 6. A client must therefore
    // forget a cookie once it has unadvised it.
    EXPECT_EQ(cookie, 3u);
    RecordingSink deaf(DIID__IPairvectionEvents, true);
    EXPECT_EQ(point->Advise(&deaf, &cookie), E_NOINTERFACE);
    // The refusal also overwrites the 3 left in cookie by the previous call.
    EXPECT_EQ(cookie, 0u);
    // Cookies 1 to 5 are all in use again, as 3 was given out a second time.
    for (DWORD c = 1; c <= 5; ++c)
        EXPECT_EQ(point->Unadvise(c), S_OK);
    // Only the test's own reference may remain. The sink lives on the stack, so a connection that
    // kept one would point at a dead object after the test.
    EXPECT_EQ(sink.References(), 1u);
    point->Release();
    container->Release();
}

// Adds a log handler and a throwaway database to the fixture. The base constructor has already
// registered the library when this one loads it.
class PairvectLogin : public PairvectJob
{
protected:
    // The handler is a plain function pointer, so the list to fill comes back through context. The
    // message is copied into a string and need not outlive the call.
    static void Collect(const char* message, void* context)
    {
        static_cast<std::vector<std::string>*>(context)->push_back(message);
    }

    PairvectLogin()
    {
        // Setting the handler is a plain exported function, not a method of a view, so it is
        // looked up by name. The handle keeps the library loaded until dlclose.
        m_library = dlopen(PAIRVECT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        m_setLog = reinterpret_cast<PairvectSetLogHandlerFunction>(
            dlsym(m_library, "PairvectSetLogHandler"));
        m_setLog(&Collect, &m_messages);
    }
    ~PairvectLogin() override
    {
        // The handler must go first: the function is called through the loaded library, and
        // m_messages is destroyed right after this body.
        m_setLog(nullptr, nullptr);
        dlclose(m_library);
    }

    /// A database made with the command-line tools, with user alice.
    std::string MakeDatabase()
    {
        // The password goes through standard input, ended by a newline, and comes back as a salted
        // SHA-512 crypt hash, so only the hash enters the database.
        const CommandResult hash =
            RunCommand({"/usr/bin/openssl", "passwd", "-6", "-stdin"}, std::string(kPassword) + "\n");
        EXPECT_EQ(hash.exitCode, 0) << hash.errors;
        // Drops the newline that ends the tool's output; kept, it would become part of the stored
        // hash.
        const std::string hashText = hash.output.substr(0, hash.output.find('\n'));
        const std::string database = m_files.Path() + "/lab.sqlite";
        // The schema and the user row run as one script. With -bail the first failing statement
        // ends it with a nonzero exit code, which the check below reports.
        const CommandResult made = RunCommand(
            {"/usr/bin/sqlite3", "-batch", "-bail", database},
            std::string(kGelImageDbSchema) + "INSERT INTO users VALUES ('alice', '" + hashText
                + "');\n");
        EXPECT_EQ(made.exitCode, 0) << made.errors;
        return database;
    }

    LONG Login(Job& job, const std::string& database, const std::string& password)
    {
        // These own the strings and live until the function returns, so the raw pointers passed
        // below stay valid during the call.
        Text db(database), user("alice"), pw(password), terminal("bench 2");
        return Answer([&](LONG* a) {
            return job.pairvect->LoginInfo(db.b, user.b, pw.b, terminal.b, 2, a);
        });
    }

    static constexpr const char* kPassword = "Pv-s3cret";
    ScopedTempDir m_files;
    void* m_library = nullptr;
    PairvectSetLogHandlerFunction m_setLog = nullptr;
    std::vector<std::string> m_messages;
};

TEST_F(PairvectLogin, LogsInToTheDatabaseComponent)
{
    // The base fixture registers only the client library. The database component needs its own
    // registration, and the next test leaves it out to provoke the failure.
    const CommandResult result = RunCommand({MCOM_REGSVR, GELIMAGEDB_COMPONENT});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const std::string database = MakeDatabase();
    Job accepted;
    EXPECT_EQ(Login(accepted, database, kPassword), 1);
    // A successful login does not move a new job out of status 0.
    EXPECT_EQ(accepted.Status(), 0);
    EXPECT_EQ(Login(accepted, database, kPassword), 1); // a second login replaces the first
    Job refused;
    EXPECT_EQ(Login(refused, database, "wrong"), 0);
    EXPECT_EQ(refused.Status(), 5);
    // A wrong password and a component that cannot be created both end in status 5 with code 8.
    // Only the log separates them: it stays empty here and gets one message in the other case.
    EXPECT_EQ(refused.Error(), 8);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(PairvectLogin, TellsTheLogWhenTheComponentCannotBeCreated)
{
    Job job;
    // No database is made here, and the component is not registered, so the login fails before the
    // password matters.
    EXPECT_EQ(Login(job, m_files.Path() + "/lab.sqlite", kPassword), 0);
    EXPECT_EQ(job.Status(), 5);
    EXPECT_EQ(job.Error(), 8);
    // Fatal, because the next check reads the first message.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0],
              "One of the components in the Marvent software cannot be accessed. Please save "
              "your workspace and re-install the Marvent program CD. \n\nThe database "
              "installation is not effected by this problem, so you do not have to re-install "
              "the database. If the problem appears again after re-installing, please contact "
              "Halvern support.");
}

} // namespace
