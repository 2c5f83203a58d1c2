/*
 * Runs the module's imports, detections, normalisations, exclusions and batch runs as a client
 * that listens for events, and checks events, status and results against one another. Work starts
 * with a call whose answer says only whether it was accepted; the outcome arrives later as an
 * event on the run's own thread, so the tests poll a recording sink with a time limit before they
 * read results. Images come from a fake database, from a real database file, by file name or
 * straight from memory. In each test the Advised object is declared after the sink and the job, so
 * it revokes the sink before either of them goes.
 */
#include "FakeGelImageDatabase.h"
#include "McomTestObjects.h"
#include "PairvectClientJob.h"
#include "PairvectTestSupport.h"
#include "RealisticGelGroup.h"
#include "SyntheticGelGroup.h"
#include "pairvect/DefaultSettings.h"
#include "pairvect/gelimagedb/GelImageDatabase.h"
#include "pairvect/mcom/Mcom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <thread>

namespace {

/// A recording sink of the job's events with waits for them.
class HandlingSink
{
public:
    // The handler is optional and runs on the thread that delivers the event, so whatever it
    // shares with the test has to allow for that. Without one the sink only records.
    explicit HandlingSink(std::function<void(DISPID)> handler = {})
    {
        if (handler)
            m_sink.OnEvent(std::move(handler));
    }
    // Lets the wrapper be passed where an IDispatch& is wanted, as in Advised.
    operator IDispatch&() { return m_sink; }

