#pragma once
// The user-action explorer (--explore): from a seed, a long random sequence of what a user can do
// with the window, the emulated devices and the companion programs' messages. Every step is a
// script line, written to a replay file as it is taken, so that a failing sequence runs again
// with --script; after every step the program's invariants are checked.
#include <QString>

#include <cstdint>

namespace q9::sim {
struct Simulation;
}

namespace q9::app {

class CMainWnd;

struct ExploreOptions {
    uint64_t seed = 1;
    int steps = 300;
    QString devices;    // the --simulate list the run started with, for the replay's command line
    QString replayPath; // the script of the steps taken; beside it a folder "files" of inputs
};

// "SEED" or "SEED:STEPS"; false when unreadable.
bool parseExploreSpec(const QString& spec, ExploreOptions& options);

// Runs from the event loop once the devices present are found. The last step is "exit" from the
// tray menu, so a clean run ends the program with 0; the first broken invariant ends it with 3
// (explorationFailed() tells), after saying which and how to replay it.
void startExploring(CMainWnd& wnd, sim::Simulation* simulation, const ExploreOptions& options);
bool explorationFailed();

} // namespace q9::app
