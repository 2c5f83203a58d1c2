#pragma once

/// Installs the execute of "3D View" (40373).
void InstallView3DExecutes();
