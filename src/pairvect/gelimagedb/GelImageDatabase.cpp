// The gel image database component: IGelImageDatabase over one SQLite file.

#include "pairvect/gelimagedb/GelImageDatabase.h"

#include "pairvect/gelimagedb/GelImageStore.h"
#include "pairvect/mcom/Mcom.h"

#include <crypt.h>

#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Serves gel images out of one SQLite file through an object that holds one connection and one
// current image, both guarded by one mutex. A successful Login sets the connection, OpenImage then
// reads a row's sizes, dynamics and pixels into the current image, and the getters answer from it.
// Past their pointer checks, Login first drops the connection and the image, and OpenImage drops
// the image, so a failed attempt leaves nothing of the earlier one. On little-endian machines the
// pixels change hands without a copy, so a second request reads them from the database again.
ModuleCounts s_counts;

/// Wipes a text that held a password, also where the compiler sees no later read.
void Wipe(std::string& text)
{
    // The bytes are overwritten before clear, which sets the size to 0 and would leave
    // explicit_bzero nothing to cover.
    explicit_bzero(text.data(), text.size());
    text.clear();
}

/// True when password hashes to hash; every copy of the password is wiped before returning.
bool PasswordMatches(std::string& password, const std::string& hash)
{
    if (!IsAcceptedPasswordHash(hash))
    {
        Wipe(password);
        return false;
    }
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    // The stored hash serves as the setting: crypt_r takes the method, the cost and the salt from
    // its start, so the right password gives back the same text.
    const char* result = crypt_r(password.c_str(), hash.c_str(), data.get());
    // A failed crypt_r gives null or a text starting with '*'. The equal length required here also
    // keeps result[i] in range in the loop below.
    bool same = result && result[0] != '*' && std::strlen(result) == hash.size();
    if (same)
    {
        // Differing bits are gathered over the whole hash instead of stopping at the first
        // mismatch, so the time taken does not show how many leading characters agree. The pair
        // 'a' and 'b' gives 0x61 ^ 0x62 = 3, which no later equal pair can clear.
        unsigned char difference = 0;
        for (std::size_t i = 0; i < hash.size(); ++i)
            difference |= static_cast<unsigned char>(result[i] ^ hash[i]);
        same = difference == 0;
    }
    // result points into data, so this wipe must come after the comparison.
    explicit_bzero(data.get(), sizeof(crypt_data));
    Wipe(password);
    return same;
}