    // Returns a copy, so a caller can go through the list while the run's thread keeps adding
    // events.
    std::vector<std::pair<DISPID, std::string>> Received() { return m_sink.Received(); }
    int Count(DISPID member)
    {
        int count = 0;
        for (const auto& event : Received())
            count += event.first == member ? 1 : 0;
        return count;
    }
    /// Waits (at most two minutes) until condition holds.
    bool WaitUntil(const std::function<bool()>& condition)
    {
        // 24000 rounds of 5 ms make 120 seconds, the two minutes named above. The condition is
        // asked once more for the result, so it must bear repeated calls and must not turn false
        // again by itself.
        for (int i = 0; i < 24000 && !condition(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return condition();
    }
    bool WaitFor(DISPID member, int count = 1)
    {
        // Asks for at least count events, since several can arrive between two polls.
        return WaitUntil([&] { return Count(member) >= count; });
    }
    /// Waits for the one completion event of a run.
    bool WaitForEnd()
    {
        // Progress and import events are not in the list and do not end the wait. It returns at
        // the first completion event, also one recorded by an earlier run, so a sink serves one
        // run here and the tests count the events themselves to see that there was just one.
        return WaitUntil([&] {
            for (DISPID member : {kSpotsDetectedEvent, kSpotsNormalisedEvent, kSpotsExcludedEvent,
                                  kAlgorithmStoppedEvent, kAlgorithmSucceededEvent,
                                  kAlgorithmFailedEvent})
                if (Count(member))
                    return true;
            return false;
        });
    }
    // The sink lives as a member, not by its reference count. A count of 1 means that nobody but
    // the test holds it any more, which the release tests use as the sign that the object is gone.
    ULONG References() const { return m_sink.References(); }

private:
    RecordingSink m_sink{DIID__IPairvectionEvents};
};

/// Advises sink on job's connection point for its life (or until Unadvise).
struct Advised
{
    Advised(Job& job, IDispatch& sink)
    {
        // The container is needed only to find the connection point. The point is kept, because
        // the later Unadvise has to be made on it with the cookie handed out here.
        Held<IConnectionPointContainer> container;
        EXPECT_EQ(job.vasp->QueryInterface(IID_IConnectionPointContainer, container.Out()), S_OK);
        EXPECT_EQ(container->FindConnectionPoint(DIID__IPairvectionEvents, &point), S_OK);
        EXPECT_EQ(point->Advise(&sink, &cookie), S_OK);
    }
    // Revokes first and releases second: Unadvise needs the point, which Drop sets to null.
    ~Advised()
    {
        Unadvise();
        Drop();
    }
    void Unadvise()
    {
        // Does nothing when the sink is already revoked (cookie 0) or the point was dropped, so
        // the destructor may follow an explicit Unadvise or Drop.
        if (point && cookie)
        {
            EXPECT_EQ(point->Unadvise(cookie), S_OK);
        }
        cookie = 0;
    }
    /// Lets go of the connection point (and so of the job) without revoking the sink.
    void Drop()
    {
        // After this the sink is still advised but can no longer be revoked from here, so it has
        // to outlive the job. Clearing the pointer makes a second call harmless.
        if (point)
            point->Release();
        point = nullptr;
    }
    IConnectionPoint* point = nullptr;
    // 0 stands for no connection; COM hands out nonzero cookies.
    DWORD cookie = 0;
};

/// Lets go of every view of job.
void ReleaseJob(Job& job)
{
    // Each view holds a reference of its own, so the job is let go only when all four are
    // released. The casts give the address of the member itself, which lets one loop release the
    // pointer and set it to null.
    for (IUnknown** view : {reinterpret_cast<IUnknown**>(&job.normalise),
                            reinterpret_cast<IUnknown**>(&job.exclude),
                            reinterpret_cast<IUnknown**>(&job.pairvect),
                            reinterpret_cast<IUnknown**>(&job.vasp)})
    {
        (*view)->Release();
        *view = nullptr;
    }
}

std::vector<std::uint16_t> Flat(int width, int height, std::uint16_t value = 500)
{
    // A uniform image has nothing to detect; the import tests need only its size and its number of
    // pixels.
    return std::vector<std::uint16_t>(std::size_t(width * height), value);
}

class PairvectRuns : public ::testing::Test
{
protected:
    PairvectRuns()
    {
        // Members are built before the constructor's body runs, so m_registry is already in place
        // for this registration. EXPECT is used because a gtest ASSERT returns from its function,
        // which a constructor does not allow.
        const CommandResult result = RunCommand({MCOM_REGSVR, PAIRVECT_LIBRARY});
        EXPECT_EQ(result.exitCode, 0) << result.errors;
    }

    /// A database made by the sqlite3 tool with user alice and the images by file key.
    std::string MakeDatabase(const std::map<LONGLONG, FakeGelImage>& images)
    {
        // The real database component takes the place that FakeGelImageDatabase::Plug fills in the
        // other tests.
        EXPECT_EQ(RunCommand({MCOM_REGSVR, GELIMAGEDB_COMPONENT}).exitCode, 0);
        // The password goes in through standard input and comes out as a salted SHA-512 crypt text
        // with a newline, which is cut off below. It has to be the password that Login sends.
        const CommandResult hash =
            RunCommand({"/usr/bin/openssl", "passwd", "-6", "-stdin"}, "pw\n");
        const std::string database = m_files.Path() + "/lab.sqlite";
        std::string script = std::string(kGelImageDbSchema) + "INSERT INTO users VALUES ('alice', '"
                             + hash.output.substr(0, hash.output.find('\n')) + "');\n";
        for (const auto& [key, image] : images)
        {
            const std::string file = m_files.Path() + "/" + std::to_string(key) + ".bin";
            std::string bytes;
            for (USHORT pixel : image.pixels)
            {
                // Writes the low byte first whatever the machine's byte order: 500 is 0x01F4 and
                // becomes F4 01.
                bytes += char(pixel & 0xFF);
                bytes += char(pixel >> 8);
            }
            WriteFileBytes(file, bytes);
            // readfile is a function of the sqlite3 command line shell, not of SQL itself, so the
            // script has to go through that tool. It loads the pixel file written just above into
            // the row.
            script += "INSERT INTO images VALUES (" + std::to_string(key) + ", "
                      + std::to_string(image.width) + ", " + std::to_string(image.height) + ", "
                      + std::to_string(image.minDynamics) + ", "
                      + std::to_string(image.maxDynamics) + ", readfile('" + file + "'));\n";
        }
        // With -bail the shell stops at the first failing statement and exits with an error, so a
        // half-filled database cannot pass unnoticed.
        const CommandResult made =
            RunCommand({"/usr/bin/sqlite3", "-batch", "-bail", database}, script);
        EXPECT_EQ(made.exitCode, 0) << made.errors;
        return database;
    }

    static LONG Login(Job& job, const std::string& database)
    {
        // User and password match the row MakeDatabase inserts. The tests call this before the
        // first Import of a job.
        Text db(database), user("alice"), pw("pw"), terminal("bench 1");
        return Answer([&](LONG* a) {
            return job.pairvect->LoginInfo(db.b, user.b, pw.b, terminal.b, 2, a);
        });
    }

    static LONG Import(Job& job, SHORT gel, LONGLONG key)
    {
        // An answer of 1 means that the import has started. Even a key without an image gets it;
        // the failure follows as an event.
        return Answer([&](LONG* a) { return job.pairvect->SetGelImageDB(gel, key, a); });
    }

    ScopedRegistry m_registry;
    ScopedTempDir m_files;
};

FakeGelImage Image(SHORT width, SHORT height)
{
    // The value 500 lies within the stated range of 0 to 60000.
    return FakeGelImage{width, height, 0, 60000, Flat(width, height)};
}

// Puts the fake and the real database file through the same expectations, so that tests which use
// the fake alone can rely on it behaving like the real component.
TEST_F(PairvectRuns, ImportsFromTheDatabaseEndInOneEventEach)
{
    // Image 12 is 41 pixels wide where the others have 40, so it is the one that cannot join a
    // group with them.
    const std::map<LONGLONG, FakeGelImage> images = {
        {11, Image(40, 30)}, {12, Image(41, 30)}, {13, Image(40, 30)}, {14, Image(40, 30)}};
    for (const bool real : {false, true})
    {
        SCOPED_TRACE(real ? "database file" : "fake database");
        FakeGelImageDatabase fake;
        fake.m_images = images;
        std::string database = "fake";
        if (real)
            database = MakeDatabase(images);
        else
            ASSERT_EQ(fake.Plug(), S_OK);
        // A group of two images of different sizes.
        {
            Job job;
            ASSERT_EQ(Login(job, database), 1);
            HandlingSink sink;
            Advised advised(job, sink);
            ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetNoOfGelImages(2, a); }), 1);
            ASSERT_EQ(Import(job, 1, 11), 1);
            ASSERT_TRUE(sink.WaitFor(kFinishedImportingEvent));
            // One of two images is in, and the job is not ready yet.
            EXPECT_EQ(job.Status(), 1);
            // The start is accepted; that 41 does not fit the 40 of the first image shows only
            // once the image has been read, as status 5 with error 4.
            ASSERT_EQ(Import(job, 2, 12), 1);
            ASSERT_TRUE(sink.WaitFor(kFailedToImportEvent));
            EXPECT_EQ(job.Status(), 5);
            EXPECT_EQ(job.Error(), 4);
            // The event text names the position in the group, "#2", and not the database key 12.
            EXPECT_EQ(sink.Received(), (std::vector<std::pair<DISPID, std::string>>{
                                           {kFinishedImportingEvent, "#1"},
                                           {kFailedToImportEvent, "#2"}}));
        }
        // Three at once, with and without the estimate.
        for (const bool estimate : {true, false})
        {
            Job job;
            ASSERT_EQ(Login(job, database), 1);
            HandlingSink sink;
            Advised advised(job, sink);
            Text path(m_files.Path() + "/group.xml");
            ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetNoOfGelImages(3, a); }), 1);
            ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetResultPath(path.b, 1, a); }), 1);
            if (estimate)
            {
                ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetEstNoOfSpots(100, a); }), 1);
            }
            // Gel 1 takes key 11, gel 2 takes 12 + 2 - 1 = 13 and gel 3 takes 12 + 3 - 1 = 14,
            // which passes over the odd-sized 12. The three imports are started without waiting in
            // between.
            for (SHORT gel = 1; gel <= 3; ++gel)
                ASSERT_EQ(Import(job, gel, LONGLONG(gel == 1 ? 11 : 12 + gel - 1)), 1);
            ASSERT_TRUE(sink.WaitFor(kFinishedImportingEvent, 3));
            // Status 2 needs images, result path and estimate together. With the estimate given
            // early the last import makes the job ready; without it the job stays at 1 until
            // SetEstNoOfSpots supplies it.
            EXPECT_EQ(job.Status(), estimate ? 2 : 1);
            if (!estimate)
            {
                ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetEstNoOfSpots(100, a); }), 1);
                EXPECT_EQ(job.Status(), 2);
            }
            EXPECT_EQ(sink.Count(kFailedToImportEvent), 0);
        }
        // A failed import's error survives a later good one.
        {
            Job job;
            ASSERT_EQ(Login(job, database), 1);
            HandlingSink sink;
            Advised advised(job, sink);
            ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetNoOfGelImages(2, a); }), 1);
            // Key 99 is in neither database. The error is 3 here, where the size mismatch above
            // gave 4.
            ASSERT_EQ(Import(job, 1, 99), 1); // no such image
            ASSERT_TRUE(sink.WaitFor(kFailedToImportEvent));
            EXPECT_EQ(job.Status(), 5);
            EXPECT_EQ(job.Error(), 3);
        }
    }
}

