/*
 * Simulates a HID bus for tests. SimBus keeps the added interfaces and raises its change signal on
 * each add or remove. SimInterface passes host writes to its device endpoint and fans the device's
 * input reports out to every open read handle, and SimHandle queues those reports and serves
 * blocking reads. SimBackend presents the bus as HID nodes. Unplugging marks all of an interface's
 * handles gone, so waiting readers return an error; detachDevice also waits out writes in progress
 * before clearing the device pointer, so it must come before the endpoint is destroyed.
 */
#include "sim/SimBus.h"

#include <atomic>
#include <algorithm>
#include <cstring>

namespace q9::sim {

using Clock = std::chrono::steady_clock;

namespace {
// Each interface takes the next serial from 1 up, so an interface added again after removal
// reports a different instance from nodeInstance.
std::atomic<uint64_t> nextSerial{1};
}

SimInterface::SimInterface(SimInterfaceInfo info, SimDeviceEndpoint* device)
    : info_(std::move(info)), serial_(nextSerial++), device_(device)
{
    // Attribute IDs default to the node's own only when both are zero; giving one alone leaves the
    // other at zero.
    if (!info_.attributeVid && !info_.attributePid) {
        info_.attributeVid = info_.vid;
        info_.attributePid = info_.pid;
    }
}

bool SimInterface::plugged() const
{
    std::lock_guard lock(mutex_);
    return plugged_;
}

void SimInterface::sendInput(const uint8_t* data, size_t length, std::chrono::microseconds delay)
{
    const auto now = Clock::now();
    const auto due = now + delay;
    std::lock_guard lock(mutex_);
    // Input sent while unplugged is dropped, not held for a later plug.
    if (!plugged_)
        return;
    // Each read handle gets its own copy with the same due time, so a delayed report becomes
    // readable on all of them at once.
    for (SimHandle* h : handles_)
        h->push(std::vector<uint8_t>(data, data + length), due);
    // Reports still pending are kept so that a handle opened before they fall due also gets them.
    // Entries already due are pruned first, and a report sent with no delay is never kept.
    while (!inFlight_.empty() && inFlight_.front().first <= now)
        inFlight_.pop_front();
    if (due > now)
        inFlight_.emplace_back(due, std::vector<uint8_t>(data, data + length));
}

std::shared_ptr<SimHandle> SimInterface::open(bool wantRead, bool wantWrite)
{
    // The handle is declared before the lock, so on the unplugged return the lock is released
    // before the handle's destructor calls forget, which takes the same mutex.
    auto handle = std::make_shared<SimHandle>(shared_from_this(), wantRead, wantWrite);
    std::lock_guard lock(mutex_);
    if (!plugged_)
        return nullptr;
    // Write-only handles are never registered and so never receive input.
    if (wantRead) {
        handles_.push_back(handle.get());
        const auto now = Clock::now();
        for (const auto& [due, bytes] : inFlight_)
            if (due > now)
                handle->push(bytes, due);
    }
    return handle;
}

void SimInterface::forget(SimHandle* handle)
{
    std::lock_guard lock(mutex_);
    // handles_ holds raw pointers, and each handle removes itself in its destructor, so sendInput
    // and setPlugged never reach a destroyed one.
    handles_.erase(std::remove(handles_.begin(), handles_.end(), handle), handles_.end());
}

bool SimInterface::hostWrite(const uint8_t* data, size_t length, bool control)
{
    // Writes hold deviceMutex_ shared, so detachDevice's exclusive lock waits until any callback
    // into the device has finished. A write that dropsWrite consumes is reported as a failure
    // before the device sees it. plugged() releases mutex_ before the callback, so the device may
    // send input from within it.
    std::shared_lock deviceLock(deviceMutex_);
    if (!plugged() || !device_ || device_->dropsWrite())
        return false;
    if (control)
        device_->onSetOutputReport(*this, data, length);
    else
        device_->onOutputReport(*this, data, length);
    return true;
}

void SimInterface::setPlugged(bool on)
{
    std::lock_guard lock(mutex_);
    plugged_ = on;
    // Handles marked gone stay gone after a replug and their reads return Error, so the host must
    // open new ones.
    if (!on)
        for (SimHandle* h : handles_)
            h->markGone();
}

void SimInterface::detachDevice()
{
    // Unplugging first makes new writes fail at plugged() while the exclusive lock waits out the
    // ones already inside.
    setPlugged(false);
    std::unique_lock deviceLock(deviceMutex_);
    device_ = nullptr;
}

SimHandle::SimHandle(std::shared_ptr<SimInterface> iface, bool wantRead, bool wantWrite)
    : iface_(std::move(iface)), wantRead_(wantRead), wantWrite_(wantWrite)
{
}

// The handle's shared_ptr keeps the interface alive until this call.
SimHandle::~SimHandle() { iface_->forget(this); }

HidAttributes SimHandle::attributes() const
{
    const auto& info = iface_->info();
    return {info.attributeVid, info.attributePid, info.version};
}

std::vector<uint8_t> SimHandle::descriptor() const { return iface_->info().descriptor; }

void SimHandle::push(std::vector<uint8_t> report, Clock::time_point due)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({due, std::move(report)});
    }
    cv_.notify_all();
}

void SimHandle::markGone()
{
    {
        std::lock_guard lock(mutex_);
        gone_ = true;
    }
    cv_.notify_all();
}

void SimHandle::abort()
{
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
    }
    cv_.notify_all();
}

