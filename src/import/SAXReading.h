#pragma once

#include <string_view>

class NFilePath;
class ParseWarning;
class Parser_MzData;
class Parser_MzXML;

/// The document of an XML read: a file, or bytes in memory when path is null.
struct SAXInput
{
    const NFilePath* path = nullptr;
    std::string_view bytes;
};

/// Reads an mzXML document event by event into reader: the msRun header, then each scan decoded
/// (a scan nested in a scan is handed over before its inner scan). Reports decoding warnings to
/// warning. Throws Error on any failure, the parser's included; the document's DTD, external
/// entities and entity declarations are never used (a declaration ends the read).
void ReadMzXml(const SAXInput& input, Parser_MzXML& reader, ParseWarning& warning);
/// The same for an mzData document: the mzData header, then each spectrum decoded.
void ReadMzData(const SAXInput& input, Parser_MzData& reader, ParseWarning& warning);
