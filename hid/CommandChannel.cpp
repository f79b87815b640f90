/*
 * Builds vendor requests and exchanges them with the device over the cable or the receiver
 * transport. transfer lays out each request: report id in byte 0, checksum in bytes 1–2, command
 * code in 3, chunk length in 4, a 16-bit address in 5–6, status in 7 and payload from 8. It splits
 * long data into chunks and passes each one to framed, which takes the command lock, the stream
 * lock or neither, runs exchange or streamExchange and turns the answer's status byte into a
 * result. Both exchange and streamChunk talk to the transport only while holding ioLock_, so
 * command reports and light-frame reports never interleave. busy_, configOpen_ and suspended_ let
 * a light frame give up instead of waiting.
 */
#include "hid/CommandChannel.h"

#include "platform/Trace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace q9 {

namespace {

constexpr uint32_t kStreamTimeoutMs = 500;
constexpr size_t kShootChunk = 56;
constexpr uint8_t kStatusFF = 0xFF;
constexpr uint8_t kStatusFE = 0xFE;
constexpr uint8_t kUnreachable = 0xAA;
// Caps the draining of leftover reports, so a device that keeps sending cannot hold exchange
// forever.
constexpr int kMaxStaleReports = 32;

void traceReport(const char* title, const uint8_t* report)
{
    traceLazy([&] { return std::string(title) + "\n" + formatReportLines(report); });
}

} // namespace

uint16_t reportChecksum(const uint8_t* report)
{
    uint32_t sum = 0;
    // Byte 0 holds the report id and bytes 1–2 hold the checksum itself, so the sum starts at byte
    // 3. A request whose only nonzero byte is byte 3 = 0xAA sums to 0x00AA.
    for (size_t i = 3; i < kReportSize; ++i)
        sum += report[i];
    return static_cast<uint16_t>(sum);
}

std::string formatReportLines(const uint8_t* r)
{
    static const char* kLine =
        "%02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x  "
        "%02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x";
    std::string out;
    char line[160];
    // The report must hold 64 bytes: each half formats 32 of them as one line, and a newline
    // separates the two lines.
    for (int half = 0; half < 2; ++half) {
        const uint8_t* b = r + 32 * half;
        std::snprintf(line, sizeof line, kLine, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8],
                      b[9], b[10], b[11], b[12], b[13], b[14], b[15], b[16], b[17], b[18], b[19], b[20],
                      b[21], b[22], b[23], b[24], b[25], b[26], b[27], b[28], b[29], b[30], b[31]);
        if (half)
            out += '\n';
        out += line;
    }
    return out;
}

// Both transports share one backend; which one is used depends on receiverMode_.
CommandChannel::CommandChannel(std::shared_ptr<HidBackend> backend) : cable_(backend), receiver_(backend) {}

CommandChannel::~CommandChannel()
{
    cable_.close();
    receiver_.close();
}

void CommandChannel::setMode(int mode)
{
    // Only mode 2 selects the receiver; every other value selects the cable.
    receiverMode_ = mode == 2;
    chunkSize_ = mode == 2 ? 24 : 56;
}

bool CommandChannel::setBlockSize(size_t n)
{
    // Block commands read or write blockSize_ bytes; readThirdBlock reads a third of it, so 512
    // gives 170.
    if (n > 512)
        return false;
    blockSize_ = n;
    return true;
}

void CommandChannel::setTimeouts(uint32_t cableMs, uint32_t receiverMs)
{
    cableTimeout_ = cableMs;
    receiverTimeout_ = receiverMs;
}

uint32_t CommandChannel::linkTimeout() const { return receiverMode_ ? receiverTimeout_.load() : cableTimeout_.load(); }

// Reads at most two reports for one request. A report whose command byte differs is a late answer
// to an earlier request; two of them mean this request got no answer.
int CommandChannel::readAnswer(HidTransport& t, const uint8_t* request, uint8_t* answer, uint32_t timeoutMs)
{
    int result = ResultNoAnswer;
    // A failed read also uses up one of the two attempts. answer is zeroed first, so a failed read
    // leaves zeros behind. The unreachable code counts only in receiver mode.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::memset(answer, 0, kReportSize);
        if (!t.read(answer, kReportSize, nullptr, timeoutMs)) {
            result = ResultNoAnswer;
            continue;
        }
        if (answer[3] == request[3])
            return ResultOk;
        if (receiverMode_ && answer[3] == kUnreachable)
            return ResultUnreachable;
        result = ResultNoAnswer;
    }
    return result;
}