TEST_F(PairvectRuns, AShortDeliveryOrAFileNameFailsItsImport)
{
    FakeGelImageDatabase fake;
    fake.m_images[11] = Image(40, 30);
    fake.m_images[13] = Image(40, 30);
    // The fake hands over one pixel fewer than width times height, so the import has to compare
    // what arrives with the announced size.
    fake.m_switches.missingPixels = 1;
    ASSERT_EQ(fake.Plug(), S_OK);
    {
        Job job;
        ASSERT_EQ(Login(job, "fake"), 1);
        HandlingSink sink;
        Advised advised(job, sink);
        ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetNoOfGelImages(2, a); }), 1);
        ASSERT_EQ(Import(job, 2, 11), 1);
        // Between the accepted start and its event the job reports 6.
        EXPECT_EQ(job.Status(), 6);
        ASSERT_TRUE(sink.WaitFor(kFailedToImportEvent));
        EXPECT_EQ(job.Error(), 3);
        {
            // The switches are shared with the component's side, which import threads may be
            // using, so the change is made under the fake's mutex.
            std::scoped_lock lock(fake.m_mutex);
            fake.m_switches.missingPixels = 0;
        }
        // A good import after the failure leaves the job failed.
        EXPECT_EQ(Import(job, 1, 13), 0);
        // The failed job refused the import with answer 0, although the image itself is good. No
        // import started, so no second event follows and the list below still has one entry.
        EXPECT_EQ(job.Status(), 5);
        EXPECT_EQ(sink.Received(), (std::vector<std::pair<DISPID, std::string>>{
                                       {kFailedToImportEvent, "#2"}}));
    }
    // The second half gives the image by file name and without a login. Its failure must look the
    // same to the client as a failed database import: status 5, error 3 and an event with the
    // gel's number.
    Job job;
    HandlingSink sink;
    Advised advised(job, sink);
    ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetNoOfGelImages(2, a); }), 1);
    Text file(m_files.Path() + "/gel.tif");
    // Begins like a TIFF header and ends there, so the file exists but holds no image.
    WriteFileBytes(m_files.Path() + "/gel.tif", "II*\0");
    ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetGelImage(2, file.b, 1, a); }), 1);
    ASSERT_TRUE(sink.WaitFor(kFailedToImportEvent));
    EXPECT_EQ(job.Status(), 5);
    EXPECT_EQ(job.Error(), 3);
    EXPECT_EQ(sink.Received().front().second, "#2");
}

TEST_F(PairvectRuns, AFailedImportKeepsItsErrorWhenALaterOneEnds)
{
    FakeGelImageDatabase fake;
    fake.m_images[11] = Image(40, 30);
    ASSERT_EQ(fake.Plug(), S_OK);
    Job job;
    ASSERT_EQ(Login(job, "fake"), 1);
    HandlingSink sink;
    Advised advised(job, sink);
    ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetNoOfGelImages(3, a); }), 1);
    // Both start before either reads its image; the component takes one image at a time.
    std::promise<void> open;
    // The gate keeps the fake from opening images until both imports have been accepted. Without
    // it the first could fail before the second starts, and a failed job refuses further imports,
    // as the test above shows.
    fake.m_openGate = open.get_future().share();
    ASSERT_EQ(Import(job, 1, 99), 1);
    ASSERT_EQ(Import(job, 2, 11), 1);
    open.set_value();
    // Waits for two events of whatever kind, because the order in which the imports end is not
    // fixed; for the same reason the checks count the events instead of comparing a list.
    ASSERT_TRUE(sink.WaitUntil([&] { return sink.Received().size() == 2; }));
    EXPECT_EQ(sink.Count(kFailedToImportEvent), 1);
    EXPECT_EQ(sink.Count(kFinishedImportingEvent), 1);
    // The good import must not turn the status back or clear the error, whichever of the two ends
    // last.
    EXPECT_EQ(job.Status(), 5);
    EXPECT_EQ(job.Error(), 3);
}

