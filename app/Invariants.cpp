/*
 * Checks the explorer and "check" lines use. brokenInvariant tests two window rules.
 * deviceUnlikeProfile rebuilds the record the saved profile implies and compares it byte by byte
 * with the emulated mouse's settings memory, skipping states where the two need not agree. The
 * settled variant repeats that comparison while running the event loop.
 */
#include "app/Invariants.h"

#include "app/MainWnd.h"
#include "device/mouse/MouseDevice.h"
#include "device/mouse/MouseRecords.h"
#include "profile/MouseProfiledata.h"
#include "sim/MouseEmulator.h"
#include "sim/Simulation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <set>

namespace q9::app {

// Returns the first broken rule's text, else empty.
QString brokenInvariant(const CMainWnd& wnd)
{
    if (!wnd.inputHeldVisibly())
        return QStringLiteral("the desktop's keys are held while no recording or key capture can be seen");
    if (CTarvenixUSBDevice* r = wnd.recordingDevice(); r && r != wnd.currentDevice())
        return QStringLiteral("a page behind the current one is recording");
    return {};
}

QString deviceUnlikeProfile(const CMainWnd& wnd, sim::Simulation* simulation)
{
    // With several mouse emulators, the last in the list is used.
    sim::MouseEmulator* emu = nullptr;
    if (simulation)
        for (auto& d : simulation->devices)
            if (auto* m = dynamic_cast<sim::MouseEmulator*>(d.get()))
                emu = m;
    // Not comparable: no mouse, the lights given to another program or a game, an edit or
    // recording in progress.
    if (!emu || wnd.mice().empty() || !wnd.lightControl() || !wnd.editingIdle() || wnd.recordingDevice())
        return {};
    // Only the window's first mouse is compared.
    CTarvenixMouseDevice* m = wnd.mice().front();
    // Reachable by cable, or by receiver while the radio link is up.
    const bool reachable = emu->isPlugged("cable") || (emu->isPlugged("receiver") && emu->radioLink());
    if (!reachable || !m->commandChannel().isOpen() || m->syncDriven() || m->gameLightShown() || !m->profileLoaded())
        return {};
    CMouseProfiledata saved;
    saved.LoadDeviceSection(m->profilePath());
    const std::vector<DpiStage> stages = saved.GetDpiStages(); // takes the current stage too
    const auto want = buildMouseRecord(stages, saved.GetMouseSystem(), saved.GetCurrentDpiStage(), saved.GetLightInfo(), 0);
    const std::vector<uint8_t> have = emu->settingsMemory();
    // A read takes the light (but its direction), the report rate, the current stage, sleep,
    // debounce, calibration and ripple; byte 0 is the mouse's own.
    static const std::set<size_t> readBack = {1, 2, 3, 5, 6, 7, 8, 11, 12, 77, 78, 79, 80, 81, 83, 84};
    // After a write of the whole record, every byte from 1 up to the shorter array's length is
    // compared; otherwise only the readBack indices are.
    const bool whole = m->recordWrittenSinceRead();
    for (size_t i = 1; i < want.size() && i < have.size(); ++i)
        if (want[i] != have[i] && (whole || readBack.count(i)))
            return QStringLiteral("the mouse's settings differ from its saved profile at byte %1: %2 on the mouse, %3 in the profile")
                .arg(i).arg(have[i]).arg(want[i]);
    return {};
}

QString deviceUnlikeProfileOnceSettled(const CMainWnd& wnd, sim::Simulation* simulation, int patienceMs)
{
    QElapsedTimer t;
    t.start();
    QString why;
    // Polls every 100 ms with a local event loop, so timers and device traffic go on; once
    // patience runs out it returns the last mismatch.
    while (!(why = deviceUnlikeProfile(wnd, simulation)).isEmpty() && t.elapsed() < patienceMs) {
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return why;
}

} // namespace q9::app
