/*
 * Implements HidTransport on top of a HidBackend. enumerate() turns each backend node into one
 * path per top-level collection found in its report descriptor. open() and reopen() map a path
 * back to its node, parse the descriptor again, and keep the chosen collection's report IDs and
 * layout. The open state is an immutable OpenInterface that is published under the mutex. Each
 * transfer takes its own reference to it, so close() can drop that state and abort the node while
 * another thread's transfer still holds the node. Reads skip reports of other collections and add
 * a leading zero ID when the device uses no report IDs.
 */
#include "hid/HidTransport.h"

#include "hid/DeviceCatalogue.h"
#include "hid/HidPath.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace q9 {

namespace {

// The size of read()'s stack buffer, and so the longest report it can return.
constexpr size_t kMaxReport = 4096;

// The all-ones value maps to kWaitForever, and every other value is capped at the largest int. For
// example, 5000 stays 5000, and 0xFFFFFFFE becomes 2147483647.
int toBackendTimeout(uint32_t ms) { return ms == kInfiniteTimeout ? kWaitForever : int(std::min<uint32_t>(ms, 0x7FFFFFFF)); }

} // namespace

HidTransport::HidTransport(std::shared_ptr<HidBackend> backend) : backend_(std::move(backend))
{
    paths_.reserve(4);
}

HidTransport::~HidTransport() { close(); }

bool HidTransport::enumerate()
{
    // The list and cursor are reset before listing, so a failed listing leaves an empty list and
    // returns false.
    cursor_ = 0;
    paths_.clear();
    std::vector<HidNodeInfo> nodes;
    if (!backend_ || !backend_->listNodes(nodes))
        return false;
    for (const HidNodeInfo& n : nodes) {
        ReportDescriptor rd;
        // A descriptor that does not parse, or that has no collections, still yields one path.
        size_t collections = 1;
        if (parseReportDescriptor(n.descriptor.data(), n.descriptor.size(), rd) && !rd.collections.empty())
            collections = rd.collections.size();
        for (size_t c = 0; c < collections; ++c) {
            // The collection number is 1-based when there are several collections and 0 when there
            // is one. For example, three collections give paths with col 1, 2 and 3, while a
            // single collection gives col 0.
            std::wstring path = makeInterfacePath(n.vid, n.pid, n.interfaceNumber,
                                                  collections > 1 ? int(c + 1) : 0, n.node);
            // Paths too long for reopen() to accept are dropped here.
            if (path.size() <= kMaxPathLength)
                paths_.push_back(std::move(path));
        }
    }
    return true;
}

// The pointer stays valid only until the next enumerate() or freePaths().
const std::wstring* HidTransport::nextPath()
{
    if (cursor_ >= paths_.size())
        return nullptr;
    return &paths_[cursor_++];
}

void HidTransport::freePaths()
{
    paths_.clear();
    paths_.shrink_to_fit();
    cursor_ = 0;
}

// overlapped and shareReadOnly are stored, but reopen() does not pass them to the backend.
bool HidTransport::open(const std::wstring& path, bool wantRead, bool wantWrite, bool overlapped,
                        bool shareReadOnly)
{
    wantRead_ = wantRead;
    wantWrite_ = wantWrite;
    overlapped_ = overlapped;
    shareReadOnly_ = shareReadOnly;
    path_ = path;
    return reopen();
}

bool HidTransport::reopen()
{
    // Closing first means that any failure below leaves the transport closed.
    close();
    if (path_.empty() || path_.size() > kMaxPathLength || !backend_)
        return false;
    const std::string nodeName = nodeOfPath(path_);
    if (nodeName.empty())
        return false;
    std::shared_ptr<HidNode> node = backend_->openNode(nodeName, wantRead_, wantWrite_);
    if (!node)
        return false;

    const std::vector<uint8_t> descriptor = node->descriptor();
    ReportDescriptor rd;
    if (!parseReportDescriptor(descriptor.data(), descriptor.size(), rd) || rd.collections.empty()) {
        // The freshly opened node is aborted before it is dropped, so that it accepts no transfer.
        node->abort();
        return false;
    }
    const int col = parseCol(path_);
    // Col 0 selects the first collection, and col 3 selects index 2. An index past the end means
    // the descriptor no longer has that collection, so the open fails.
    const size_t index = col > 0 ? size_t(col - 1) : 0;
    if (index >= rd.collections.size()) {
        node->abort();
        return false;
    }
    const TopCollection& tlc = rd.collections[index];

    auto state = std::make_shared<OpenInterface>();
    state->node = std::move(node);
    state->usesReportIds = rd.usesReportIds;
    for (uint8_t id : tlc.reportIds)
        state->reportIds.set(id);
    // Without report IDs, only ID 0 is accepted, which matches the leading 0 that read() inserts.
    if (!rd.usesReportIds)
        state->reportIds.set(0);
    state->attributes = state->node->attributes();

    // The state is built outside the lock, and the layout and buffers are published together with
    // open_, so callers never see a layout from a different interface.
    std::lock_guard lock(mutex_);
    layout_ = HidReportLayout(tlc, rd.usesReportIds);
    const HidCapabilities& caps = layout_.caps();
    inputReport_.assign(caps.reportByteLength[int(ReportType::Input)], 0);
    outputReport_.assign(caps.reportByteLength[int(ReportType::Output)], 0);
    featureReport_.assign(caps.reportByteLength[int(ReportType::Feature)], 0);
    interfaceNumber_ = parseMi(path_);
    collectionNumber_ = col;
    open_ = std::move(state);
    return true;
}