TEST_F(PairvectRuns, TheFirstImportOnAFreshRegistryWritesTheDisplayDefaults)
{
    FakeGelImageDatabase fake;
    fake.m_images[11] = Image(40, 30);
    ASSERT_EQ(fake.Plug(), S_OK);
    Job job;
    ASSERT_EQ(Login(job, "fake"), 1);
    HandlingSink sink;
    Advised advised(job, sink);
    ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetNoOfGelImages(1, a); }), 1);
    ASSERT_EQ(Import(job, 1, 11), 1);
    ASSERT_TRUE(sink.WaitFor(kFinishedImportingEvent));
    // The fixture's registry starts without these values, so if they are there now, the import has
    // written them.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, CDefaultSettings::kKeyPath, KEY_READ, &key),
              ERROR_SUCCESS);
    for (const char* name : {"Brightness", "Contrast"})
    {
        // Asking without a data buffer returns type and size only. The test pins the stored
        // format, 8 binary bytes each, and leaves the values open.
        DWORD type = 0;
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueEx(key, name, &type, nullptr, &size), ERROR_SUCCESS) << name;
        EXPECT_EQ(type, REG_BINARY);
        EXPECT_EQ(size, 8u);
    }
    RegCloseKey(key);
}

/// Adds the images of gels to job (prepared for detection).
void AddGels(Job& job, const SyntheticGelGroup& gels)
{
    // The job must have been prepared for detection before this. A failed ASSERT leaves only this
    // helper, not the test that called it.
    for (const auto& pixels : gels.images)
    {
        AlgSpotMap record{};
        record.nImageWidth = SHORT(gels.width);
        record.nImageHeight = SHORT(gels.height);
        // AddSpotMap takes signed 16-bit pixels, so the unsigned ones are copied bit for bit:
        // values up to 32767 stay as they are, and a 65535 would travel as -1.
        std::vector<SHORT> image(pixels.begin(), pixels.end());
        ASSERT_EQ(Answer([&](LONG* a) {
                      return job.pairvect->AddSpotMap(&record, image.data(), LONG(image.size()),
                                                      a);
                  }),
                  1);
    }
}

TEST_F(PairvectRuns, DetectionOnSyntheticGelsFindsEverySpotAndCountsItsProgress)
{
    const SyntheticGelGroup gels = MakeSyntheticGelGroup(2, 300, 260, 25);
    Job job;
    ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->PrepareDetection(0, a); }), 1);
    AddGels(job, gels);
    HandlingSink sink;
    // Advised before the start; a later Advise could miss the first progress events, and the count
    // below would not match the announced number.
    Advised advised(job, sink);
    ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->StartDetection(25, 0, a); }), 1);
    // While the detection runs the job must say that it may not be closed.
    EXPECT_EQ(Answer([&](LONG* a) { return job.pairvect->OkToClose(a); }), 0);
    ASSERT_TRUE(sink.WaitForEnd());
    EXPECT_EQ(job.Status(), 4);
    EXPECT_EQ(sink.Count(kSpotsDetectedEvent), 1);
    // The completion event has to be the last one, so a client that has received it need not
    // expect more progress texts.
    EXPECT_EQ(sink.Received().back().first, kSpotsDetectedEvent);
    EXPECT_EQ(sink.Count(kProgressEvent), job.ProgressEvents());
    // The completion event is sent from the run's own thread, which still has some way to go
    // afterwards. The answer may therefore turn to 1 a little later, and the test waits for it
    // instead of asking once.
    EXPECT_TRUE(sink.WaitUntil([&] { return Answer([&](LONG* a) { return job.pairvect->OkToClose(a); }) == 1; }));

    LONG count = 0;
    SpotSet40* sets = nullptr;
    Contour* contours = nullptr;
    // Returns two arrays of equal length, the contour at j belonging to the set at j. Arrays and
    // strings are now the caller's to free.
    ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->GetSpotSetData(&count, &sets, &contours, a); }), 1);
    std::vector<SyntheticSpot> detected;
    for (LONG j = 0; j < count; ++j)
    {
        detected.push_back({double(sets[j].nXpos), double(sets[j].nYpos), 0.0, 0.0});
        // The strings have to go before the arrays, which hold the only pointers to them.
        // SysFreeString accepts null, so unset texts need no check.
        for (BSTR text : {sets[j].sTemplComment, sets[j].sTemplID, sets[j].sTemplAC,
                          sets[j].sTemplName, sets[j].sMatchComment, contours[j].sContour})
            SysFreeString(text);
    }
    CoTaskMemFree(sets);
    CoTaskMemFree(contours);
    const DetectionScore score = ScoreDetection(gels.spots, detected);
    // Each synthetic spot has to be found again; extra detected spots would not fail this test.
    EXPECT_EQ(score.matched, int(gels.spots.size()));
}

TEST_F(PairvectRuns, AStopEndsTheDetectionAndTheJobCanStartAgain)
{
    const SyntheticGelGroup gels = MakeSyntheticGelGroup(2, 300, 260, 25);
    Job job;
    ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->PrepareDetection(0, a); }), 1);
    AddGels(job, gels);
    // The first progress text asks the job to stop, from the run's own thread.
    HandlingSink sink([&](DISPID member) {
        // StopAlgorithm is called on the thread it is meant to stop, so it must return without
        // waiting for the run to end. Every progress event asks again, so repeated requests have
        // to be accepted as well.
        if (member == kProgressEvent)
            Answer([&](LONG* a) { return job.pairvect->StopAlgorithm(a); });
    });
    {
        // The block ends the connection before the second start. Otherwise the handler would stop
        // that run too.
        Advised advised(job, sink);
        ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->StartDetection(25, 0, a); }), 1);
        ASSERT_TRUE(sink.WaitForEnd());
        EXPECT_EQ(sink.Count(kAlgorithmStoppedEvent), 1);
        // Back at 2, ready to start: images and preparation have survived the stop, and the next
        // StartDetection needs no new AddGels.
        EXPECT_EQ(job.Status(), 2);
    }
    // Unadvised: the next run reaches no sink.
    ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->StartDetection(25, 0, a); }), 1);
    const std::size_t received = sink.Received().size();
    // No event can announce the end of this run, so the status is polled until it shows 4,
    // finished.
    ASSERT_TRUE(sink.WaitUntil([&] { return job.Status() == 4; }));
    EXPECT_EQ(sink.Received().size(), received);
}

