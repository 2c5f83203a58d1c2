#pragma once

/// Installs the execute of "Match MS-Runs".
void InstallMatchingExecutes();
