#pragma once

#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>

// The annotations an MS image file holds in slot 7, read from the file by a script.

/// Prints each annotation of slot 7 of an MS image file's tag store (little-endian header: u16
/// 0xDCBA at 0, the store's offset as u32 at 12; the store: u16 N, N entries of u16 slot, u16
/// type, u32 length, u32 offset from the store's start): its attributes in order and labels.
inline constexpr char kReadAnnotations[] = R"(import struct, sys, xml.etree.ElementTree as ET
data = open(sys.argv[1], 'rb').read()
assert struct.unpack_from('<H', data, 0)[0] == 0xDCBA
(store,) = struct.unpack_from('<I', data, 12)
(count,) = struct.unpack_from('<H', data, store)
text = None
for i in range(count):
    tag, kind, length, offset = struct.unpack_from('<HHII', data, store + 2 + 12 * i)
    if tag == 7:
        text = data[store + offset:store + offset + length].rstrip(b'\0')
root = ET.fromstring(text)
for a in root.find('Annotations'):
    print(' '.join(k + '=' + v for k, v in a.attrib.items()), '|',
          ' '.join(l.get('Category') + '=' + l.get('Value') for l in a.findall('Label')))
)";

/// The annotations of slot 7 of the MS image file at path, one line each (kReadAnnotations).
inline std::string StoredAnnotations(const TempFolder& home, const std::string& path)
{
    TempFolder::WriteBytes(home / "read.py", kReadAnnotations);
    std::string output;
    EXPECT_EQ(RunShell("/usr/bin/python3 '" + home / "read.py" + "' '" + path + "'", output), 0)
        << output;
    return output;
}