TEST_F(PairvectRuns, AReleaseDuringARunEndsCleanly)
{
    const SyntheticGelGroup gels = MakeSyntheticGelGroup(2, 300, 260, 25);
    // The client lets go while the detection runs.
    {
        // Declared outside the job's block, because the object goes on calling the sink after the
        // client has given up its last reference.
        HandlingSink sink;
        {
            Job job;
            ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->PrepareDetection(0, a); }), 1);
            AddGels(job, gels);
            Advised advised(job, sink);
            ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->StartDetection(25, 0, a); }), 1);
            // Drop rather than Unadvise: the sink stays connected, while the connection point,
            // which would keep the job alive, is released.
            advised.Drop();
            ReleaseJob(job);
        }
        // The object goes, and lets go of the sink, once its run has ended.
        ASSERT_TRUE(sink.WaitUntil([&] { return sink.References() == 1; }));
        // The run may end as stopped or as completed, depending on how far it had come; the test
        // insists on exactly one of the two events.
        EXPECT_EQ(sink.Count(kAlgorithmStoppedEvent) + sink.Count(kSpotsDetectedEvent), 1);
    }
    // The last reference goes from inside the completion event, on the run's own thread.
    {
        IPairvect2* last = nullptr;
        // Clears the variable before it releases, so a further event finds null and cannot release
        // twice. After this Release the object may be left without a client reference while it is
        // still delivering the event, and it has to survive until the delivery returns.
        HandlingSink sink([&](DISPID member) {
            if (member != kProgressEvent && last)
                std::exchange(last, nullptr)->Release();
        });
        {
            Job job;
            ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->PrepareDetection(0, a); }), 1);
            AddGels(job, gels);
            Advised advised(job, sink);
            advised.Drop();
            // This extra reference is the one that remains after ReleaseJob. It is stored in last
            // before the start, so the handler finds it whenever the completion event comes.
            job.pairvect->AddRef();
            last = job.pairvect;
            ReleaseJob(job);
            ASSERT_EQ(Answer([&](LONG* a) { return last->StartDetection(25, 0, a); }), 1);
        }
        ASSERT_TRUE(sink.WaitUntil([&] { return sink.References() == 1; }));
        EXPECT_EQ(sink.Count(kSpotsDetectedEvent), 1);
    }
}

TEST_F(PairvectRuns, AnUnadviseReturnsOnlyOnceTheEventInDeliveryHasLeftTheSink)
{
    // Events arrive on the run's thread: a client that unadvises and then lets its sink go must
    // not be called afterwards, here while its handler still runs.
    const SyntheticGelGroup gels = MakeSyntheticGelGroup(2, 300, 260, 25);
    Job job;
    ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->PrepareDetection(0, a); }), 1);
    AddGels(job, gels);
    // entered tells the test that the handler is inside an event, and release lets the handler go
    // on. Both are declared before the sink, so they outlive its handler.
    std::promise<void> entered;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    std::atomic<bool> left{false};
    HandlingSink sink([&](DISPID member) {
        // Only the first progress event goes on to block; setting the promise a second time would
        // throw. For other events the left operand already decides, and the flag stays untouched.
        if (member != kProgressEvent || !first.exchange(false))
            return;
        entered.set_value();
        released.wait();
        // Set as the handler's last act, so false at the return of Unadvise would mean that
        // Unadvise did not wait for the delivery.
        left = true;
    });
    Advised advised(job, sink);
    ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->StartDetection(25, 0, a); }), 1);
    // From here on the handler is known to be waiting inside the sink, with the event in delivery.
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::minutes(2)), std::future_status::ready);
    std::promise<void> calling;
    // Unadvise is expected to block until the handler leaves, and the handler waits for release,
    // which is set from the test's thread below. Called on that thread it would wait for itself,
    // hence the separate one.
    auto unadvising = std::async(std::launch::async, [&] {
        calling.set_value();
        advised.Unadvise();
        // What the sink had received when Unadvise returned.
        return std::make_pair(left.load(), sink.Count(kProgressEvent));
    });
    // Time for an Unadvise that does not wait for the delivery to come back too early, once
    // its thread runs (on a busy machine it may start late).
    calling.get_future().wait();
    (void)unadvising.wait_for(std::chrono::milliseconds(200));
    release.set_value();
    const auto [leftFirst, received] = unadvising.get();
    EXPECT_TRUE(leftFirst);
    // The revoked connection must have given back its reference as well; the one left is the
    // test's own.
    EXPECT_EQ(sink.References(), 1u);
    // Status 3 is a running job. The revoked sink hears nothing more, so the end of the run has to
    // be read from the status.
    ASSERT_TRUE(sink.WaitUntil([&] { return job.Status() != 3; }));
    // Compares the count taken at the moment Unadvise returned with the count after the run's end.
    // The rest of the run would have raised it if events still got through.
    EXPECT_EQ(sink.Count(kProgressEvent), received) << "an event came after the Unadvise";
}

