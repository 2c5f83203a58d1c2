/*
 * Tests the gel image database component from outside: databases are built with sqlite3 and
 * openssl or with the project's own tool, then read back through IGelImageDatabase. The fixture
 * registers the component, makes the database file and wraps the call sequence of create, login,
 * open and read. Refusals are told apart by channel: a rejected login or an unusable value gives
 * S_OK with a zero flag, while calls out of order or with a bad mode give a failing HRESULT.
 * Further tests cover the tool's refusals, the in-process fake and loading the component by
 * itself.
 */
#include "FakeGelImageDatabase.h"
#include "McomTestObjects.h"
#include "PairvectTestSupport.h"
#include "pairvect/gelimagedb/GelImageDatabase.h"
#include "pairvect/mcom/Mcom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

// Hashed for alice, piped to the tool for carol and then searched for in the tool's output and
// file. RefusesWrongLoginsAndCreatesNoFile holds a variant that differs only in the case of the
// last letter, so change both together.
constexpr const char* kPassword = "Gel-s3cret!pw";

/// The pixels of the stored test image, 4 x 3, with the extremes of 16 bits.
const std::vector<USHORT> kPixels = {0x0000, 0x1234, 0xFFFF, 0x00FF, 0xFF00, 0x8001,
                                     0x0102, 0x7FFF, 0x0001, 0xABCD, 0x4000, 0x0F0F};

// Puts the low byte first whatever the host's byte order: 0x1234 becomes 0x34, 0x12. The 12 test
// pixels give 24 bytes.
std::string LittleEndian(const std::vector<USHORT>& pixels)
{
    std::string bytes;
    for (const USHORT pixel : pixels)
    {
        bytes += char(pixel & 0xFF);
        bytes += char(pixel >> 8);
    }
    return bytes;
}

