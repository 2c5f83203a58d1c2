#pragma once

#include "ShellRun.h"
#include "TempFolder.h"

#include <string>

/// Archives made by hand to attack the archive reader, with Debian's /usr/bin/python3.
namespace HostileZip
{
/// Python's zipfile cuts a name at its first NUL: names are written with DEL (0x7F) after "..",
/// which this turns into NUL in every header.
inline void DotDotDelToNul(const std::string& archive)
{
    std::string bytes = TempFolder::ReadBytes(archive);
    for (std::size_t at = bytes.find("..\x7f"); at != std::string::npos;
         at = bytes.find("..\x7f", at + 3))
        bytes[at + 2] = '\0';
    TempFolder::WriteBytes(archive, bytes);
}

/// An entry name of depth climbs "..<NUL>/" (written with DEL, see DotDotDelToNul) then target,
/// an absolute path without its leading '/'.
inline std::string NulClimb(const std::string& first, int depth, const std::string& target)
{
    std::string name = first;
    for (int i = 0; i < depth; ++i)
        name += "..\x7f/";
    return name + target.substr(target.find_first_not_of('/'));
}

/// The bytes of text as hexadecimal digits, for a command line.
inline std::string Hex(const std::string& text)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : text)
    {
        out += kDigits[static_cast<unsigned char>(c) >> 4];
        out += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

/// Appends an entry holding text to an existing archive (python's append mode), then turns the
/// DEL after ".." into NUL.
inline bool AppendEntry(const std::string& archive, const std::string& name,
                        const std::string& text)
{
    const std::string script = archive + ".append.py";
    TempFolder::WriteBytes(script, "import sys, zipfile\n"
                                   "z = zipfile.ZipFile(sys.argv[1], 'a', zipfile.ZIP_DEFLATED)\n"
                                   "name = bytes.fromhex(sys.argv[2]).decode()\n"
                                   "z.writestr(zipfile.ZipInfo(name), bytes.fromhex(sys.argv[3]))\n"
                                   "z.close()\n");
    std::string output;
    const bool done = RunShell("/usr/bin/python3 '" + script + "' '" + archive + "' " +
                                   Hex(name) + " " + Hex(text),
                               output) == 0;
    DotDotDelToNul(archive);
    return done;
}

/// An archive of count central-directory entries ("/p/r<i>.ims") that all point at one deflated
/// entry of size zero bytes: a zip bomb whose ratio grows with count.
inline bool WriteOverlapping(const std::string& archive, int count, int size)
{
    const std::string script = archive + ".overlap.py";
    TempFolder::WriteBytes(
        script,
        "import struct, sys, zlib\n"
        "count, size = int(sys.argv[2]), int(sys.argv[3])\n"
        "data = bytes(size)\n"
        "c = zlib.compressobj(9, zlib.DEFLATED, -15)\n"
        "packed = c.compress(data) + c.flush()\n"
        "crc = zlib.crc32(data)\n"
        "name = b'/p/r0.ims'\n"
        "out = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 8, 0, 0x21, crc, len(packed),\n"
        "                  len(data), len(name), 0) + name + packed\n"
        "central = b''\n"
        "for i in range(count):\n"
        "    n = ('/p/r%d.ims' % i).encode()\n"
        "    central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 8, 0, 0x21, crc,\n"
        "                           len(packed), len(data), len(n), 0, 0, 0, 0, 0, 0) + n\n"
        "end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, count, count, len(central), len(out), 0)\n"
        "open(sys.argv[1], 'wb').write(out + central + end)\n");
    std::string output;
    return RunShell("/usr/bin/python3 '" + script + "' '" + archive + "' " +
                        std::to_string(count) + " " + std::to_string(size),
                    output) == 0;
}
} // namespace HostileZip
