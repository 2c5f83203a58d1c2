// gelimagedb: fills a gel image database file. Each command is one transaction.
//   gelimagedb create <database>
//   gelimagedb add-user <database> <user>          (the password is read from standard input)
//   gelimagedb import <database> <key> <file.tif> [--min <value>] [--max <value>]
//   gelimagedb list <database>

#include "pairvect/gelimagedb/GelImageDatabase.h"
#include "pairvect/gelimagedb/GelImageStore.h"

#include <crypt.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Creates and fills gel image databases from the command line and lists what they hold. main picks
// the command by its name and, except for import, its number of arguments; each command opens its
// own connection and returns the exit code. Hashing a password or decoding a TIFF is done before
// the database is opened, so the write lock is held only for the duplicate check, the insert and
// the commit. A command that returns early leaves its transaction open, and closing the connection
// rolls it back.
constexpr const char* kUsage =
    "usage: gelimagedb create <database>\n"
    "       gelimagedb add-user <database> <user>   (password on standard input)\n"
    "       gelimagedb import <database> <key> <file.tif> [--min <value>] [--max <value>]\n"
    "       gelimagedb list <database>\n";

// Returns the exit code 1, so that a command can report and leave in one statement; main keeps 2
// for wrong usage.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "gelimagedb: %s\n", message.c_str());
    return 1;
}

// The whole text has to be the number: "12x", " 12" and "+5" are refused, since from_chars skips
// no blanks and takes no plus sign. A value outside T is refused too, such as 3000000000 for a
// 32-bit integer.
template <typename T>
std::optional<T> ParseInteger(const std::string& text)
{
    T value{};
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || last != end)
        return std::nullopt;
    return value;
}

