/*
 * Emulates the firmware side of the 64-byte vendor protocol for one device reachable over several
 * links. plug registers an event and a command interface per link on the bus, with a Link object
 * as their endpoint. A host write to a command interface goes through Link::onOutputReport into
 * handle, which records and checks the request, applies the fault knobs and dispatches it through
 * run. run handles the transaction codes, device information and declared areas itself and passes
 * every other code to the subclass's execute. The answer, re-checksummed, goes back as a delayed
 * input report; all state sits under the recursive mutex_, which handle holds throughout.
 */
#include "sim/VendorDevice.h"

#include "sim/Descriptors.h"

#include <algorithm>
#include <cstring>

namespace q9::sim {

namespace {

constexpr size_t kReport = 64;
constexpr uint8_t kLinkQuery = 0xAA;

// Sums bytes 3 to 63, skipping the report ID and the two checksum bytes, truncated to 16 bits; a
// report whose only nonzero byte is byte 3 = 0x10 sums to 0x0010.
uint16_t sumOf(const uint8_t* r)
{
    uint32_t s = 0;
    for (size_t i = 3; i < kReport; ++i)
        s += r[i];
    return uint16_t(s);
}

} // namespace

class VendorDevice::Link final : public SimDeviceEndpoint {
public:
    Link(VendorDevice& device, LinkSetup setup) : device_(device), setup_(std::move(setup)) {}
    // Detaching both interfaces makes sure no later host write reaches this Link; per unplug's
    // comment, this waits for a write being handled right now.
    ~Link() override
    {
        if (command)
            command->detachDevice();
        if (event)
            event->detachDevice();
    }
    void onOutputReport(SimInterface& from, const uint8_t* data, size_t length) override
    {
        // Only writes to the command interface are requests; writes arriving on the event
        // interface are ignored.
        if (&from == command.get())
            device_.handle(*this, data, length);
    }

    VendorDevice& device_;
    LinkSetup setup_;
    std::shared_ptr<SimInterface> command;
    std::shared_ptr<SimInterface> event;
};

VendorDevice::VendorDevice(std::shared_ptr<SimBus> bus, std::string deviceName, uint16_t vid,
                           uint16_t version, int leadingCommandCollections)
    : bus_(std::move(bus)), deviceName_(std::move(deviceName)), vid_(vid), version_(version),
      leading_(leadingCommandCollections)
{
}

// Names are copied first because unplug erases from links_, which would break a loop over it;
// links retired mid-transfer are destroyed last.
VendorDevice::~VendorDevice()
{
    std::vector<std::string> names;
    for (const auto& l : links_)
        names.push_back(l->setup_.name);
    for (const auto& n : names)
        unplug(n);
    retired_.clear();
}

VendorDevice::Link* VendorDevice::findLink(const std::string& name) const
{
    for (const auto& l : links_)
        if (l->setup_.name == name)
            return l.get();
    return nullptr;
}

void VendorDevice::plug(const LinkSetup& setup)
{
    std::lock_guard lock(mutex_);
    // Plugging a link name that is already plugged does nothing.
    if (findLink(setup.name))
        return;
    auto link = std::make_unique<Link>(*this, setup);
    // Device "k1" and link "cable" give nodes "sim:k1/cable/if0" for events (interface 0) and
    // "sim:k1/cable/if1" for commands (interface 1).
    const std::string base = "sim:" + deviceName_ + "/" + setup.name + "/if";
    SimInterfaceInfo event{base + "0", vid_, setup.pid, version_, 0, eventInterfaceDescriptor()};
    SimInterfaceInfo command{base + "1", vid_, setup.pid, version_, 1, commandInterfaceDescriptor(leading_)};
    link->event = bus_->add(std::move(event), link.get());
    link->command = bus_->add(std::move(command), link.get());
    links_.push_back(std::move(link));
}

void VendorDevice::unplug(const std::string& linkName)
{
    std::unique_ptr<Link> gone;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(links_.begin(), links_.end(), [&](const auto& l) { return l->setup_.name == linkName; });
        if (it == links_.end())
            return;
        // Both interfaces leave the bus under the lock, so the link is unreachable before its
        // object is destroyed below.
        bus_->remove((*it)->command);
        bus_->remove((*it)->event);
        gone = std::move(*it);
        links_.erase(it);
    }
    // Destroyed outside the lock: it waits for a host write that is being handled right now.
    gone.reset();
}

