/*
 * Keeps the live interface list in step with the HID bus. pass() enumerates paths only while some
 * live row is still free, probes each path, and then releases claimed rows whose device has gone,
 * reporting arrivals and removals through the notify callback. probe() matches a path against the
 * interface table by its parsed ids before it opens anything; it then opens the path to read the
 * device's own ids and usage, and claims the first free matching row. runDeviceWatch() repeats
 * passes until the stop event is set. Between passes it waits for a hot-plug announcement or for a
 * fixed period, with quicker passes after a change and while some interfaces cannot be opened yet.
 */
#include "hid/DeviceScanner.h"

#include "hid/StopEvent.h"
#include "platform/Trace.h"

#include <algorithm>
#include <chrono>
#include <vector>

#ifdef __linux__
#include <cerrno>
#include <poll.h>
#endif

namespace q9 {

// When this is false, pass() skips enumeration entirely and only checks for removals.
bool DeviceScanner::anyRowFree() const
{
    for (const HidInterfaceEntry& row : live_)
        if (row.isFree())
            return true;
    return false;
}

namespace {
// Kept apart from -1, which means the path is not ours or has no free row, so that pass() can
// count these interfaces as not ready.
constexpr int kNotOpenable = -2; // probe: a known, free interface that could not be opened
} // namespace

// Returns the index of the claimed live row. It returns -1 when the path is unknown, when no row
// is free for it, or when the opened interface matches no table row or free row. It returns
// kNotOpenable when the open fails.
int DeviceScanner::probe(const std::wstring& path)
{
    HidInterfaceEntry probe;
    probe.vid = parseVid(path);
    probe.pid = parsePid(path);
    probe.mi = parseMi(path);
    probe.col = parseCol(path);
    probe.path = path;

    // Pre-check on the path alone, so that foreign interfaces are never opened.
    bool known = false;
    for (const HidInterfaceEntry& row : interfaceTable())
        known = known || (row.vid == probe.vid && row.pid == probe.pid && row.col == probe.col && row.mi == probe.mi);
    bool free = false;
    for (const HidInterfaceEntry& row : live_)
        free = free || (row.vid == probe.vid && row.pid == probe.pid && row.col == probe.col && row.mi == probe.mi
                        && row.isFree());
    if (!known || !free)
        return -1;

    // Opened for reading only, and only long enough to read the attributes and capabilities.
    if (!hid_.open(path, true, false, true, false))
        return kNotOpenable;
    const HidAttributes attrs = hid_.attributes();
    const HidCapabilities caps = hid_.capabilities();
    // The table match below uses the ids the device itself reports, plus the usage page and usage,
    // which the parsed path did not fill in.
    probe.vid = attrs.vid;
    probe.pid = attrs.pid;
    probe.usagePage = caps.usagePage;
    probe.usage = caps.usage;

    int claimed = -1;
    // Only the first matching table row is used. Its kind and role are copied onto the probe, and
    // the first free live row that matches is claimed. The path and backend instance are stored on
    // that row so that releaseGone() can detect a different device that appears under the same
    // name.
    for (const HidInterfaceEntry& row : interfaceTable()) {
        if (!row.sameInterface(probe))
            continue;
        probe.kind = row.kind;
        probe.role = row.role;
        for (size_t i = 0; i < live_.size(); ++i) {
            HidInterfaceEntry& liveRow = live_[i];
            if (liveRow.sameInterface(probe) && liveRow.isFree()) {
                liveRow.claimed = 1;
                liveRow.path = path;
                liveRow.instance = hid_.pathInstance(path);
                claimed = int(i);
                break;
            }
        }
        break;
    }
    // The probe handle is closed whether or not a row was claimed.
    hid_.close();
    return claimed;
}

// Returns the number of rows released and notifies Removal once per row. When the backend cannot
// tell instances apart, both instances are empty and compare equal, so presence alone decides.
int DeviceScanner::releaseGone(const Notify& notify)
{
    int removals = 0;
    for (size_t i = 0; i < live_.size(); ++i) {
        HidInterfaceEntry& row = live_[i];
        // Gone, or gone and back at the same name: the device claimed is not there any more.
        if (!row.claimed || (hid_.pathPresent(row.path) && hid_.pathInstance(row.path) == row.instance))
            continue;
        row.claimed = 0;
        row.path.clear();
        row.instance.clear();
        ++removals;
        if (notify)
            notify(ScanEvent::Removal, int(i));
    }
    return removals;
}

DeviceScanner::PassResult DeviceScanner::pass(const Notify& notify)
{
    PassResult result;
    // With every row claimed, no enumeration happens and enumerated stays false.
    if (anyRowFree() && hid_.enumerate()) {
        result.enumerated = true;
        while (const std::wstring* path = hid_.nextPath()) {
            const int row = probe(*path);
            // A kNotOpenable result is counted here and is then skipped by the negative check
            // below, like any other miss.
            if (row == kNotOpenable)
                ++result.notReady;
            if (row < 0)
                continue;
            ++result.arrivals;
            if (notify)
                notify(ScanEvent::Arrival, row);
        }
    }
    // Runs on every pass, even when enumeration was skipped or failed, so an unplug is still
    // noticed while all rows are claimed.
    result.removals = releaseGone(notify);
    return result;
}

// Returns Stopped, Changed or TimedOut. A negative timeoutMs waits without limit.
WatchWake waitForBusChange(HidBackend& backend, bool watching, StopEvent& stop, int timeoutMs)
{
#ifdef __linux__
    const int stopFd = watching ? stop.descriptor() : -1;
    if (stopFd >= 0) {
        std::vector<pollfd> fds{{stopFd, POLLIN, 0}};
        std::vector<int> changeFds;
        backend.changeDescriptors(changeFds);
        for (int fd : changeFds)
            fds.push_back({fd, POLLIN, 0});
        // The deadline is fixed once, so a retry after EINTR waits only for the time that is left.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        for (;;) {
            int wait = -1;
            if (timeoutMs >= 0)
                wait = int(std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    deadline - std::chrono::steady_clock::now()).count()));
            const int n = ::poll(fds.data(), fds.size(), wait);
            if (n < 0 && errno == EINTR)
                continue;
            // The stop descriptor is checked first. If consume() returns false, the wake is still
            // reported as Changed, so the caller runs another pass.
            if (fds[0].revents)
                return stop.consume() ? WatchWake::Stopped : WatchWake::Changed;
            if (n > 0) {
                backend.takeChanges();
                return WatchWake::Changed;
            }
            // A poll error other than EINTR falls back to waiting on the stop event for the full
            // time-out.
            return n == 0 ? WatchWake::TimedOut : (stop.waitFor(timeoutMs) ? WatchWake::Stopped : WatchWake::TimedOut);
        }
    }