// Helpers that use ASSERT return void, as GoogleTest demands; those that return a value use EXPECT
// and carry on after a failure.
class GelImageDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const CommandResult registered = RunCommand({MCOM_REGSVR, GELIMAGEDB_COMPONENT});
        ASSERT_EQ(registered.exitCode, 0) << registered.errors;
    }

    std::string Path(const std::string& name) const { return m_files.Path() + "/" + name; }

    // The script goes in on standard input, and -bail stops at the first error, so a bad statement
    // shows up in the exit code instead of leaving a half-filled database unnoticed.
    void Sql(const std::string& database, const std::string& script)
    {
        const CommandResult result =
            RunCommand({"/usr/bin/sqlite3", "-batch", "-bail", database}, script);
        ASSERT_EQ(result.exitCode, 0) << result.errors << "\n" << script;
    }

    /// The database made with the command-line tools alone, holding image 1001.
    std::string MakeDatabase()
    {
        const std::string database = Path("lab.sqlite");
        // The hash comes from openssl and not from the project's tool, so the component's password
        // check is measured against an independent implementation.
        const CommandResult hash =
            RunCommand({"/usr/bin/openssl", "passwd", "-6", "-stdin"}, std::string(kPassword) + "\n");
        EXPECT_EQ(hash.exitCode, 0) << hash.errors;
        std::string hashText = hash.output;
        // Drops the trailing newline, which would otherwise become part of the quoted SQL value.
        // For output of newlines only, npos + 1 wraps to 0 and the text becomes empty, which the
        // next check reports.
        hashText.erase(hashText.find_last_not_of("\n") + 1);
        EXPECT_TRUE(hashText.starts_with("$6$"));
        // The file must exist before the script runs, since readfile, a function of the sqlite3
        // shell, loads it during the INSERT.
        WriteFileBytes(Path("pixels.bin"), LittleEndian(kPixels));
        Sql(database, std::string(kGelImageDbSchema)
                          + "INSERT INTO users VALUES ('alice', '" + hashText + "');\n"
                          + "INSERT INTO images VALUES (1001, 4, 3, 17, 60000, readfile('"
                          + Path("pixels.bin") + "'));\n");
        return database;
    }

    // Goes the way of a client that knows only the class: it asks for IUnknown, runs the object,
    // then queries the interface. The caller passes an empty holder, which owns the reference
    // afterwards.
    void Create(Held<IGelImageDatabase>& database)
    {
        Held<IUnknown> unknown;
        ASSERT_EQ(CoCreateInstance(CLSID_GelImageDatabase, nullptr, CLSCTX_SERVER, IID_IUnknown,
                                   unknown.Out()),
                  S_OK);
        ASSERT_EQ(OleRun(unknown.p), S_OK);
        ASSERT_EQ(unknown->QueryInterface(IID_IGelImageDatabase, database.Out()), S_OK);
    }

    // Returns the accepted flag. A refusal still has to answer S_OK, so tests compare the result
    // with 0 or 1; the start value -1 shows up if the call never writes it.
    static LONG Login(IGelImageDatabase* database, const std::string& path,
                      const std::string& user = "alice", const std::string& password = kPassword)
    {
        Text userText(user), passwordText(password), pathText(path), terminal("bench 3");
        LONG accepted = -1;
        EXPECT_EQ(database->Login(userText.b, passwordText.b, pathText.b, terminal.b, 7,
                                  &accepted),
                  S_OK);
        return accepted;
    }

    /// Reads image key completely; ok values of the calls go to oks.
    static std::vector<USHORT> ReadImage(IGelImageDatabase* database, LONGLONG key,
                                         std::vector<LONG>& oks, SHORT& width, SHORT& height,
                                         LONG& minimum, LONG& maximum)
    {
        LONG found = 0;
        EXPECT_EQ(database->OpenImage(key, 1, &found), S_OK);
        // Slots follow the call order: open, pixels, width, height, minimum, maximum. Refilling
        // with -1 wipes what an earlier read left in the caller's vector, so a flag that was not
        // written cannot pass for 0 or 1.
        oks.assign(6, -1);
        oks[0] = found;
        LONG count = 0;
        USHORT* pixels = nullptr;
        EXPECT_EQ(database->GetImagePixels(&count, &pixels, &oks[1]), S_OK);
        std::vector<USHORT> result;
        // Copied before the block is freed. Without pixels the result stays empty, and
        // CoTaskMemFree accepts null.
        if (pixels)
            result.assign(pixels, pixels + count);
        CoTaskMemFree(pixels);
        EXPECT_EQ(database->GetWidth(&width, &oks[2]), S_OK);
        EXPECT_EQ(database->GetHeight(&height, &oks[3]), S_OK);
        EXPECT_EQ(database->GetMinDynamics(&minimum, &oks[4]), S_OK);
        EXPECT_EQ(database->GetMaxDynamics(&maximum, &oks[5]), S_OK);
        return result;
    }

    ScopedRegistry m_registry;
    ScopedTempDir m_files;
};