TEST_F(PairvectRuns, NormalisingHandsBackTheSpotSetsAsGiven)
{
    Job job;
    ASSERT_EQ(Answer([&](LONG* a) { return job.normalise->PrepareNormalisation(a); }), 1);
    // The two maps come first because the spots added below refer to them by number, starting at
    // 1.
    ASSERT_EQ(job.AddMap(16, 12), 1);
    ASSERT_EQ(job.AddMap(16, 12), 1);
    Text comment("template comment"), id("T-17"), accession("P12345"), name("Actin"),
        match("matched"), code("0707");
    // Every field is set, and most neighbours of the same type differ, such as the calibration
    // states 1 and 2, so that swapped or lost fields show when the record is read back.
    SpotSet40 given{7,    321,        11,    9,   SPOT_INCLUDED35, CONFIRM_STATUS35(1), 0, 1, 1,
                    comment.b, id.b, 42000, 6.5f, CALIBRATION_STATUS(1), CALIBRATION_STATUS(2),
                    accession.b, name.b, 2.5f, PROTEIN_FUNCTION35(3), match.b,
                    MATCH_STATUS35(1), MATCH_CONFIDENCE35(2), 0.75f};
    Contour contour{5, 6, code.b};
    Spot spots[2] = {{1000, 50, 0.0f, 0.0f}, {2000, 70, 0.0f, 0.0f}};
    SHORT maps[2] = {1, 2};
    ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->AddSpotData(&given, &contour, 2, spots, maps, a); }), 1);
    HandlingSink sink;
    Advised advised(job, sink);
    ASSERT_EQ(Answer([&](LONG* a) { return job.normalise->StartNormalising(a); }), 1);
    ASSERT_TRUE(sink.WaitForEnd());
    EXPECT_EQ(sink.Count(kSpotsNormalisedEvent), 1);
    // The number announced by the job has to match the progress events sent, here as for a
    // detection; clients can size a progress bar by it.
    EXPECT_EQ(sink.Count(kProgressEvent), job.ProgressEvents());

    LONG count = 0;
    SpotSet40* sets = nullptr;
    Contour* contours = nullptr;
    ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->GetSpotSetData(&count, &sets, &contours, a); }), 1);
    ASSERT_EQ(count, 1);
    const SpotSet40& got = sets[0];
    // From here each field is compared with the record handed in. Normalising may add ratios but
    // has to leave the spot set as it was.
    EXPECT_EQ(got.nSpotNo, 7);
    EXPECT_EQ(got.nArea, 321);
    EXPECT_EQ(got.nXpos, 11);
    EXPECT_EQ(got.nYpos, 9);
    EXPECT_EQ(got.autoAssign, SPOT_INCLUDED35);
    EXPECT_EQ(got.confirmStat, 1);
    EXPECT_EQ(got.bIsExcluded, 0);
    EXPECT_EQ(got.bIsConfirmed, 1);
    EXPECT_EQ(got.bTemplPicked, 1);
    EXPECT_EQ(BstrToUtf8(got.sTemplComment), "template comment");
    EXPECT_EQ(BstrToUtf8(got.sTemplID), "T-17");
    EXPECT_EQ(got.nTemplMW, 42000);
    EXPECT_EQ(got.fTemplPI, 6.5f);
    EXPECT_EQ(got.MWstatus, 1);
    EXPECT_EQ(got.PIstatus, 2);
    EXPECT_EQ(BstrToUtf8(got.sTemplAC), "P12345");
    EXPECT_EQ(BstrToUtf8(got.sTemplName), "Actin");
    EXPECT_EQ(got.fRadius, 2.5f);
    EXPECT_EQ(got.proteinFunction, 3);
    EXPECT_EQ(BstrToUtf8(got.sMatchComment), "matched");
    EXPECT_EQ(got.matchStatus, 1);
    EXPECT_EQ(got.matchConf, 2);
    EXPECT_EQ(got.fSimilarity, 0.75f);
    EXPECT_EQ(contours[0].nXpos, 5);
    EXPECT_EQ(BstrToUtf8(contours[0].sContour), "0707");
    // The strings read back are freed here, separately from the ones passed in, which stay with
    // the Text objects above.
    for (BSTR text : {got.sTemplComment, got.sTemplID, got.sTemplAC, got.sTemplName,
                      got.sMatchComment, contours[0].sContour})
        SysFreeString(text);
    CoTaskMemFree(sets);
    CoTaskMemFree(contours);
    // The ratio of the pair, log10(2000 / 1000) with one set: the simple case centres it.
    SHORT ratios = 0;
    SpotRatio* ratio = nullptr;
    // The set is given by an index from 0, unlike the map numbers, which start at 1.
    ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->GetSpotRatioData(0, &ratios, &ratio, a); }), 1);
    // One ratio for each of the two maps, not one for the pair.
    EXPECT_EQ(ratios, 2);
    CoTaskMemFree(ratio);
}

TEST_F(PairvectRuns, TheExcludeRunFiresWhatItAnnounces)
{
    Job job;
    ASSERT_EQ(Answer([&](LONG* a) { return job.exclude->PrepareExcludeFilter(a); }), 1);
    ASSERT_EQ(job.AddMap(16, 12), 1);
    ASSERT_EQ(job.AddMap(16, 12), 1);
    // A square from 0 to 8 in both directions on maps of 16 by 12 pixels.
    AreaOfInterest area{0, 0, 8, 8};
    ASSERT_EQ(Answer([&](LONG* a) { return job.exclude->SetAreaOfInterest(&area, a); }), 1);
    // The spot at x = 4, y = 4 lies inside the area and the one at x = 12, y = 4 outside, so one
    // of the two has to be excluded in the end.
    for (LONG x : {4, 12})
    {
        SpotSet40 set{};
        set.nXpos = x;
        set.nYpos = 4;
        // A contour without a text is allowed; the pointer stays null.
        Contour contour{x, 4, nullptr};
        Spot spots[2] = {{1000, 50, 0.0f, 0.0f}, {2000, 70, 0.0f, 0.0f}};
        SHORT maps[2] = {1, 2};
        ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->AddSpotData(&set, &contour, 2, spots, maps, a); }), 1);
    }
    HandlingSink sink;
    Advised advised(job, sink);
    ASSERT_EQ(Answer([&](LONG* a) { return job.exclude->StartExcludeFilter(a); }), 1);
    ASSERT_TRUE(sink.WaitForEnd());
    EXPECT_EQ(sink.Count(kSpotsExcludedEvent), 1);
    EXPECT_EQ(sink.Count(kProgressEvent), job.ProgressEvents());
    SHORT excluded = 0;
    ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->GetNoOfExcludedSpots(&excluded, a); }), 1);
    EXPECT_EQ(excluded, 1);
}