IoStatus SimHandle::readReport(uint8_t* buffer, size_t capacity, size_t& length, int timeoutMs)
{
    length = 0;
    if (!wantRead_)
        return IoStatus::Error;
    std::unique_lock lock(mutex_);
    const bool forever = timeoutMs < 0;
    // A negative timeout waits without limit; zero polls once and returns Timeout if nothing is
    // due.
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    for (;;) {
        // Abort wins over gone, and gone over queued data, so reports still queued at unplug are
        // not returned.
        if (aborted_)
            return IoStatus::Aborted;
        if (gone_)
            return IoStatus::Error;
        const auto now = Clock::now();
        // Only the front is checked: a report pushed with a long delay holds back a later one sent
        // with none until it falls due.
        if (!queue_.empty() && queue_.front().due <= now) {
            const std::vector<uint8_t>& r = queue_.front().bytes;
            // A report longer than the buffer is cut to capacity and the rest is lost.
            length = std::min(capacity, r.size());
            std::memcpy(buffer, r.data(), length);
            queue_.pop_front();
            return IoStatus::Ok;
        }
        if (!forever && now >= deadline)
            return IoStatus::Timeout;
        // Wake at the earliest of: the next report falling due, the deadline, a push or an abort.
        auto until = forever ? Clock::time_point::max() : deadline;
        if (!queue_.empty())
            until = std::min(until, queue_.front().due);
        // Wakeups may come early or spuriously; the loop rechecks every condition each time.
        if (until == Clock::time_point::max())
            cv_.wait(lock);
        else
            cv_.wait_until(lock, until);
    }
}

// The timeout is ignored, because the write reaches the device directly inside hostWrite.
IoStatus SimHandle::writeReport(const uint8_t* data, size_t length, int)
{
    {
        std::lock_guard lock(mutex_);
        if (aborted_)
            return IoStatus::Aborted;
        if (gone_ || !wantWrite_)
            return IoStatus::Error;
    }
    // The handle's lock is released before this call so the device may push input to this same
    // handle from its callback.
    return iface_->hostWrite(data, length, false) ? IoStatus::Ok : IoStatus::Error;
}

bool SimHandle::setOutputReport(const uint8_t* data, size_t length)
{
    {
        std::lock_guard lock(mutex_);
        if (aborted_ || gone_ || !wantWrite_)
            return false;
    }
    // Set-report writes go to the device's onSetOutputReport; failure is reported as false rather
    // than as an IoStatus.
    return iface_->hostWrite(data, length, true);
}

std::shared_ptr<SimInterface> SimBus::add(SimInterfaceInfo info, SimDeviceEndpoint* device)
{
    auto iface = std::make_shared<SimInterface>(std::move(info), device);
    // Marked plugged before it is listed, so a listener woken by the change signal finds it
    // present; the signal is raised after the bus lock is released.
    iface->setPlugged(true);
    {
        std::lock_guard lock(mutex_);
        interfaces_.push_back(iface);
    }
    changes_.raise();
    return iface;
}

void SimBus::remove(const std::shared_ptr<SimInterface>& iface)
{
    if (!iface)
        return;
    // Unplugging first ends its handles' reads even while other holders still keep the interface
    // alive.
    iface->setPlugged(false);
    {
        std::lock_guard lock(mutex_);
        interfaces_.erase(std::remove(interfaces_.begin(), interfaces_.end(), iface), interfaces_.end());
    }
    changes_.raise();
}

std::vector<std::shared_ptr<SimInterface>> SimBus::plugged() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<SimInterface>> out;
    for (const auto& i : interfaces_)
        if (i->plugged())
            out.push_back(i);
    return out;
}

std::shared_ptr<SimInterface> SimBus::find(const std::string& node) const
{
    std::lock_guard lock(mutex_);
    // Returns the first interface with that node name, plugged or not; callers check plugged()
    // themselves.
    for (const auto& i : interfaces_)
        if (i->info().node == node)
            return i;
    return nullptr;
}

bool SimBackend::listNodes(std::vector<HidNodeInfo>& nodes)
{
    // Only plugged interfaces are listed, and the result is always true.
    nodes.clear();
    for (const auto& iface : bus_->plugged()) {
        const SimInterfaceInfo& i = iface->info();
        nodes.push_back({i.node, i.vid, i.pid, i.version, i.interfaceNumber, i.descriptor});
    }
    return true;
}

std::shared_ptr<HidNode> SimBackend::openNode(const std::string& node, bool wantRead, bool wantWrite)
{
    auto iface = bus_->find(node);
    return iface ? iface->open(wantRead, wantWrite) : nullptr;
}

bool SimBackend::nodePresent(const std::string& node, uint16_t vid, uint16_t pid)
{
    auto iface = bus_->find(node);
    // Presence needs the node plugged and carrying the same IDs, so a different device under the
    // same node name counts as absent.
    return iface && iface->plugged() && iface->info().vid == vid && iface->info().pid == pid;
}

// Only names starting with "sim:" belong to this backend; the check does not consult the bus.
bool SimBackend::ownsNode(const std::string& node) const { return node.rfind("sim:", 0) == 0; }

std::string SimBackend::nodeInstance(const std::string& node)
{
    auto iface = bus_->find(node);
    // Empty when the node is missing or unplugged, otherwise the interface's serial as decimal
    // text.
    return iface && iface->plugged() ? std::to_string(iface->serial()) : std::string();
}

} // namespace q9::sim