class CGelImageDatabase final
    : public SingleInterfaceObject<CGelImageDatabase, IGelImageDatabase, IID_IGelImageDatabase>
{
public:
    CGelImageDatabase() { ++s_counts.objects; }
    ~CGelImageDatabase()
    {
        sqlite3_close(m_db);
        --s_counts.objects;
    }

    // A refused login returns S_OK with accepted 0 whether the file does not open, the user is not
    // found or the password differs, so the caller cannot tell these apart.
    HRESULT Login(BSTR user, BSTR password, BSTR database, BSTR /*clientTerminal*/,
                  SHORT /*applicationNumber*/, LONG* accepted) override
    {
        if (!accepted)
            return E_POINTER;
        *accepted = 0;
        // secret is a plain copy of the password, so every way out from here has to wipe it,
        // directly or through PasswordMatches.
        std::string secret = BstrToUtf8(password);
        std::scoped_lock lock(m_mutex);
        CloseDatabase();
        std::string error;
        sqlite3* db = OpenGelImageDb(BstrToUtf8(database), false, error);
        if (!db)
        {
            Wipe(secret);
            return S_OK;
        }
        std::string hash;
        sqlite3_stmt* statement = nullptr;
        const std::string name = BstrToUtf8(user);
        if (sqlite3_prepare_v2(db, "SELECT password_hash FROM users WHERE name = ?1", -1,
                               &statement, nullptr)
                == SQLITE_OK
            && sqlite3_bind_text(statement, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT)
                   == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW
            && sqlite3_column_type(statement, 0) == SQLITE_TEXT)
            hash = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // The column text belongs to the statement and ends with it, which is why hash took a copy
        // first. Finalising the null statement of a failed prepare does nothing.
        sqlite3_finalize(statement);
        if (!PasswordMatches(secret, hash))
        {
            sqlite3_close(db);
            return S_OK;
        }
        // The connection passes to the object only here; until then db is local, and a refusal
        // after the open has to close it.
        m_db = db;
        *accepted = 1;
        return S_OK;
    }

    // found 0 with S_OK means that there is no such key, while a failed read gives an error code.
    // A row with wrong sides or a wrong pixel length still counts as found; its pixelsValid stays
    // false and GetImagePixels then answers ok 0.
    HRESULT OpenImage(LONGLONG fileKey, LONG mode, LONG* found) override
    {
        if (!found)
            return E_POINTER;
        *found = 0;
        std::scoped_lock lock(m_mutex);
        m_image = Image();
        if (!m_db)
            return E_UNEXPECTED;
        if (mode != 1)
            return E_INVALIDARG;
        sqlite3_stmt* statement = nullptr;
        // The pixels' type and length come from the record's header; the pixels themselves are
        // read below straight into the image's buffer, without a copy held by the statement.
        if (sqlite3_prepare_v2(m_db,
                               "SELECT width, height, min_dynamics, max_dynamics, "
                               "typeof(pixels) = 'blob', length(pixels) "
                               "FROM images WHERE file_key = ?1",
                               -1, &statement, nullptr)
                != SQLITE_OK
            || sqlite3_bind_int64(statement, 1, fileKey) != SQLITE_OK)
        {
            sqlite3_finalize(statement);
            return E_FAIL;
        }
        const int step = sqlite3_step(statement);
        HRESULT hr = step == SQLITE_ROW || step == SQLITE_DONE ? S_OK : E_FAIL;
        bool readPixels = false;
        std::int64_t bytes = 0;
        if (step == SQLITE_ROW)
        {
            m_image.open = true;
            m_image.width = Integer(statement, 0);
            m_image.height = Integer(statement, 1);
            m_image.minDynamics = Integer(statement, 2);
            m_image.maxDynamics = Integer(statement, 3);
            // The pixels are kept only when they are exactly the stored size.
            bytes = Integer(statement, 5);
            // The sides are tested first because Integer gives the smallest 64-bit value for a
            // wrong type, and multiplying that would overflow. A 100 x 50 image needs 2 * 100 * 50
            // = 10000 bytes; with both sides 32767 the product is 2147352578, which still fits the
            // int that sqlite3_blob_read takes.
            readPixels = SidesValid() && Integer(statement, 4) == 1
                         && bytes == 2 * m_image.width * m_image.height;
        }
        sqlite3_finalize(statement);
        if (readPixels)
        {
            // ReadStoredPixels works from fileKey and pixelBytes, so both are set before the call.
            m_image.fileKey = fileKey;
            m_image.pixelBytes = std::size_t(bytes);
            m_image.pixels = ReadStoredPixels(hr);
            m_image.pixelsValid = m_image.pixels != nullptr;
        }
        if (step == SQLITE_ROW)
            *found = SUCCEEDED(hr) ? 1 : 0;
        return hr;
    }

    HRESULT GetImagePixels(LONG* count, USHORT** pixels, LONG* ok) override
    {
        if (!count || !pixels || !ok)
            return E_POINTER;
        *count = 0;
        *pixels = nullptr;
        *ok = 0;
        std::scoped_lock lock(m_mutex);
        if (!m_image.pixelsValid)
            return S_OK;
        const std::size_t values = m_image.pixelBytes / 2;
        USHORT* out = nullptr;
        if constexpr (std::endian::native == std::endian::little)
        {
            // The stored bytes are the values: the first caller takes the block read at the
            // open, a later one a block read again.
            HRESULT hr = S_OK;
            // Moving leaves m_image.pixels null, which sends the next call to ReadStoredPixels.
            // pixelsValid stays true: it says that the image has pixels, not that they are in
            // memory.
            TaskBytes block = m_image.pixels ? std::move(m_image.pixels) : ReadStoredPixels(hr);
            if (!block)
                return hr;
            out = static_cast<USHORT*>(static_cast<void*>(block.release()));
        }
        else
        {
            out = static_cast<USHORT*>(CoTaskMemAlloc(values * sizeof(USHORT)));
            if (!out)
                return E_OUTOFMEMORY;
            // The low byte comes first: 0x34 followed by 0x12 gives 0x1234. The stored block stays
            // with the image on this path, so later calls need no second read.
            const std::uint8_t* bytes = m_image.pixels.get();
            for (std::size_t i = 0; i < values; ++i)
                out[i] = USHORT(bytes[2 * i] | bytes[2 * i + 1] << 8);
        }
        *count = LONG(values);
        *pixels = out;
        *ok = 1;
        return S_OK;
    }

    HRESULT GetHeight(SHORT* height, LONG* ok) override
    {
        return GetSide(&Image::height, height, ok);
    }
    HRESULT GetWidth(SHORT* width, LONG* ok) override { return GetSide(&Image::width, width, ok); }
    HRESULT GetMinDynamics(LONG* value, LONG* ok) override
    {
        return GetDynamics(&Image::minDynamics, value, ok);
    }
    HRESULT GetMaxDynamics(LONG* value, LONG* ok) override
    {
        return GetDynamics(&Image::maxDynamics, value, ok);
    }

private:
    struct TaskFree
    {
        void operator()(std::uint8_t* bytes) const { CoTaskMemFree(bytes); }
    };
    /// Bytes in the task allocator, which the callers of GetImagePixels free.
    using TaskBytes = std::unique_ptr<std::uint8_t, TaskFree>;

    // A fresh Image() means that there is no current image; assigning one frees the old pixel
    // block through TaskFree.
    struct Image
    {
        bool open = false;
        std::int64_t width = 0; // as stored; checked when asked for
        std::int64_t height = 0;
        std::int64_t minDynamics = 0;
        std::int64_t maxDynamics = 0;
        bool pixelsValid = false;
        LONGLONG fileKey = 0;
        TaskBytes pixels; // as stored: 16-bit little-endian; none once handed over
        std::size_t pixelBytes = 0;
    };

    /// The open image's stored pixels, exactly pixelBytes of them, in a new block; null with hr
    /// set when they cannot be read.
    TaskBytes ReadStoredPixels(HRESULT& hr)
    {
        TaskBytes pixels(static_cast<std::uint8_t*>(CoTaskMemAlloc(m_image.pixelBytes)));
        if (!pixels)
        {
            hr = E_OUTOFMEMORY;
            return nullptr;
        }
        const auto bytes = std::int64_t(m_image.pixelBytes);
        // The blob is addressed by rowid, which file_key is, being an INTEGER PRIMARY KEY. The
        // length is checked again because another process may have changed the row since OpenImage
        // measured it, and the block has room for pixelBytes only.
        sqlite3_blob* blob = nullptr;
        if (sqlite3_blob_open(m_db, "main", "images", "pixels", m_image.fileKey, 0, &blob)
                != SQLITE_OK
            || sqlite3_blob_bytes(blob) != bytes
            || sqlite3_blob_read(blob, pixels.get(), int(bytes), 0) != SQLITE_OK)
        {
            hr = E_FAIL;
            pixels.reset();
        }
        sqlite3_blob_close(blob);
        return pixels;
    }

    // Columns are typed, so a value of another type can only come from a damaged file.
    static std::int64_t Integer(sqlite3_stmt* statement, int column)
    {
        // The smallest value marks a wrong type: it fails SideValid, being below 1, and
        // GetDynamics refuses it explicitly.
        return sqlite3_column_type(statement, column) == SQLITE_INTEGER
                   ? sqlite3_column_int64(statement, column)
                   : std::numeric_limits<std::int64_t>::min();
    }

    static bool SideValid(std::int64_t side) { return side >= 1 && side <= kMaxGelImageSide; }
    bool SidesValid() const { return SideValid(m_image.width) && SideValid(m_image.height); }

    // The stored 64-bit side is tested before it is narrowed, so 40000 gives 0 with ok 0 and not a
    // wrapped SHORT.
    HRESULT GetSide(std::int64_t Image::*side, SHORT* value, LONG* ok)
    {
        if (!value || !ok)
            return E_POINTER;
        std::scoped_lock lock(m_mutex);
        const bool valid = m_image.open && SideValid(m_image.*side);
        *value = valid ? SHORT(m_image.*side) : 0;
        *ok = valid ? 1 : 0;
        return S_OK;
    }

    HRESULT GetDynamics(std::int64_t Image::*field, LONG* value, LONG* ok)
    {
        if (!value || !ok)
            return E_POINTER;
        std::scoped_lock lock(m_mutex);
        const std::int64_t stored = m_image.*field;
        // Zero can be a stored value, so a caller has to tell a missing one by ok and not by the
        // value.
        const bool valid = m_image.open && stored >= std::numeric_limits<LONG>::min()
                           && stored <= std::numeric_limits<LONG>::max()
                           && stored != std::numeric_limits<std::int64_t>::min();
        *value = valid ? LONG(stored) : 0;
        *ok = valid ? 1 : 0;
        return S_OK;
    }

    void CloseDatabase()
    {
        sqlite3_close(m_db);
        m_db = nullptr;
        m_image = Image();
    }

    std::mutex m_mutex; // serialises every call: callers come from any thread
    sqlite3* m_db = nullptr;
    Image m_image;
};

HRESULT CreateDatabase(REFIID iid, void** object)
{
    return CreateAndQuery<CGelImageDatabase>(iid, object);
}

// "Both" is the COM threading model of objects that may live in single-threaded and multithreaded
// apartments; it rests on m_mutex being taken in every interface method that touches the shared
// state.
const ServerRegistration kRegistration{CLSID_GelImageDatabase,
                                       "Gel Image Database",
                                       kGelImageDatabaseProgId,
                                       kGelImageDatabaseVersionIndependentProgId,
                                       "Both",
                                       nullptr,
                                       false};

InprocServer s_server(kRegistration, CreateDatabase, s_counts);

} // namespace

MCOM_INPROC_SERVER_EXPORTS(s_server)