TEST_F(GelImageDb, ReadsAStoredImageAfterTheRightPassword)
{
    const std::string path = MakeDatabase();
    Held<IGelImageDatabase> database;
    Create(database);
    // The capture spans good reads, an unknown key, a bad mode and a wrong password; the last line
    // of the test ends it and expects that none of them wrote to standard error.
    testing::internal::CaptureStderr();
    ASSERT_EQ(Login(database.p, path), 1);
    std::vector<LONG> oks;
    SHORT width = 0, height = 0;
    LONG minimum = 0, maximum = 0;
    EXPECT_EQ(ReadImage(database.p, 1001, oks, width, height, minimum, maximum), kPixels);
    EXPECT_EQ(oks, (std::vector<LONG>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(minimum, 17);
    EXPECT_EQ(maximum, 60000);
    // Each caller gets the pixels in a block of its own.
    for (int call = 0; call < 2; ++call)
    {
        LONG count = 0;
        LONG ok = 0;
        USHORT* pixels = nullptr;
        // Each round frees its block, so a component that handed out one shared block would fail
        // here with freed memory in the second round.
        EXPECT_EQ(database->GetImagePixels(&count, &pixels, &ok), S_OK);
        ASSERT_EQ(ok, 1);
        EXPECT_EQ(std::vector<USHORT>(pixels, pixels + count), kPixels);
        CoTaskMemFree(pixels);
    }

    // An unknown key: nothing is current any more.
    EXPECT_TRUE(ReadImage(database.p, 1002, oks, width, height, minimum, maximum).empty());
    EXPECT_EQ(oks, (std::vector<LONG>{0, 0, 0, 0, 0, 0}));
    LONG found = 0;
    // Key 1001 exists, so only the mode can be the reason for this error.
    EXPECT_EQ(database->OpenImage(1001, 2, &found), E_INVALIDARG);
    EXPECT_EQ(Login(database.p, path, "alice", "wrong"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(GelImageDb, RefusesWrongLoginsAndCreatesNoFile)
{
    const std::string path = MakeDatabase();
    // Both users exist, so their refusals must come from the stored text: one has the prefix $1$
    // where MakeDatabase stores $6$, the other has no hash at all.
    Sql(path, "INSERT INTO users VALUES ('old', '$1$abcdefgh$0123456789abcdefghijkl');\n"
              "INSERT INTO users VALUES ('nobody', '*');\n");
    WriteFileBytes(Path("text.sqlite"), "not a database at all, just some text\n");
    struct Case
    {
        const char* name;
        std::string path;
        std::string user;
        std::string password;
    };
    // Each row spoils one thing. The user "%" would match alice if names were compared with LIKE,
    // and the URI with mode=rwc would create its file if SQLite were allowed to interpret it.
    const Case cases[] = {
        {"WrongPassword", path, "alice", "Gel-s3cret!pW"},
        {"EmptyPassword", path, "alice", ""},
        {"UnknownUser", path, "bob", kPassword},
        {"UserNameIsNoPattern", path, "%", kPassword},
        {"WeakHashForm", path, "old", kPassword},
        {"LockedAccount", path, "nobody", ""},
        {"MissingFile", Path("missing.sqlite"), "alice", kPassword},
        {"MissingUri", "file:" + Path("uri.sqlite") + "?mode=rwc", "alice", kPassword},
        {"Folder", m_files.Path(), "alice", kPassword},
        {"NotADatabase", Path("text.sqlite"), "alice", kPassword},
        {"NoFileNamed", "", "alice", kPassword},
    };
    Held<IGelImageDatabase> database;
    Create(database);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Login(database.p, path), 1); // a refusal also ends an earlier login
        EXPECT_EQ(Login(database.p, c.path, c.user, c.password), 0);
        LONG found = -1;
        // Starting found at -1 proves that the failing call writes 0 itself.
        EXPECT_EQ(database->OpenImage(1001, 1, &found), E_UNEXPECTED);
        EXPECT_EQ(found, 0);
    }
    // SQLite creates a missing file when opened in its default mode, so these check that a
    // mistyped path leaves nothing behind.
    EXPECT_FALSE(FileExists(Path("missing.sqlite")));
    EXPECT_FALSE(FileExists(Path("uri.sqlite")));
}

TEST_F(GelImageDb, StoredRowsThatDoNotAgreeGiveOkZero)
{
    const std::string path = MakeDatabase();
    const std::string pixels = "readfile('" + Path("pixels.bin") + "')";
    // Each row: key, width, height, min, max, pixels; then the expected ok values of
    // OpenImage, GetImagePixels, GetWidth, GetHeight, GetMinDynamics, GetMaxDynamics.
    struct Case
    {
        const char* name;
        std::string row;
        std::vector<LONG> oks;
    };
    // A 4 x 3 image needs 24 bytes, so 23 and 25 bytes both cost the pixels their ok while the
    // sizes stay readable. 3 x 4 also needs 24 and passes: only the product can be checked. The
    // blob of 65536 bytes fits 32768 x 1 exactly, so that row fails for its width alone, one above
    // the largest SHORT. In the last row 2^40 is too large for a LONG and -2147483649 is one below
    // its minimum, yet the pixels are still delivered.
    const Case cases[] = {
        {"OneByteShort", "1, 4, 3, 0, 1, substr(" + pixels + ", 1, 23)", {1, 0, 1, 1, 1, 1}},
        {"OneByteLong", "2, 4, 3, 0, 1, readfile('" + Path("long.bin") + "')", {1, 0, 1, 1, 1, 1}},
        {"OtherSize", "3, 3, 4, 0, 1, " + pixels, {1, 1, 1, 1, 1, 1}},
        {"ZeroWidth", "4, 0, 3, 0, 1, x''", {1, 0, 0, 1, 1, 1}},
        {"WidthTooLarge", "5, 32768, 1, 0, 1, zeroblob(65536)", {1, 0, 0, 1, 1, 1}},
        {"NegativeHeight", "6, 4, -3, 0, 1, " + pixels, {1, 0, 1, 0, 1, 1}},
        {"DynamicsBeyond32Bits", "7, 4, 3, 1099511627776, -2147483649, " + pixels,
         {1, 1, 1, 1, 0, 0}},
    };
    // Written before the script runs, because the OneByteLong row reads it; the added zero makes
    // 25 bytes.
    WriteFileBytes(Path("long.bin"), LittleEndian(kPixels) + '\0');
    std::string script;
    for (const Case& c : cases)
        script += "INSERT INTO images VALUES (" + c.row + ");\n";
    Sql(path, script);
    Held<IGelImageDatabase> database;
    Create(database);
    ASSERT_EQ(Login(database.p, path), 1);
    // Counts along with the table, so the rows must keep the keys 1, 2, 3 and so on in order.
    LONGLONG key = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<LONG> oks;
        SHORT width = 0, height = 0;
        LONG minimum = 0, maximum = 0;
        const std::vector<USHORT> read =
            ReadImage(database.p, key++, oks, width, height, minimum, maximum);
        EXPECT_EQ(oks, c.oks);
        // Pixels that are not ok must come back as none at all, not as a shortened image;
        // OtherSize gives 3 x 4 = 12 values.
        EXPECT_EQ(read.size(), oks[1] ? std::size_t(width) * std::size_t(height) : 0u);
    }
}

// The threads share one object and so one current image. All open the same key, which makes the
// expected pixels the same however their calls interleave.
TEST_F(GelImageDb, CallsFromSeveralThreadsAreServedOneAtATime)
{
    const std::string path = MakeDatabase();
    Held<IGelImageDatabase> database;
    Create(database);
    ASSERT_EQ(Login(database.p, path), 1);
    std::vector<std::thread> threads;
    // Counted from all threads at once, hence atomic; it is read only after the joins.
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i)
            {
                // Fresh for each round: if OpenImage fails, the && chain skips GetImagePixels and
                // the null pointer is freed harmlessly.
                LONG found = 0, count = 0, ok = 0;
                USHORT* pixels = nullptr;
                if (database->OpenImage(1001, 1, &found) == S_OK && found == 1
                    && database->GetImagePixels(&count, &pixels, &ok) == S_OK
                    && (ok == 0 || std::equal(kPixels.begin(), kPixels.end(), pixels)))
                    ++good;
                CoTaskMemFree(pixels);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads x 25 rounds. A round with ok 0 also counts as good, but wrong pixels or a failing
    // call does not.
    EXPECT_EQ(good, 100);
}

TEST_F(GelImageDb, TheToolImportsA16BitTiffAndKeepsNoPassword)
{
    const std::string tiff = Path("gel.tif");
    // The fixed seed makes the noise image repeatable; random values exercise both bytes of a
    // sample, so swapped bytes would show.
    const CommandResult made =
        RunCommand({"/usr/bin/convert", "-seed", "5", "-size", "9x6", "xc:", "+noise", "Random",
                    "-colorspace", "Gray", "-depth", "16", tiff});
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    const CommandResult info = RunCommand({"/usr/bin/tiffinfo", tiff});
    // Guards the premise: if convert wrote another depth, the rest would not test a 16-bit import.
    ASSERT_NE(info.output.find("Bits/Sample: 16"), std::string::npos) << info.output;
    // The expected pixels come from convert's raw output and not from the tool, 9 x 6 samples of 2
    // bytes each.
    const CommandResult raw = RunCommand(
        {"/usr/bin/convert", tiff, "-depth", "16", "-endian", "LSB", "gray:-"});
    ASSERT_EQ(raw.exitCode, 0) << raw.errors;
    ASSERT_EQ(raw.output.size(), 9u * 6u * 2u);
    std::vector<USHORT> expected;
    // Bytes are joined low first: 0x34 and 0x12 give 0x1234. The uint8_t casts keep a byte of 0x80
    // or more from being sign-extended where char is signed.
    for (std::size_t i = 0; i < raw.output.size(); i += 2)
        expected.push_back(USHORT(std::uint8_t(raw.output[i]) | std::uint8_t(raw.output[i + 1]) << 8));

    const std::string path = Path("filled.sqlite");
    std::vector<CommandResult> runs;
    runs.push_back(RunCommand({GELIMAGEDB_TOOL, "create", path}));
    // The password goes in on standard input, so it does not appear among the tool's arguments.
    runs.push_back(RunCommand({GELIMAGEDB_TOOL, "add-user", path, "carol"},
                              std::string(kPassword) + "\n"));
    // The key does not fit 32 bits and starts with a dash, so it must be taken neither for an
    // option nor cut short. Without --min and --max the tool has to find the dynamics in the
    // pixels, as checked below.
    runs.push_back(RunCommand({GELIMAGEDB_TOOL, "import", path, "-9000000000", tiff}));
    runs.push_back(RunCommand(
        {GELIMAGEDB_TOOL, "import", path, "12", tiff, "--min", "100", "--max", "65000"}));
    runs.push_back(RunCommand({GELIMAGEDB_TOOL, "list", path}));
    for (const CommandResult& run : runs)
    {
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.output.find(kPassword), std::string::npos);
        EXPECT_EQ(run.errors.find(kPassword), std::string::npos);
    }
    EXPECT_NE(runs.back().output.find("user\tcarol\n"), std::string::npos) << runs.back().output;
    // 108 bytes are 9 x 6 pixels of 2 bytes; 100 and 65000 are the limits given on the command
    // line.
    EXPECT_NE(runs.back().output.find("image\t12\t9\t6\t100\t65000\t108 bytes\n"),
              std::string::npos)
        << runs.back().output;
    // Searches the raw file, so the password would be found in whatever table or free page it was
    // stored in plain text.
    const std::vector<std::uint8_t> file = ReadFileBytes(path);
    EXPECT_EQ(std::search(file.begin(), file.end(), kPassword, kPassword + std::strlen(kPassword)),
              file.end());

    Held<IGelImageDatabase> database;
    Create(database);
    ASSERT_EQ(Login(database.p, path, "carol"), 1);
    std::vector<LONG> oks;
    SHORT width = 0, height = 0;
    LONG minimum = 0, maximum = 0;
    EXPECT_EQ(ReadImage(database.p, -9000000000LL, oks, width, height, minimum, maximum),
              expected);
    EXPECT_EQ(oks, (std::vector<LONG>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(width, 9);
    EXPECT_EQ(height, 6);
    // The image imported without limits reports the extremes of its own pixels, whereas key 12
    // keeps the limits it was given.
    EXPECT_EQ(minimum, *std::min_element(expected.begin(), expected.end()));
    EXPECT_EQ(maximum, *std::max_element(expected.begin(), expected.end()));
    EXPECT_EQ(ReadImage(database.p, 12, oks, width, height, minimum, maximum), expected);
    EXPECT_EQ(minimum, 100);
    EXPECT_EQ(maximum, 65000);
}

TEST_F(GelImageDb, TheToolRefusesWhatItCannotStore)
{
    const std::string path = Path("filled.sqlite");
    ASSERT_EQ(RunCommand({GELIMAGEDB_TOOL, "create", path}).exitCode, 0);
    // Kept for the comparison after all the refusals.
    const std::vector<std::uint8_t> before = ReadFileBytes(path);
    const std::string eightBit = Path("eight.tif");
    const std::string colour = Path("colour.tif");
    ASSERT_EQ(RunCommand({"/usr/bin/convert", "-size", "4x4", "xc:gray50", "-depth", "8",
                          eightBit}).exitCode, 0);
    ASSERT_EQ(RunCommand({"/usr/bin/convert", "-size", "4x4", "xc:red", "-depth", "16", colour})
                  .exitCode, 0);
    // Begins with II*, as a little-endian TIFF does, so looking at those characters alone is not
    // enough to refuse it.
    WriteFileBytes(Path("plain.tif"), "II*\0 not really");
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string message;
    };
    // Each message must name the culprit, be it file, key or reason. BadKey uses the 8-bit file on
    // purpose: the complaint has to be about the key even though the image would be refused as
    // well. The 5000 characters of LongPassword exceed the limit of 4096.
    const Case cases[] = {
        {"EightBits", {"import", path, "1", eightBit}, "", eightBit},
        {"Colour", {"import", path, "1", colour}, "", colour},
        {"NoTiff", {"import", path, "1", Path("plain.tif")}, "", Path("plain.tif")},
        {"BadKey", {"import", path, "1x", eightBit}, "", "1x"},
        {"CreateOverAFile", {"create", path}, "", "exists already"},
        {"NoPassword", {"add-user", path, "dave"}, "", "no password"},
        {"LongPassword", {"add-user", path, "erin"}, std::string(5000, 'p'), "longer than 4096"},
        {"NoDatabase", {"list", Path("none.sqlite")}, "", Path("none.sqlite")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{GELIMAGEDB_TOOL};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandResult result = RunCommand(args, c.input);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    }
    // Has to come before the add-user calls below, which change the file.
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_FALSE(FileExists(Path("none.sqlite")));
    // The name dave was refused above for want of a password, so this success shows that the
    // refusal left no user behind; the second call then fails because the name is taken.
    EXPECT_EQ(RunCommand({GELIMAGEDB_TOOL, "add-user", path, "dave"}, "pw\n").exitCode, 0);
    EXPECT_EQ(RunCommand({GELIMAGEDB_TOOL, "add-user", path, "dave"}, "pw2\n").exitCode, 1);
}

TEST_F(GelImageDb, AFakePluggedInTheProcessIsCreatedFirst)
{
    {
        // Declared before the database holder, so the holder lets go first; in the other order the
        // fake's destructor would wait for the object still held.
        FakeGelImageDatabase fake;
        fake.m_images[5] = FakeGelImage{2, 1, 0, 9, {3, 9}};
        ASSERT_EQ(fake.Plug(), S_OK);
        Held<IGelImageDatabase> database;
        // Create asks for CLSCTX_SERVER, which includes the in-process context the fake is
        // registered for.
        Create(database);
        EXPECT_EQ(fake.m_created, 1);
        // The fake ignores name, password and path, so a path without a file is accepted here but
        // refused by the real component below.
        EXPECT_EQ(Login(database.p, "any"), 1);
        // The stored image has the two pixels 3 and 9; one missing leaves only the 3.
        fake.m_switches.missingPixels = 1;
        std::vector<LONG> oks;
        SHORT width = 0, height = 0;
        LONG minimum = 0, maximum = 0;
        EXPECT_EQ(ReadImage(database.p, 5, oks, width, height, minimum, maximum),
                  (std::vector<USHORT>{3}));
        // Switches take effect on an object that is already open, because it reads them from the
        // fake at each call.
        fake.m_switches.failingCall = FakeGelCall::GetWidth;
        EXPECT_EQ(database->GetWidth(&width, &oks[0]), E_FAIL);
    }
    // Unplugged: the registered component again, which refuses a file that is not there.
    Held<IGelImageDatabase> real;
    Create(real);
    EXPECT_EQ(Login(real.p, "any"), 0);
}

TEST_F(GelImageDb, TheComponentFindsTheRuntimeThroughItsRunPath)
{
#ifdef SPX_SANITIZED
    GTEST_SKIP() << "a sanitized library cannot be loaded into python3";
#else
    // A fresh process without a library path loads the component by its path alone.
    const std::string result = RunPython(
        "import ctypes, os\n"
        "os.environ.pop('LD_LIBRARY_PATH', None)\n"
        "ctypes.CDLL('" GELIMAGEDB_COMPONENT "', mode=os.RTLD_NOW)\n"
        "print('loaded')\n");
    // RTLD_NOW resolves the functions at load time; if that or a needed library fails, ctypes
    // raises an error and "loaded" is never printed.
    EXPECT_EQ(result, "loaded\n");
#endif
}

} // namespace