/// A database connection, closed when it goes.
struct Database
{
    // The destructor closes this handle, so the struct is passed by reference; a copy would close
    // the same connection twice.
    sqlite3* db = nullptr;
    ~Database() { sqlite3_close(db); }
    // The message is that of the latest failed call on the connection, so it has to be fetched
    // before another call replaces it.
    std::string Error() const { return sqlite3_errmsg(db); }
    bool Execute(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

/// A prepared statement, finalised when it goes.
struct Statement
{
    sqlite3_stmt* statement = nullptr;
    // A failed prepare leaves statement null, which the inserts test before they bind. A Statement
    // has to go before its Database, because sqlite3_close refuses a connection that still has
    // statements; declaring it later, in an inner block, ensures this.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement, nullptr); }
    ~Statement() { sqlite3_finalize(statement); }
};

// Prints the reason itself, so callers return 1 without a second message.
bool Open(Database& database, const std::string& path, bool writable)
{
    std::string error;
    database.db = OpenGelImageDb(path, writable, error);
    if (!database.db)
        Fail(path + ": " + error);
    return database.db != nullptr;
}

int Create(const std::string& path)
{
    // Only ENOENT lets the command go on. Any other failure of stat leaves it unknown whether a
    // file is there, and is refused like an existing one.
    struct stat info{};
    if (stat(path.c_str(), &info) == 0 || errno != ENOENT)
        return Fail(path + ": the file exists already");
    Database database;
    // The "./" keeps SQLite from giving a relative name a special meaning: ":memory:" would
    // otherwise open a database in memory and create no file.
    const std::string name = path.front() == '/' ? path : "./" + path;
    if (sqlite3_open_v2(name.c_str(), &database.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK)
        return Fail(path + ": " + database.Error());
    // sqlite3_exec stops at the first statement that fails, so COMMIT is reached only when the
    // whole schema is in place.
    const std::string script = std::string("BEGIN;\n") + kGelImageDbSchema + "COMMIT;\n";
    if (!database.Execute(script.c_str()))
    {
        // The order matters: the message is copied while the connection still owns it, the
        // connection is closed before its file is removed, and db is set to null so that the
        // destructor does not close it again.
        const std::string error = database.Error();
        sqlite3_close(database.db);
        database.db = nullptr;
        unlink(path.c_str());
        return Fail(path + ": " + error);
    }
    return 0;
}

void Wipe(std::string& text)
{
    // A plain memset before clear could be dropped by the compiler as a write that is not read;
    // explicit_bzero is kept.
    explicit_bzero(text.data(), text.size());
    text.clear();
}

int AddUser(const std::string& path, const std::string& user)
{
    if (user.empty())
        return Fail("the user name is empty");
    // Read byte by byte into reserved room: no copy is left in a stdio buffer or behind a
    // reallocation.
    constexpr std::size_t kMaxPassword = 4096;
    std::string password;
    password.reserve(kMaxPassword + 1);
    char c = 0;
    bool tooLong = false;
    // Reading ends at a newline, at the end of the input or at a read error. Bytes past the limit
    // are read but not kept, so the password never outgrows its reserved room, and tooLong makes
    // the command refuse it instead of hashing a shortened one.
    while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
    {
        if (password.size() < kMaxPassword)
            password += c;
        else
            tooLong = true;
    }
    // c may still hold the last character of the password when the input ended without a newline.
    c = 0;
    // Input with Windows line ends leaves a carriage return before the newline, which would
    // otherwise become part of the password.
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (tooLong)
    {
        Wipe(password);
        return Fail("the password is longer than " + std::to_string(kMaxPassword) + " bytes");
    }
    if (password.empty())
        return Fail("no password on standard input");

    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    std::string hash;
    // With no random bytes passed in, crypt_gensalt_rn takes the salt from the system, and the
    // count 0 selects the default cost. The result lies inside data, so it is copied to hash
    // before data is wiped; on failure hash stays empty.
    if (crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting))
        if (const char* result = crypt_r(password.c_str(), setting, data.get());
            result && result[0] != '*')
            hash = result;
    explicit_bzero(data.get(), sizeof(crypt_data));
    Wipe(password);
    if (!IsAcceptedPasswordHash(hash))
        return Fail("the password cannot be hashed");

    Database database;
    if (!Open(database, path, true))
        return 1;
    // IMMEDIATE takes the write lock at once, so no other process can add the same user between
    // the check and the insert.
    if (!database.Execute("BEGIN IMMEDIATE"))
        return Fail(path + ": " + database.Error());
    {
        Statement exists(database.db, "SELECT 1 FROM users WHERE name = ?1");
        sqlite3_bind_text(exists.statement, 1, user.c_str(), int(user.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(exists.statement) == SQLITE_ROW)
            return Fail(path + ": the user " + user + " exists already");
        Statement insert(database.db, "INSERT INTO users (name, password_hash) VALUES (?1, ?2)");
        if (!insert.statement
            || sqlite3_bind_text(insert.statement, 1, user.c_str(), int(user.size()),
                                 SQLITE_TRANSIENT)
                   != SQLITE_OK
            || sqlite3_bind_text(insert.statement, 2, hash.c_str(), int(hash.size()),
                                 SQLITE_TRANSIENT)
                   != SQLITE_OK
            || sqlite3_step(insert.statement) != SQLITE_DONE)
            return Fail(path + ": " + database.Error());
    }
    if (!database.Execute("COMMIT"))
        return Fail(path + ": " + database.Error());
    return 0;
}

std::string s_tiffMessage; // the last message of libtiff

// libtiff reports errors through this callback and not through return values, so the text is kept
// for ReadTiff to add to its own message. A text longer than 511 characters is cut.
void KeepTiffMessage(const char* module, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    s_tiffMessage = module ? std::string(module) + ": " + text : text;
}

struct TiffCloser
{
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

/// The pixels of a one-channel 16-bit TIFF, row after row; false with a message otherwise.
bool ReadTiff(const std::string& file, std::uint32_t& width, std::uint32_t& height,
              std::vector<std::uint16_t>& pixels, std::string& error)
{
    // The handlers hold for the whole process and are set before TIFFOpen, so that a failed open
    // already leaves its message.
    TIFFSetErrorHandler(KeepTiffMessage);
    TIFFSetWarningHandler(nullptr);
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(file.c_str(), "r"));
    if (!tiff)
    {
        error = file + ": not a readable TIFF file (" + s_tiffMessage + ")";
        return false;
    }
    // Absent tags are given the TIFF defaults, so a file without a bit depth counts as 1 bit and
    // is refused. Photometric has no default; a file without it is accepted, and one with it must
    // be black-is-zero.
    std::uint16_t samples = 1, bits = 1, format = SAMPLEFORMAT_UINT, photometric = 0;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &format);
    const bool hasPhotometric = TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric) == 1;
    // An absent tag leaves the caller's value in place. Import passes 0 for both sides, which the
    // range check below refuses.
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    if (samples != 1 || bits != 16 || format != SAMPLEFORMAT_UINT
        || (hasPhotometric && photometric != PHOTOMETRIC_MINISBLACK))
    {
        error = file + ": not a one-channel 16-bit grey TIFF (" + std::to_string(samples)
                + " channel(s) of " + std::to_string(bits) + " bits)";
        return false;
    }
    if (width < 1 || height < 1 || width > kMaxGelImageSide || height > kMaxGelImageSide)
    {
        error = file + ": the image of " + std::to_string(width) + " x " + std::to_string(height)
                + " pixels is outside 1..32767 on a side";
        return false;
    }
    if (TIFFIsTiled(tiff.get()))
    {
        error = file + ": tiled TIFF files are not read; store the image in strips";
        return false;
    }
    // TIFFReadScanline writes a whole scanline whatever room there is, so its size must match one
    // row of pixels exactly: 200 bytes for a width of 100. Otherwise the last row would run past
    // the buffer.
    if (TIFFScanlineSize64(tiff.get()) != std::int64_t(width) * 2)
    {
        error = file + ": unexpected row size";
        return false;
    }
    pixels.assign(std::size_t(width) * height, 0);
    // Rows are read in rising order, which compressed strips need, as libtiff decodes them from
    // the start. Row 2 of an image 100 wide goes to pixels 200 to 299.
    for (std::uint32_t row = 0; row < height; ++row)
        if (TIFFReadScanline(tiff.get(), pixels.data() + std::size_t(row) * width, row) < 0)
        {
            error = file + ": row " + std::to_string(row) + " cannot be read (" + s_tiffMessage
                    + ")";
            return false;
        }
    return true;
}

int Import(const std::vector<std::string>& args)
{
    // args: database, key, file, then options.
    if (args.size() < 3)
        return Fail(std::string("import needs a database, a key and a file\n") + kUsage);
    const std::optional<std::int64_t> key = ParseInteger<std::int64_t>(args[1]);
    if (!key)
        return Fail("the key " + args[1] + " is not a 64-bit integer");
    std::optional<std::int32_t> minimum;
    std::optional<std::int32_t> maximum;
    // Options come in pairs of name and value, hence the step of 2; when one is given twice, the
    // last value holds.
    for (std::size_t i = 3; i < args.size(); i += 2)
    {
        if ((args[i] != "--min" && args[i] != "--max") || i + 1 >= args.size())
            return Fail("unknown option " + args[i] + "\n" + kUsage);
        const std::optional<std::int32_t> value = ParseInteger<std::int32_t>(args[i + 1]);
        if (!value)
            return Fail("the value " + args[i + 1] + " of " + args[i] + " is not an integer");
        (args[i] == "--min" ? minimum : maximum) = value;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint16_t> pixels;
    std::string error;
    if (!ReadTiff(args[2], width, height, pixels, error))
        return Fail(error);
    // ReadTiff accepts no image without pixels, so both iterators can be dereferenced.
    const auto [low, high] = std::minmax_element(pixels.begin(), pixels.end());
    if (!minimum)
        minimum = *low;
    if (!maximum)
        maximum = *high;
    // This also catches a given limit against a measured one: --min 500 alone is refused for an
    // image whose brightest pixel is 400.
    if (*minimum > *maximum)
        return Fail("the minimum dynamics " + std::to_string(*minimum)
                    + " is above the maximum " + std::to_string(*maximum));
    // The values are split by shifts and not copied as memory, so the file has the same bytes on
    // any machine: 0x1234 is stored as 0x34, 0x12.
    std::vector<std::uint8_t> bytes(pixels.size() * 2);
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        bytes[2 * i] = std::uint8_t(pixels[i]);
        bytes[2 * i + 1] = std::uint8_t(pixels[i] >> 8);
    }

    Database database;
    if (!Open(database, args[0], true))
        return 1;
    if (!database.Execute("BEGIN IMMEDIATE"))
        return Fail(args[0] + ": " + database.Error());
    {
        Statement exists(database.db, "SELECT 1 FROM images WHERE file_key = ?1");
        sqlite3_bind_int64(exists.statement, 1, *key);
        if (sqlite3_step(exists.statement) == SQLITE_ROW)
            return Fail(args[0] + ": the image " + args[1] + " exists already");
        Statement insert(database.db,
                         "INSERT INTO images (file_key, width, height, min_dynamics, "
                         "max_dynamics, pixels) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        // SQLITE_STATIC makes SQLite use bytes in place without a copy, so the vector has to stay
        // unchanged until the statement is finalised; it is declared outside the block and
        // outlives it.
        if (!insert.statement || sqlite3_bind_int64(insert.statement, 1, *key) != SQLITE_OK
            || sqlite3_bind_int64(insert.statement, 2, width) != SQLITE_OK
            || sqlite3_bind_int64(insert.statement, 3, height) != SQLITE_OK
            || sqlite3_bind_int64(insert.statement, 4, *minimum) != SQLITE_OK
            || sqlite3_bind_int64(insert.statement, 5, *maximum) != SQLITE_OK
            || sqlite3_bind_blob64(insert.statement, 6, bytes.data(), bytes.size(),
                                   SQLITE_STATIC)
                   != SQLITE_OK
            || sqlite3_step(insert.statement) != SQLITE_DONE)
            return Fail(args[0] + ": " + database.Error());
    }
    if (!database.Execute("COMMIT"))
        return Fail(args[0] + ": " + database.Error());
    return 0;
}

int List(const std::string& path)
{
    Database database;
    if (!Open(database, path, false))
        return 1;
    // One transaction around both queries makes them read the same state of the file, even when
    // another process commits between them.
    if (!database.Execute("BEGIN"))
        return Fail(path + ": " + database.Error());
    {
        Statement users(database.db, "SELECT name FROM users ORDER BY name");
        // The text pointer is good only until the next step on the statement, so each name is
        // printed at once.
        while (sqlite3_step(users.statement) == SQLITE_ROW)
            std::printf("user\t%s\n", sqlite3_column_text(users.statement, 0));
        Statement images(database.db,
                         "SELECT file_key, width, height, min_dynamics, max_dynamics, "
                         "length(pixels) FROM images ORDER BY file_key");
        while (sqlite3_step(images.statement) == SQLITE_ROW)
            std::printf("image\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld bytes\n",
                        sqlite3_column_int64(images.statement, 0),
                        sqlite3_column_int64(images.statement, 1),
                        sqlite3_column_int64(images.statement, 2),
                        sqlite3_column_int64(images.statement, 3),
                        sqlite3_column_int64(images.statement, 4),
                        sqlite3_column_int64(images.statement, 5));
    }
    database.Execute("COMMIT");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2)
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string& command = args[0];
    if (command == "create" && args.size() == 2)
        return Create(args[1]);
    if (command == "add-user" && args.size() == 3)
        return AddUser(args[1], args[2]);
    // Import checks its own arguments, because their number varies with the options.
    if (command == "import")
        return Import(std::vector<std::string>(args.begin() + 1, args.end()));
    if (command == "list" && args.size() == 2)
        return List(args[1]);
    std::fputs(kUsage, stderr);
    return 2;
}