int CommandChannel::exchange(const uint8_t* request, size_t length, uint8_t* answer, size_t answerLength)
{
    // While suspended nothing is sent and answer is left untouched. framed checks suspended_ again
    // so it does not judge that untouched buffer.
    if (suspended_)
        return ResultOk;
    // Tells streamChunk that a command runs, so a light frame gives up instead of blocking on
    // ioLock_.
    busy_ = true;
    int result = ResultNoAnswer;
    if (isOpen_ && request) {
        uint8_t req[kReportSize] = {};
        // A shorter request is padded with zeros; a longer one is cut to 64 bytes.
        std::memcpy(req, request, std::min(length, kReportSize));
        traceReport("命令", req);
        uint8_t ans[kReportSize] = {};
        {
            std::lock_guard io(ioLock_);
            HidTransport& t = receiverMode_ ? receiver_ : cable_;
            const uint32_t timeout = linkTimeout();
            // Answers left over from a request that timed out would be taken for this one's.
            for (int i = 0; i < kMaxStaleReports && t.read(ans, kReportSize, nullptr, 0); ++i) {
            }
            // This runs after up to kMaxStaleReports pending reports have been drained with a zero
            // timeout.
            if (!t.write(req, kReportSize, nullptr, timeout))
                result = ResultWriteFailed;
            else
                result = readAnswer(t, req, ans, timeout);
        }
        // On a failed write the caller's answer buffer keeps its previous content.
        if (result != ResultWriteFailed) {
            traceReport("返回", ans);
            if (answer)
                std::memcpy(answer, ans, std::min(answerLength, kReportSize));
        }
    }
    busy_ = false;
    return result;
}

int CommandChannel::streamChunk(const uint8_t* req, uint8_t* ans)
{
    const auto dropped = [] {
        trace("放弃灯光数据");
        return ResultFrameDropped;
    };
    if (busy_)
        return dropped(); // a command exchange runs: the frame does not wait for it
    std::lock_guard io(ioLock_);
    // Again under the lock a configuration's start takes too: a frame never lands inside one.
    if (busy_ || configOpen_ || suspended_)
        return dropped();
    if (!receiverMode_) {
        // A frame waits no longer than a short while: the next one is on its way anyway.
        const uint32_t timeout = std::min(kStreamTimeoutMs, cableTimeout_.load());
        if (!cable_.write(req, kReportSize, nullptr, timeout))
            return ResultWriteFailed;
        return readAnswer(cable_, req, ans, timeout);
    }
    // These paths point at strings owned elsewhere. Both must be set and non-empty before
    // receiver-mode frames are sent.
    if (!streamWritePath_ || !streamReadPath_ || streamWritePath_->empty() || streamReadPath_->empty())
        return ResultNoAnswer;
    const uint32_t timeout = std::min(kStreamTimeoutMs, receiverTimeout_.load());
    // The receiver transport is opened on the write path to send and then reopened on the read
    // path to receive, once for every chunk.
    if (!receiver_.open(*streamWritePath_, true, true, true, false))
        return ResultWriteFailed;
    if (!receiver_.write(req, kReportSize, nullptr, timeout))
        return ResultWriteFailed;
    if (!receiver_.open(*streamReadPath_, true, true, true, false))
        return ResultNoAnswer;
    return readAnswer(receiver_, req, ans, timeout);
}

int CommandChannel::streamExchange(const uint8_t* request, size_t length, uint8_t* answer, size_t answerLength)
{
    // Only closed state and a null request are checked here; streamChunk checks busy_, configOpen_
    // and suspended_.
    if (!isOpen_ || !request)
        return ResultNoAnswer;
    uint8_t req[kReportSize] = {};
    std::memcpy(req, request, std::min(length, kReportSize));
    uint8_t ans[kReportSize] = {};
    const int result = streamChunk(req, ans);
    if (answer)
        std::memcpy(answer, ans, std::min(answerLength, kReportSize));
    return result;
}