bool VendorDevice::isPlugged(const std::string& linkName) const
{
    std::lock_guard lock(mutex_);
    return findLink(linkName) != nullptr;
}

std::shared_ptr<SimInterface> VendorDevice::interfaceOf(const std::string& linkName, int number) const
{
    std::lock_guard lock(mutex_);
    const Link* l = findLink(linkName);
    // Any number other than 0 yields the command interface.
    return l ? (number == 0 ? l->event : l->command) : nullptr;
}

void VendorDevice::setRadioLink(bool up)
{
    std::lock_guard lock(mutex_);
    radioLink_ = up;
}

bool VendorDevice::radioLink() const
{
    std::lock_guard lock(mutex_);
    return radioLink_;
}

bool VendorDevice::sendEvent(uint16_t code)
{
    std::lock_guard lock(mutex_);
    // The last non-receiver link wins; a receiver link is used only when no such link exists and
    // the radio link is up. With cable and receiver both plugged, events go over the cable.
    Link* via = nullptr;
    for (const auto& l : links_)
        if (!l->setup_.receiver)
            via = l.get();
    if (!via && radioLink_)
        for (const auto& l : links_)
            if (l->setup_.receiver)
                via = l.get();
    if (!via)
        return false;
    // Little-endian code after the consumer report ID: code 0x00E9 is sent as {kConsumerReportId,
    // 0xE9, 0x00}.
    const uint8_t report[3] = {kConsumerReportId, uint8_t(code), uint8_t(code >> 8)};
    via->event->sendInput(report, sizeof report, latency_);
    return true;
}

void VendorDevice::sendCommandInput(const std::string& linkName, const std::vector<uint8_t>& report)
{
    std::lock_guard lock(mutex_);
    if (Link* l = findLink(linkName))
        l->command->sendInput(report.data(), report.size(), latency_);
}

void VendorDevice::setLatency(std::chrono::microseconds perReport)
{
    std::lock_guard lock(mutex_);
    latency_ = perReport;
}

void VendorDevice::failCommand(uint8_t code, uint8_t status, int afterSuccesses)
{
    std::lock_guard lock(mutex_);
    // Entries accumulate, and several entries for one code all apply.
    failures_.push_back({code, status, afterSuccesses});
}

void VendorDevice::clearFailures()
{
    std::lock_guard lock(mutex_);
    failures_.clear();
}

void VendorDevice::setSilent(bool on, std::optional<uint8_t> onlyCode)
{
    std::lock_guard lock(mutex_);
    silent_ = on;
    silentCode_ = onlyCode;
}

void VendorDevice::mismatchNext(int staleReports, bool thenAnswer)
{
    std::lock_guard lock(mutex_);
    staleBefore_ = staleReports;
    answerAfterStale_ = thenAnswer;
}

void VendorDevice::setAnswerReportId(std::optional<uint8_t> id)
{
    std::lock_guard lock(mutex_);
    answerReportId_ = id;
}

void VendorDevice::unplugAfter(int reports)
{
    std::lock_guard lock(mutex_);
    unplugCountdown_ = reports;
}

std::vector<ReceivedReport> VendorDevice::received() const
{
    std::lock_guard lock(mutex_);
    return {received_.begin(), received_.end()};
}

std::vector<ReceivedReport> VendorDevice::receivedCommands(uint8_t code) const
{
    std::lock_guard lock(mutex_);
    std::vector<ReceivedReport> out;
    for (const auto& r : received_)
        if (r.wellFramed && r.bytes[3] == code)
            out.push_back(r);
    return out;
}

void VendorDevice::clearReceived()
{
    std::lock_guard lock(mutex_);
    received_.clear();
    // Clearing the record also resets the framing error count.
    framingErrors_ = 0;
}

int VendorDevice::framingErrors() const
{
    std::lock_guard lock(mutex_);
    return framingErrors_;
}

