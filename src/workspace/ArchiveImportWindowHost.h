#pragma once

/// Archive imports close the sheets through the sheets manager, and add imported match sets to
/// their project as the workspace window copies a match set of another project.
void InstallArchiveImportWindowHost();