int CommandChannel::framed(const uint8_t* request, uint8_t* answer, Lock lock, bool stream)
{
    int result;
    // Lock::None takes no mutex of its own; exchange still holds ioLock_ around the I/O itself.
    if (lock == Lock::None) {
        result = exchange(request, kReportSize, answer, kReportSize);
    } else {
        // Stream and command locks are separate mutexes: page writes and light frames exclude each
        // other but not commands. Between commands and frames, ordering rests on ioLock_ and
        // busy_.
        std::lock_guard guard(lock == Lock::Stream ? streamLock_ : commandLock_);
        result = stream ? streamExchange(request, kReportSize, answer, kReportSize)
                        : exchange(request, kReportSize, answer, kReportSize);
    }
    if (result != ResultOk)
        return result;
    if (suspended_)
        return ResultOk; // nothing was sent, there is no answer to judge
    // Byte 7 of the answer carries the device's status for the chunk.
    if (answer[7] == kStatusFF)
        return ResultStatusFF;
    if (answer[7] == kStatusFE)
        return ResultStatusFE;
    return ResultOk;
}

int CommandChannel::transfer(uint8_t code, uint32_t address, uint8_t* data, size_t n, Dir dir,
                             size_t chunk, Lock lock, bool stream)
{
    // A suspended device is not asked anything: a read would "succeed" with no data behind it.
    if (dir == Dir::Read && suspended_)
        return ResultNoAnswer;
    // The request buffer is cleared once per transfer: bytes after a shorter chunk's payload keep
    // what the previous chunk left there, and the checksum covers them as they are.
    uint8_t req[kReportSize] = {};
    req[0] = kCommandReportId;
    req[3] = code;
    uint8_t ans[kReportSize];
    size_t offset = 0;
    // do-while, so a zero-length transfer such as beginConfig still sends one request, with length
    // 0. Example: 34 bytes in 24-byte chunks go as 24 bytes at address 0, then 10 bytes at address
    // 24.
    do {
        const size_t size = std::min(chunk, n - offset);
        const uint32_t at = address + uint32_t(offset);
        req[4] = static_cast<uint8_t>(size);
        // Only the low 16 bits of the address are sent.
        req[5] = static_cast<uint8_t>(at);
        req[6] = static_cast<uint8_t>(at >> 8);
        // Cleared for every chunk because the device answers in this byte.
        req[7] = 0;
        if (dir == Dir::Write && size)
            std::memcpy(req + 8, data + offset, size);
        const uint16_t sum = reportChecksum(req);
        req[1] = static_cast<uint8_t>(sum);
        req[2] = static_cast<uint8_t>(sum >> 8);
        // A light frame that meets a command exchange, a configuration or a paused device ends
        // there (ResultFrameDropped): it is sent again whole.
        const int r = framed(req, ans, lock, stream);
        // The first failed chunk ends the transfer; the chunks before it have already been
        // exchanged.
        if (r != ResultOk)
            return r;
        if (dir == Dir::Read && size)
            std::memcpy(data + offset, ans + 8, size);
        offset += size;
    } while (offset < n);
    return ResultOk;
}

int CommandChannel::beginConfig()
{
    {
        std::lock_guard io(ioLock_); // after a frame chunk on its way, before the next one
        configOpen_ = true;
    }
    const int r = transfer(0x01, 0, nullptr, 0, Dir::None, kMaxPayload, Lock::Command, false);
    if (r != ResultOk)
        configOpen_ = false; // callers end only a configuration that was opened
    return r;
}

int CommandChannel::endConfig()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int r = transfer(0x02, 0, nullptr, 0, Dir::None, kMaxPayload, Lock::Command, false);
    // Cleared whatever the result, so light frames resume even when the end request failed.
    configOpen_ = false;
    return r;
}

int CommandChannel::readDeviceInfo(uint8_t* info34)
{
    // In receiver mode 34 bytes take two chunks (24 + 10); over the cable they take one.
    return transfer(0x03, 0, info34, 34, Dir::Read, chunkSize_, Lock::Command, false);
}

