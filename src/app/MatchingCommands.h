#pragma once

/// Installs the executes of "Match MS-Runs" and of the normalisation commands, and the
/// normalisation of matched nodes.
void InstallMatchingExecutes();
