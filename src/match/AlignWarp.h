#pragma once

#include "display/BaseAlignCmd.h"

#include <memory>

class Gel;

/// The warp from source onto target from their landmarks, for the alignment commands of
/// aligned sheets; null when it cannot be computed.
std::unique_ptr<BaseAlignCmd::Warp> MakeAlignWarp(Gel& source, Gel& target);

/// Makes MakeAlignWarp the alignment commands' warp maker.
void InstallAlignWarp();