int CommandChannel::readSettings(uint16_t address, uint8_t* out, size_t n)
{
    return transfer(0x05, address, out, n, Dir::Read, chunkSize_, Lock::Command, false);
}

int CommandChannel::writeSettings(uint16_t address, const uint8_t* data, size_t n)
{
    return transfer(0x06, address, const_cast<uint8_t*>(data), n, Dir::Write, chunkSize_, Lock::Command, false);
}

int CommandChannel::readKeyBlock(uint8_t* out)
{
    return transfer(0x07, 0, out, blockSize_, Dir::Read, chunkSize_, Lock::Command, false);
}

int CommandChannel::writeKeyBlock(int profile, uint16_t offset, const uint8_t* data)
{
    if (profile != 0)
        return ResultBadProfile;
    // Only profile 0 gets this far, so the address equals offset.
    return transfer(0x09, 512u * uint32_t(profile) + offset, const_cast<uint8_t*>(data), blockSize_,
                    Dir::Write, chunkSize_, Lock::Command, false);
}

int CommandChannel::readPage(uint16_t p, uint16_t s, uint8_t* out, size_t n)
{
    // Address is page times page size: page 3 of size 256 starts at 768.
    return transfer(0x0A, uint32_t(p) * s, out, n, Dir::Read, chunkSize_, Lock::Command, false);
}

int CommandChannel::writePage(uint16_t p, uint16_t s, const uint8_t* data, size_t n)
{
    // Goes through exchange, but under the stream lock, so it never overlaps a light frame's
    // transfer.
    return transfer(0x0B, uint32_t(p) * s, const_cast<uint8_t*>(data), n, Dir::Write, chunkSize_,
                    Lock::Stream, false);
}

int CommandChannel::writeLightFrame(const uint8_t* data, size_t n)
{
    return transfer(0x12, 0, const_cast<uint8_t*>(data), n, Dir::Write, chunkSize_, Lock::Stream, true);
}

int CommandChannel::writeMacroMemory(const uint8_t* data, size_t n)
{
    return transfer(0x15, 0, const_cast<uint8_t*>(data), n, Dir::Write, chunkSize_, Lock::Command, false);
}

int CommandChannel::writeShootMemory(const uint8_t* data, size_t n)
{
    // Always 56-byte chunks, whatever the mode, and no command or stream lock.
    return transfer(0x17, 0, const_cast<uint8_t*>(data), n, Dir::Write, kShootChunk, Lock::None, false);
}

int CommandChannel::readStatus(uint16_t address, uint8_t* out, size_t count)
{
    // A read longer than one report's payload is refused.
    if (count > kMaxPayload)
        return ResultNoAnswer;
    // One report whatever its length: the chunk is the whole read.
    return transfer(0x1A, address, out, count, Dir::Read, kMaxPayload, Lock::Command, false);
}

int CommandChannel::readThirdBlock(uint8_t* out)
{
    return transfer(0x1B, 0, out, blockSize_ / 3, Dir::Read, chunkSize_, Lock::Command, false);
}

int CommandChannel::hostLightOn() { return transfer(0x1C, 0, nullptr, 0, Dir::None, kMaxPayload, Lock::Command, false); }

bool CommandChannel::writeOutputReport(const uint8_t* data, size_t n)
{
    std::lock_guard io(ioLock_); // not while the link is reopened
    // Only the cable carries these reports; closed or receiver mode gives false.
    return isOpen_ && !receiverMode_ && cable_.setOutputReport(data, n);
}

bool CommandChannel::linkQuery()
{
    // The cable link always counts as up.
    if (!receiverMode_)
        return true;
    if (suspended_ || !isOpen_)
        return false;
    uint8_t req[kReportSize] = {};
    req[0] = kCommandReportId;
    req[3] = 0xAA;
    const uint16_t sum = reportChecksum(req);
    req[1] = static_cast<uint8_t>(sum);
    req[2] = static_cast<uint8_t>(sum >> 8);
    uint8_t ans[kReportSize] = {};
    // The answer echoes 0xAA in byte 3 and matches the request before the unreachable check, so
    // the link state comes only from byte 8 being 0xFF.
    return framed(req, ans, Lock::Command, false) == ResultOk && ans[8] == 0xFF;
}

} // namespace q9
