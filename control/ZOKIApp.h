#pragma once
// Start-up: the nine long-lived windows, created once in their fixed order.

// Creates the windows into their global instances: main window, about box, file manager, sky map,
// status, database, receiver, antenna, mount. The main window is created while the others do not
// exist yet. The refresh timer starts only after all nine exist.
void CreateWindows();

// Destroys the windows in the reverse order and clears their instances (the application does this
// at exit; tests call it between cases).
void DestroyWindows();