#endif
    // Taken when not on Linux, when not watching, or when the stop event has no descriptor; only a
    // stop or the time-out can end this wait.
    static_cast<void>(backend);
    return stop.waitFor(timeoutMs) ? WatchWake::Stopped : WatchWake::TimedOut;
}

// Runs until the stop event is set or a wait reports Stopped.
void runDeviceWatch(const std::shared_ptr<HidBackend>& backend, LiveInterfaceList& live, StopEvent& stop,
                    const DeviceScanner::Notify& notify, const std::function<void()>& firstPass)
{
    HidTransport enumerator(backend);
    DeviceScanner scanner(enumerator, live);
    // Watching starts before the first pass, so a device plugged during it is not missed.
    const bool watching = backend->watchChanges();
    if (!watching)
        trace("device watch: no hot-plug announcements here, the bus is scanned every 100 ms");
    bool first = true;
    int settle = 0;   // passes still due after the last change: 2 after a change
    int retries = 0;  // passes left for interfaces that could not be opened yet
    while (!stop.isSet()) {
        const auto result = scanner.pass(notify);
        // firstPass runs once, after the first pass that actually enumerated. A failed listing, or
        // a pass with no free row, delays it.
        if (result.enumerated && first) {
            first = false;
            if (firstPass)
                firstPass();
        }
        // When not watching, every wait is kPollPeriodMs.
        int wait = kPollPeriodMs;
        if (watching) {
            // The first pass with unopenable interfaces sets retries to kNotReadyRetries. Each
            // further such pass lowers it by one, and a pass with none clears it. If
            // kNotReadyRetries is N, an interface that never opens gets N more quick passes before
            // the watch waits without limit again.
            retries = result.notReady > 0 ? (retries > 0 ? retries - 1 : kNotReadyRetries) : 0;
            // After a change (settle 2), the next wait is kSettlePassMs and the one after is
            // kLateSettlePassMs. With settle 0 and no retries left, only a bus change or a stop
            // wakes the watch.
            if (settle == 2)
                wait = kSettlePassMs;
            else if (settle == 1 || retries > 0)
                wait = kLateSettlePassMs;
            else
                wait = kWaitForever;
            settle = std::max(0, settle - 1);
        }
        const WatchWake w = waitForBusChange(*backend, watching, stop, wait);
        if (w == WatchWake::Stopped)
            break;
        if (w == WatchWake::Changed)
            settle = 2;
    }
}

} // namespace q9
