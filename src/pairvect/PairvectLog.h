#pragma once
// The module's messages: no window anywhere, a handler receives each text (stderr by default).

#include <string_view>

/// Receives one message (UTF-8, no "Pairvect: " prefix, no line break); may be called from any
/// thread, one call at a time.
using PairvectLogHandler = void (*)(const char* message, void* context);

/// Sends message to the handler.
void PairvectLog(std::string_view message);
/// Installs handler (null: back to stderr, where a message is "Pairvect: " and the text).
void SetPairvectLogHandler(PairvectLogHandler handler, void* context);
