#pragma once
// Start-up: the nine long-lived windows, created once in their fixed order.

// Creates the windows into their global instances: main window, about box, file manager, sky map,
// status, database, receiver, antenna, mount. The main window is created while the others do not
// exist yet. The refresh timer starts only after all nine exist.
void CreateWindows();

// Destroys the windows in the reverse order and clears their instances (the application does this
// at exit; tests call it between cases).
void DestroyWindows();

// The stop signals (SIGTERM, SIGINT, SIGHUP) end the station as its close button does, with no
// question asked: the open scan is closed and the settings are written. The closing runs in the
// event loop, never inside a wait on a peer; from the signal on, an analyser call that stays
// unanswered for a moment is given up, and the later ones with it (THTTPChannel::End), whenever
// the signal lands; an analyser that answers is still asked all the closing needs. Watched until DestroyWindows.
void WatchStopSignals();