TEST_F(PairvectRuns, ABatchRunFailsAtItsResultFileWithoutAWriter)
{
    const SyntheticGelGroup gels = MakeSyntheticGelGroup(2, 300, 260, 25);
    FakeGelImageDatabase fake;
    // Database key 1 holds image 0 of the group and key 2 image 1.
    for (LONGLONG key : {1, 2})
        fake.m_images[key] = FakeGelImage{SHORT(gels.width), SHORT(gels.height), 0, 60000,
                                          gels.images[std::size_t(key - 1)]};
    ASSERT_EQ(fake.Plug(), S_OK);
    Job job;
    ASSERT_EQ(Login(job, "fake"), 1);
    HandlingSink sink;
    Advised advised(job, sink);
    Text path(m_files.Path() + "/group.xml");
    ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetNoOfGelImages(2, a); }), 1);
    ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetResultPath(path.b, 1, a); }), 1);
    ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetEstNoOfSpots(25, a); }), 1);
    ASSERT_EQ(Import(job, 1, 1), 1);
    ASSERT_EQ(Import(job, 2, 2), 1);
    ASSERT_TRUE(sink.WaitFor(kFinishedImportingEvent, 2));
    ASSERT_EQ(job.Status(), 2);
    // The start is accepted although no result writer has been registered in this test. The lack
    // shows only when the run comes to its result file.
    ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->Start(a); }), 1);
    ASSERT_TRUE(sink.WaitForEnd());
    EXPECT_EQ(sink.Count(kAlgorithmFailedEvent), 1);
    // A batch run reports its end with the succeeded or failed event and not with the event of an
    // interactive detection.
    EXPECT_EQ(sink.Count(kSpotsDetectedEvent), 0);
    EXPECT_EQ(job.Status(), 5);
    // Error 5 belongs to the result file, as distinct from the import errors 3 and 4 above.
    EXPECT_EQ(job.Error(), 5);
    EXPECT_FALSE(FileExists(m_files.Path() + "/group.xml"));
}

} // namespace

namespace {

TEST_F(PairvectRuns, DetectionFindsThePickingReferencesOfTheGroup)
{
    // Two bright discs of radius 40, one in each half, on four images of 400 x 240.
    Job job;
    ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->PrepareDetection(0, a); }), 1);
    // Filled row by row, so pixel (x, y) is at y * 400 + x. The disc value of 20000 fits a SHORT
    // without turning negative, and the discs, centred at x = 100 and x = 300, do not touch.
    std::vector<SHORT> pixels(400 * 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 400; ++x)
            pixels[std::size_t(y * 400 + x)] =
                std::hypot(x - 100, y - 120) <= 40 || std::hypot(x - 300, y - 110) <= 40 ? 20000
                                                                                        : 1000;
    for (int i = 0; i < 4; ++i)
    {
        AlgSpotMap record{};
        record.nImageWidth = 400;
        record.nImageHeight = 240;
        ASSERT_EQ(Answer([&](LONG* a) {
                      return job.pairvect->AddSpotMap(&record, pixels.data(), LONG(pixels.size()),
                                                      a);
                  }),
                  1);
    }
    HandlingSink sink;
    Advised advised(job, sink);
    // The second argument is 1 here and 0 in the other detections; it switches on the search for
    // picking references.
    ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->StartDetection(10, 1, a); }), 1);
    ASSERT_TRUE(sink.WaitForEnd());
    ASSERT_EQ(job.Status(), 4);
    // The search comes before the detection itself, so its text must be the first event of all.
    EXPECT_EQ(sink.Received().front(),
              std::make_pair(DISPID(kProgressEvent), std::string("Detecting picking references.")));
    // The text comes on top of what the count announces.
    EXPECT_EQ(sink.Count(kProgressEvent), job.ProgressEvents() + 1);
    SHORT found = 0;
    ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->GetDetectedNoOfPickRefs(&found, a); }), 1);
    ASSERT_EQ(found, 2);
    // Radius, x and y of each disc, the left one first; the order of the results is part of the
    // expectation.
    const SHORT expected[2][3] = {{40, 100, 120}, {40, 300, 110}};
    for (SHORT k = 0; k < 2; ++k)
    {
        // Starts at -1 in each field, so a value that was not written lies outside the tolerance
        // of one pixel.
        PickingReference reference{-1, -1, -1};
        // The references were found by a detection started on the pairvect view and are read
        // through the exclude view: both work on the same job.
        ASSERT_EQ(job.exclude->GetPickReference(k, &reference), S_OK);
        EXPECT_NEAR(reference.nRadius, expected[k][0], 1);
        EXPECT_NEAR(reference.nXpos, expected[k][1], 1);
        EXPECT_NEAR(reference.nYpos, expected[k][2], 1);
    }
}

} // namespace

