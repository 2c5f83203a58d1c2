#pragma once

#include "base/NString.h"

/// The system's reason for a failed file operation, in words: "The disk is full" for a full disk
/// or quota (ENOSPC, EDQUOT), a pipe, device or socket opened as a file (kNotRegularFile), the C
/// library's text for any other errno value.
[[nodiscard]] NString SystemReason(int error);
