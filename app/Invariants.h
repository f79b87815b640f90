#pragma once
// What must hold whatever the user did. The explorer checks them after every step; the script
// command "check" checks them too, so that a replayed sequence fails where the explorer's did.
#include <QString>

namespace q9::sim {
struct Simulation;
}

namespace q9::app {

class CMainWnd;

// Cheap enough for every step: no grab of the desktop's input without a recording or key capture
// in sight, no recording on a page behind the current one. Empty when they hold, else what broke.
QString brokenInvariant(const CMainWnd& wnd);

// Once the program has settled: a mouse it reaches holds what its saved profile says (the parts a
// connection does not read back only after the program has written the record). Empty when so.
QString deviceUnlikeProfile(const CMainWnd& wnd, sim::Simulation* simulation);
// The same, given the program up to patienceMs to finish what it is still doing (a write owed,
// a profile switch on its timer); the event loop runs meanwhile. A loaded machine is slow, not
// wrong.
QString deviceUnlikeProfileOnceSettled(const CMainWnd& wnd, sim::Simulation* simulation, int patienceMs);

} // namespace q9::app
