#pragma once

/// Switches GSL's error handler (which aborts the process) off. The program's main calls it
/// before anything else; the statistics call it again before their first GSL call, so that
/// tests and tools that never run main are safe too.
void StartStatistics();