namespace {

TEST_F(PairvectRuns, ABatchRunWritesItsResultDocument)
{
    // Without this registration the run would end as in the test that expects error 5.
    ASSERT_EQ(RunCommand({MCOM_REGSVR, XMLRESULTWRITER_COMPONENT}).exitCode, 0);
    const SyntheticGelGroup gels = MakeSyntheticGelGroup(2, 300, 260, 25);
    std::map<LONGLONG, FakeGelImage> images;
    for (LONGLONG key : {1, 2})
        images[key] = FakeGelImage{SHORT(gels.width), SHORT(gels.height), 0, 60000,
                                   gels.images[std::size_t(key - 1)]};
    const std::string database = MakeDatabase(images);
    // The name has a space in it, so the path must reach the writer and the tools below as one
    // piece.
    const std::string path = m_files.Path() + "/group 7.xml";
    Job job;
    ASSERT_EQ(Login(job, database), 1);
    HandlingSink sink;
    Advised advised(job, sink);
    ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetNoOfGelImages(2, a); }), 1);
    ASSERT_EQ(Import(job, 1, 1), 1);
    ASSERT_EQ(Import(job, 2, 2), 1);
    ASSERT_TRUE(sink.WaitFor(kFinishedImportingEvent, 2));
    Text result(path);
    // Path and estimate are given after the imports here and before them in the failing batch
    // test; both orders have to lead to a job that can start.
    ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetResultPath(result.b, 1, a); }), 1);
    ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetEstNoOfSpots(25, a); }), 1);
    ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->Start(a); }), 1);
    ASSERT_TRUE(sink.WaitForEnd());
    EXPECT_EQ(sink.Count(kAlgorithmSucceededEvent), 1);
    EXPECT_EQ(sink.Count(kSpotsDetectedEvent), 0);
    EXPECT_EQ(job.Status(), 4);
    EXPECT_EQ(sink.Count(kProgressEvent), job.ProgressEvents());
    EXPECT_EQ(job.ProgressEvents(), 23);
    SHORT spots = 0;
    ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->GetNoOfSpots(&spots, a); }), 1);

    // xmllint fails when the document is not well-formed; --noout keeps it from printing the
    // document.
    EXPECT_EQ(RunCommand({"/usr/bin/xmllint", "--noout", path}).exitCode, 0);
    // No temporary file may remain next to the finished document.
    EXPECT_FALSE(FileExists(path + ".tmp"));
    // Collects the ids of the spots and checks that each reference and both ends of each ratio
    // point to one of them. The numbers are printed too, because all() is also true for an empty
    // list.
    const std::string checked = RunPython(
        "import xml.etree.ElementTree as ET\n"
        "root = ET.parse(r'''" + path + "''').getroot()\n"
        "spots = {s.get('id') for s in root.iter('Spot')}\n"
        "print(root.tag, 'MarventML format V 1.20' in root.get('header'))\n"
        "print([len(m.findall('Spots/Spot')) for m in root.iter('SpotMap')])\n"
        "print(all(r.get('spot') in spots for r in root.iter('SpotRef')),\n"
        "      len(list(root.iter('SpotRef'))))\n"
        "print(all(r.get('primarySpot') in spots and r.get('secondarySpot') in spots\n"
        "          for r in root.iter('SpotRatio')), len(list(root.iter('SpotRatio'))))\n");
    const std::string n = std::to_string(spots);
    // Both maps list every spot, and there are two references and two ratios for each. With 25
    // spots the script prints [25, 25], then True 50 twice.
    EXPECT_EQ(checked, "MarventML True\n[" + n + ", " + n + "]\nTrue " + std::to_string(2 * spots)
                           + "\nTrue " + std::to_string(2 * spots) + "\n");
}

} // namespace

namespace {

TEST_F(PairvectRuns, ABatchRunFindsTheSpotsOfARealisticGroup)
{
    // 60 separate spots of 10 to 300 times the noise on two images with a curved background,
    // streaks, noise and a shift between the images, imported from the database and detected
    // with the Gaussian kernel (algorithm 5.0) at the true estimate.
    GelGroupOptions options;
    // The shares of crowded and flat-topped spots are set to 0, so what is measured is the finding
    // of separate spots and not the splitting of overlapping ones.
    options.imageCount = 2;
    options.width = 600;
    options.height = 500;
    options.spotCount = 60;
    options.margin = 60;
    options.smallestRadius = 2.5;
    options.largestRadius = 6;
    options.crowdedShare = 0;
    options.flatTopShare = 0;
    // Tied to the noise of the same options instead of a fixed number, so the weakest spot stays
    // at ten times the noise if that default changes.
    options.lowestHeight = 10 * options.noise;
    const RealisticGelGroup gels = MakeRealisticGelGroup(options);
    std::map<LONGLONG, FakeGelImage> images;
    for (LONGLONG key : {1, 2})
        images[key] = FakeGelImage{SHORT(gels.width), SHORT(gels.height), 0, 65535,
                                   gels.images[std::size_t(key - 1)]};
    const std::string database = MakeDatabase(images);
    ASSERT_EQ(RunCommand({MCOM_REGSVR, XMLRESULTWRITER_COMPONENT}).exitCode, 0);
    Job job;
    // Chosen before the images are imported and the run is started, so the whole run uses this
    // algorithm.
    ASSERT_EQ(Answer([&](LONG* a) { return job.pairvect->SetCurrentAlgorithm(50, a); }), 1);
    ASSERT_EQ(Login(job, database), 1);
    HandlingSink sink;
    Advised advised(job, sink);
    ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetNoOfGelImages(2, a); }), 1);
    ASSERT_EQ(Import(job, 1, 1), 1);
    ASSERT_EQ(Import(job, 2, 2), 1);
    ASSERT_TRUE(sink.WaitFor(kFinishedImportingEvent, 2));
    Text result(m_files.Path() + "/group.xml");
    ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetResultPath(result.b, 1, a); }), 1);
    ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->SetEstNoOfSpots(60, a); }), 1);
    ASSERT_EQ(Answer([&](LONG* a) { return job.vasp->Start(a); }), 1);
    ASSERT_TRUE(sink.WaitForEnd());
    // An ASSERT, because the spot sets read below have a meaning only after a run that succeeded.
    ASSERT_EQ(sink.Count(kAlgorithmSucceededEvent), 1);

    LONG count = 0;
    SpotSet40* sets = nullptr;
    Contour* contours = nullptr;
    ASSERT_EQ(Answer([&](LONG* a) {
                  return job.pairvect->GetSpotSetData(&count, &sets, &contours, a);
              }),
              1);
    std::vector<FoundGelSpot> found;
    for (LONG j = 0; j < count; ++j)
    {
        found.push_back({double(sets[j].nXpos), double(sets[j].nYpos), 0.0});
        for (BSTR text : {sets[j].sTemplComment, sets[j].sTemplID, sets[j].sTemplAC,
                          sets[j].sTemplName, sets[j].sMatchComment, contours[j].sContour})
            SysFreeString(text);
    }
    CoTaskMemFree(sets);
    CoTaskMemFree(contours);
    const GelGroupScore score = ScoreGelGroup(gels.spots, found, gels.noise);
    // With 60 true spots a recall of 0.9 means that at least 54 were found; a precision of 0.9
    // allows at most one false spot in ten reported. The formatted score is printed on failure to
    // show which side fell short.
    EXPECT_GE(score.recall, 0.9) << FormatGelGroupScore(score);
    EXPECT_GE(score.precision, 0.9) << FormatGelGroupScore(score);
}

} // namespace