void HidTransport::close()
{
    // The state is taken out under the lock, and the node is aborted after the lock is released.
    std::shared_ptr<const OpenInterface> was;
    {
        std::lock_guard lock(mutex_);
        was = std::move(open_);
        open_.reset();
        layout_ = HidReportLayout();
        inputReport_.clear();
        outputReport_.clear();
        featureReport_.clear();
    }
    // Ends a read or write that waits on another thread; the node itself goes when the last
    // transfer holding it has returned, so no transfer outlives its handle.
    if (was)
        was->node->abort();
}

bool HidTransport::isOpen() const { return current() != nullptr; }

std::shared_ptr<const HidTransport::OpenInterface> HidTransport::current() const
{
    std::lock_guard lock(mutex_);
    return open_;
}

// Returns 1 when one report of this collection arrives, and 0 on time-out, abort, error or bad
// arguments. A report longer than length is cut short. A shorter one is padded with zeros: 5 bytes
// into a buffer of 8 copies 5, zeroes 3, and sets transferred to 5.
int HidTransport::read(uint8_t* buffer, size_t length, size_t* transferred, uint32_t timeoutMs)
{
    if (transferred)
        *transferred = 0;
    const auto state = current();
    if (!state || !buffer || length == 0)
        return 0;
    reading_ = true;
    using Clock = std::chrono::steady_clock;
    const bool forever = timeoutMs == kInfiniteTimeout;
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    uint8_t report[kMaxReport];
    int result = 0;
    for (;;) {
        int wait = kWaitForever;
        if (!forever) {
            // The remaining time is recomputed on every loop, so skipping reports of other
            // collections does not extend the wait.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = int(std::max<long long>(left, 0));
        }
        size_t got = 0;
        // Without report IDs the bus delivers bare data; the buffer keeps a leading 0 as report ID.
        uint8_t* into = state->usesReportIds ? report : report + 1;
        // One byte of capacity is held back for the report ID that is prepended when the device
        // uses none.
        if (state->node->readReport(into, sizeof report - 1, got, wait) != IoStatus::Ok)
            break;
        if (!state->usesReportIds) {
            report[0] = 0;
            ++got;
        }
        if (got == 0 || !state->reportIds.test(report[0]))
            continue; // a report of another collection of the same interface
        const size_t n = std::min(got, length);
        std::memcpy(buffer, report, n);
        if (n < length)
            std::memset(buffer + n, 0, length - n);
        if (transferred)
            *transferred = n;
        result = 1;
        break;
    }
    reading_ = false;
    return result;
}

int HidTransport::write(const uint8_t* buffer, size_t length, size_t* transferred, uint32_t timeoutMs)
{
    if (transferred)
        *transferred = 0;
    const auto state = current();
    if (!state || !buffer || length == 0)
        return 0;
    writing_ = true;
    // The buffer goes to the node unchanged, with its report ID first.
    const IoStatus status = state->node->writeReport(buffer, length, toBackendTimeout(timeoutMs));
    writing_ = false;
    if (status != IoStatus::Ok)
        return 0;
    if (transferred)
        *transferred = length;
    return 1;
}

bool HidTransport::setOutputReport(const uint8_t* buffer, size_t length)
{
    const auto state = current();
    // Returns false when closed, when buffer is null or when length is zero.
    return state && buffer && length && state->node->setOutputReport(buffer, length);
}

bool HidTransport::unpack(const uint8_t* report, size_t length)
{
    std::lock_guard lock(mutex_);
    // Decoding is refused while no interface is open.
    return open_ && layout_.unpack(report, length);
}

std::vector<HidDataItem> HidTransport::dataItems(ReportType type) const
{
    std::lock_guard lock(mutex_);
    return layout_.items(type);
}

uint16_t HidTransport::firstInputButtonUsage() const
{
    std::lock_guard lock(mutex_);
    for (const HidDataItem& item : layout_.items(ReportType::Input))
        if (item.isButton)
            return item.usages.empty() ? 0 : item.usages.front();
    return 0;
}

bool HidTransport::pathPresent(const std::wstring& path) const
{
    if (!backend_ || path.size() > kMaxPathLength)
        return false;
    const std::string nodeName = nodeOfPath(path);
    // The parsed vid and pid let the backend check that the node still belongs to the same device.
    return !nodeName.empty() && backend_->nodePresent(nodeName, parseVid(path), parsePid(path));
}

std::string HidTransport::pathInstance(const std::wstring& path) const
{
    if (!backend_ || path.size() > kMaxPathLength)
        return {};
    const std::string nodeName = nodeOfPath(path);
    return nodeName.empty() ? std::string() : backend_->nodeInstance(nodeName);
}

HidAttributes HidTransport::attributes() const
{
    const auto state = current();
    // These are the attributes read at open time. When closed, the result is all zeros.
    return state ? state->attributes : HidAttributes{};
}

HidCapabilities HidTransport::capabilities() const
{
    std::lock_guard lock(mutex_);
    return layout_.caps();
}

} // namespace q9
