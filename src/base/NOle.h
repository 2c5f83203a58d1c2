#pragma once

/// Starts the process's object services. Nothing needs starting here: it notes that they are up
/// and succeeds.
[[nodiscard]] bool InitOle();

/// Ends what InitOle started.
void TermOle();