VendorDevice::Area* VendorDevice::declareArea(uint8_t readCode, uint8_t writeCode, size_t size, size_t block)
{
    std::lock_guard lock(mutex_);
    // Each area is held by unique_ptr, so the returned pointer stays valid as areas_ grows.
    areas_.push_back(std::make_unique<Area>(Area{readCode, writeCode, block, std::vector<uint8_t>(size, 0)}));
    return areas_.back().get();
}

std::vector<uint8_t> VendorDevice::bytesOf(const Area* area) const
{
    std::lock_guard lock(mutex_);
    return area->bytes;
}

std::vector<uint8_t> VendorDevice::blockOf(const Area* area, int n) const
{
    std::lock_guard lock(mutex_);
    // Block n is returned only if it lies wholly inside the area: with 300 bytes in blocks of 100,
    // n = 2 ends at 300 and is returned, n = 3 gives an empty vector.
    if (n < 0 || area->block == 0 || size_t(n + 1) * area->block > area->bytes.size())
        return {};
    const auto first = area->bytes.begin() + long(size_t(n) * area->block);
    return std::vector<uint8_t>(first, first + long(area->block));
}

uint8_t VendorDevice::readRecord(const uint8_t* record, size_t size, uint16_t address, uint8_t length, uint8_t* out)
{
    // The sum is taken in size_t, so address + length cannot wrap: a 34-byte record read at 30 for
    // 8 bytes reaches 38 and fails.
    if (size_t(address) + length > size)
        return kError;
    if (length) // an area without bytes has no memory to copy from
        std::memcpy(out, record + address, length);
    return kOk;
}

std::array<uint8_t, 2> VendorDevice::powerStatus() const
{
    std::lock_guard lock(mutex_);
    // While a "cable" link is plugged, the charge state follows the battery (0 at 100 % or more,
    // else 1); otherwise the stored state is reported. isPlugged relocks the recursive mutex.
    const uint8_t charge = isPlugged("cable") ? (battery_ >= 100 ? 0 : 1) : chargeState_;
    return {battery_, charge};
}

std::array<uint8_t, 34> VendorDevice::deviceInfo() const
{
    std::lock_guard lock(mutex_);
    return info_;
}

bool VendorDevice::inTransaction() const
{
    std::lock_guard lock(mutex_);
    return transaction_;
}

int VendorDevice::writesOutsideTransaction() const
{
    std::lock_guard lock(mutex_);
    return writesOutside_;
}

void VendorDevice::setBattery(uint8_t percent, uint8_t chargeState)
{
    std::lock_guard lock(mutex_);
    battery_ = percent;
    chargeState_ = chargeState;
}

// Called from handle with mutex_ held. Precedence: transaction codes 0x01 and 0x02, then 0x03,
// then areas in declaration order, and execute only for codes no area claims.
uint8_t VendorDevice::run(uint8_t code, uint16_t address, uint8_t length, const uint8_t* payload, uint8_t* answer)
{
    switch (code) {
    case 0x01:
        transaction_ = true;
        return kOk;
    case 0x02:
        transaction_ = false;
        return kOk;
    case 0x03:
        return readRecord(info_.data(), info_.size(), address, length, answer);
    default:
        break;
    }
    for (const auto& a : areas_) {
        // Code 0 stands for no such command of the area.
        if (a->readCode != 0 && code == a->readCode)
            return readRecord(a->bytes.data(), a->block ? std::min(a->block, a->bytes.size()) : a->bytes.size(), address, length, answer);
        if (a->writeCode == 0 || code != a->writeCode)
            continue;
        // A write must fit the area and stay in one block: with block 128, address 120 and length
        // 16 gives 120 + 16 = 136 > 128 and fails.
        if (size_t(address) + length > a->bytes.size() || (a->block && address % a->block + length > a->block))
            return kError;
        // A write outside a transaction is counted but still applied.
        if (!transaction_)
            ++writesOutside_;
        if (length)
            std::memcpy(a->bytes.data() + address, payload, length);
        return kOk;
    }
    return execute(code, address, length, payload, answer);
}

void VendorDevice::handle(Link& link, const uint8_t* data, size_t length)
{
    std::unique_lock lock(mutex_);
    ReceivedReport rec;
    rec.link = link.setup_.name;
    rec.length = length;
    // Longer reports are truncated to 64 bytes and shorter ones zero-padded; rec.length keeps the
    // length actually written.
    std::memcpy(rec.bytes.data(), data, std::min(length, kReport));
    const uint8_t* r = rec.bytes.data();
    const uint16_t sum = uint16_t(r[1] | (r[2] << 8));
    // A request must be exactly 64 bytes with the vendor report ID and a matching little-endian
    // checksum in bytes 1-2. Its length byte 4 may be at most 56, so the payload from byte 8 fits,
    // and its status byte 7 must be zero.
    rec.wellFramed = length == kReport && r[0] == kVendorReportId && sum == sumOf(r) && r[4] <= kReport - 8
        && r[7] == 0;
    received_.push_back(rec);
    if (received_.size() > kRecordedReports)
        received_.pop_front();
    if (!rec.wellFramed) {
        ++framingErrors_; // the firmware drops a malformed request without an answer
        return;
    }
    // The countdown counts only well-framed requests; the one that reaches zero gets no answer. A
    // countdown of 0 is off.
    if (unplugCountdown_ > 0 && --unplugCountdown_ == 0) {
        // Pulled while the host waits for the answer; the bus fails its open handles. The link
        // object lives on until the device goes: this very call runs inside it.
        bus_->remove(link.command);
        bus_->remove(link.event);
        auto it = std::find_if(links_.begin(), links_.end(), [&](const auto& l) { return l.get() == &link; });
        if (it != links_.end()) {
            retired_.push_back(std::move(*it));
            links_.erase(it);
        }
        return;
    }
    const uint8_t code = r[3];
    // Silence is applied after recording and the unplug countdown; with a code given, only that
    // code goes unanswered.
    if (silent_ && (!silentCode_ || *silentCode_ == code))
        return;

    uint8_t answer[kReport] = {};
    // The answer echoes the header (code, length, address) with the report ID replaced and the
    // status cleared.
    std::memcpy(answer, r, 8);
    answer[0] = answerReportId_.value_or(kVendorReportId);
    answer[7] = 0;
    // A receiver out of radio range answers every request as a link query with byte 8 = 0; a
    // reachable device answers a link query with 0xFF.
    if (link.setup_.receiver && !radioLink_) {
        // The receiver answers for a device it cannot reach.
        if (code != kLinkQuery)
            answer[3] = kLinkQuery;
        answer[8] = 0;
    } else if (code == kLinkQuery) {
        answer[8] = 0xFF;
    } else {
        const uint16_t address = uint16_t(r[5] | (r[6] << 8));
        // The command runs before the failures are applied, so a write lands even when its status
        // is overridden.
        uint8_t status = run(code, address, r[4], r + 8, answer + 8);
        // Each matching entry first uses up its successes: with afterSuccesses 2, the third and
        // later requests of that code get the failure status.
        for (Failure& f : failures_) {
            if (f.code != code)
                continue;
            if (f.remainingSuccesses > 0)
                --f.remainingSuccesses;
            else
                status = f.status;
        }
        answer[7] = status;
    }
    // The checksum is computed last, over the final status and payload.
    const uint16_t answerSum = sumOf(answer);
    answer[1] = uint8_t(answerSum);
    answer[2] = uint8_t(answerSum >> 8);

    for (int i = 0; i < staleBefore_; ++i) {
        uint8_t stale[kReport];
        std::memcpy(stale, answer, kReport);
        // The command byte with its top bit flipped, e.g. 0x10 becomes 0x90, marks these as
        // answers to another request; they are sent before the real answer.
        stale[3] = uint8_t(code ^ 0x80); // an answer to some other request
        link.command->sendInput(stale, kReport, latency_);
    }
    // Stale reports apply to one request only; when thenAnswer was false, that request's real
    // answer is never sent.
    const bool answerNow = staleBefore_ == 0 || answerAfterStale_;
    staleBefore_ = 0;
    if (answerNow)
        link.command->sendInput(answer, kReport, latency_);
}

} // namespace q9::sim
