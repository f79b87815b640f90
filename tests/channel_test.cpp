/*
 * Checks the command channel against the simulated mouse, on its cable and through its receiver.
 * Each test drives channel calls and then inspects what the emulator recorded: its reports, its
 * counters and its memory. The parameterised suite opens a fresh simulation for every test and
 * picks the link from the test parameter; the plain tests build their own simulation when they
 * need one link or a mouse of their own. Reports are 64 bytes: report ID at byte 0, checksum in
 * bytes 1 and 2, command code at 3, payload length at 4, a little-endian address at 5 and 6, an
 * answer's status at 7 and the payload from 8. Trace capture is a process-wide switch, so a test
 * that turns it on turns it off before asserting.
 */
#include "hid/CommandChannel.h"
#include "platform/Trace.h"
#include "support/SimMouse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <thread>

namespace q9 {
namespace {

using namespace std::chrono;
using test::SimMouse;

// A command channel on the simulated mouse, on its cable or through its receiver.
class ChannelTest : public testing::TestWithParam<bool> {
protected:
    // The mouse is plugged on the chosen link before the channel is opened on it. A failed ASSERT
    // here ends the test before its body runs.
    void SetUp() override
    {
        if (receiver())
            sim.mouse->plugReceiver();
        else
            sim.mouse->plugCable();
        ASSERT_TRUE(sim.openChannel(channel, receiver()));
        channel.setTimeouts(150, 150); // keeps the no-answer cases short
    }
    bool receiver() const { return GetParam(); }
    std::string link() const { return receiver() ? "receiver" : "cable"; }
    // Payload bytes per chunk on each link. On the cable, 56 is the 64-byte report less its 8
    // header bytes.
    size_t chunk() const { return receiver() ? 24 : 56; }

    // sim is declared before channel, so it is built first and the channel's initialiser can use
    // sim.backend.
    SimMouse sim;
    CommandChannel channel{sim.backend};
};

// The parameter false runs the cable cases and true the receiver cases, and the cases are named
// after them.
INSTANTIATE_TEST_SUITE_P(BothLinks, ChannelTest, testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Receiver" : "Cable"; });

// Address bytes are little-endian: bytes[5] = 0x18 and bytes[6] = 0x00 give 24.
uint16_t addressOf(const sim::ReceivedReport& r) { return uint16_t(r.bytes[5] | r.bytes[6] << 8); }

// 34 bytes fit in one 56-byte cable chunk. On the receiver they take a 24-byte chunk at address 0
// and a 10-byte chunk at address 24.
TEST_P(ChannelTest, DeviceInfoReadTakesChunksOfTheLink)
{
    uint8_t info[34] = {};
    ASSERT_EQ(channel.readDeviceInfo(info), ResultOk);
    const auto expected = sim.mouse->deviceInfo();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), info));

    const auto reports = sim.mouse->receivedCommands(0x03);
    if (receiver()) {
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[0].bytes[4], 24);
        EXPECT_EQ(addressOf(reports[0]), 0);
        EXPECT_EQ(reports[1].bytes[4], 10);
        EXPECT_EQ(addressOf(reports[1]), 24);
    } else {
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].bytes[4], 34);
    }
    for (const auto& r : reports) {
        EXPECT_EQ(r.link, link());
        EXPECT_EQ(r.length, 64u);
    }
    EXPECT_EQ(sim.mouse->framingErrors(), 0);
}

TEST_P(ChannelTest, LaterChunksKeepTheBytesEarlierChunksLeft)
{
    std::vector<uint8_t> image(100);
    // The values 1..100 are nonzero and differ at every position, so leftover bytes cannot be
    // mistaken for zero fill or for the wrong chunk.
    std::iota(image.begin(), image.end(), uint8_t(1));
    ASSERT_EQ(channel.writeMacroMemory(image.data(), image.size()), ResultOk);
    EXPECT_EQ(sim.mouse->framingErrors(), 0); // every checksum covered the leftover bytes

    const auto reports = sim.mouse->receivedCommands(0x15);
    const size_t n = chunk();
    // Ceiling division. 100 bytes make 2 cable chunks (56 + 44) and 5 receiver chunks (24, 24, 24,
    // 24, 4).
    ASSERT_EQ(reports.size(), (100 + n - 1) / n);
    for (size_t k = 0; k < reports.size(); ++k) {
        const size_t size = std::min(n, 100 - k * n);
        EXPECT_EQ(reports[k].bytes[4], size);
        EXPECT_EQ(addressOf(reports[k]), k * n);
        EXPECT_TRUE(std::equal(image.begin() + long(k * n), image.begin() + long(k * n + size), reports[k].bytes.begin() + 8));
    }
    // The last, shorter chunk still carries the previous chunk's tail after its payload.
    const auto& last = reports.back();
    const auto& before = reports[reports.size() - 2];
    const size_t lastSize = 100 - (reports.size() - 1) * n;
    // Bytes from the end of the short payload up to the chunk size must equal the previous
    // report's bytes at the same places.
    for (size_t i = 8 + lastSize; i < 8 + n; ++i)
        EXPECT_EQ(last.bytes[i], before.bytes[i]) << "byte " << i;
    const auto memory = sim.mouse->macroMemory();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), memory.begin()));
}

// The 86-byte record takes two chunks on the cable (56 + 30) and four on the receiver. Wrapping
// the write in a configuration transaction is what keeps the outside-transaction count at zero.
TEST_P(ChannelTest, SettingsRoundTrip)
{
    std::vector<uint8_t> record(86);
    std::iota(record.begin(), record.end(), uint8_t(7));
    ASSERT_EQ(channel.beginConfig(), ResultOk);
    ASSERT_EQ(channel.writeSettings(128, record.data(), record.size()), ResultOk);
    ASSERT_EQ(channel.endConfig(), ResultOk);
    EXPECT_EQ(sim.mouse->writesOutsideTransaction(), 0);
    std::vector<uint8_t> back(86);
    ASSERT_EQ(channel.readSettings(128, back.data(), back.size()), ResultOk);
    EXPECT_EQ(back, record);
}

TEST_P(ChannelTest, StatusBytesStopAMultiChunkTransfer)
{
    struct Case {
        uint8_t status;
        int result;
    };
    // Each status byte maps to its own result code. Either one ends the transfer at the failing
    // chunk, which is why exactly two 0x06 reports are recorded on both links.
    for (Case c : {Case{0xFE, ResultStatusFE}, Case{0xFF, ResultStatusFF}}) {
        // Records and injected failures are cleared per case, so the first case's reports do not
        // add to the second case's count.
        sim.mouse->clearReceived();
        sim.mouse->clearFailures();
        sim.mouse->failCommand(0x06, c.status, 1); // the second chunk fails
        std::vector<uint8_t> record(86, 0x11);
        EXPECT_EQ(channel.writeSettings(0, record.data(), record.size()), c.result);
        EXPECT_EQ(sim.mouse->receivedCommands(0x06).size(), 2u);
    }
}

TEST_P(ChannelTest, AStaleAnswerBeforeTheRightOneIsSkipped)
{
    // One mismatching answer is skipped, and the channel takes the right answer on its second
    // read.
    sim.mouse->mismatchNext(1);
    uint8_t info[34] = {};
    EXPECT_EQ(channel.readDeviceInfo(info), ResultOk);
    EXPECT_EQ(info[5], 11);
}

TEST_P(ChannelTest, TwoMismatchingAnswersAreNoAnswer)
{
    // Two mismatches use up both read attempts. The output buffer stays as it was, since nothing
    // of a stray answer is copied.
    sim.mouse->mismatchNext(2);
    uint8_t info[34] = {0xEE};
    EXPECT_EQ(channel.readDeviceInfo(info), ResultNoAnswer);
    EXPECT_EQ(info[0], 0xEE); // nothing of the stray answers was taken
    // The answer that came late is not mistaken for the next request's.
    sim.mouse->clearReceived();
    uint8_t current = 0xEE;
    // The next request still gets its own answer, even though late answers from the failed read
    // may be waiting.
    EXPECT_EQ(channel.readSettings(0, &current, 1), ResultOk);
    EXPECT_EQ(current, 0);
}

TEST_P(ChannelTest, NoAnswerWithinTheTimeOutsGivesZero)
{
    // Only command 0x05, the settings read, goes unanswered; every other command is still
    // answered.
    sim.mouse->setSilent(true, 0x05);
    uint8_t b[4];
    const auto start = steady_clock::now();
    EXPECT_EQ(channel.readSettings(0, b, 4), ResultNoAnswer);
    // One write, then two read attempts of one time-out each.
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - start).count(), 600);
    EXPECT_EQ(channel.beginConfig(), ResultOk); // other commands still answered
}

TEST_P(ChannelTest, AnswerOfAnotherReportIdIsNotTheAnswer)
{
    // The answer carries report ID 0x01 instead of 0x04, so the channel does not accept it as the
    // answer.
    sim.mouse->setAnswerReportId(0x01); // the interface's mouse collection
    uint8_t info[34] = {};
    EXPECT_EQ(channel.readDeviceInfo(info), ResultNoAnswer);
}

TEST_P(ChannelTest, LatencyWithinTheTimeOutIsFine)
{
    // A 20 ms delay is far below the 150 ms read time-out.
    sim.mouse->setLatency(milliseconds(20));
    uint8_t info[34] = {};
    EXPECT_EQ(channel.readDeviceInfo(info), ResultOk);
}

TEST_P(ChannelTest, UnplugInTheMiddleOfATransfer)
{
    // The mouse goes away after two reports. The running transfer then fails with no answer,
    // quickly rather than after a time-out, and the next transfer fails at its write.
    sim.mouse->unplugAfter(2);
    std::vector<uint8_t> image(200, 0x5A);
    const auto start = steady_clock::now();
    EXPECT_EQ(channel.writeMacroMemory(image.data(), image.size()), ResultNoAnswer);
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - start).count(), 100); // not a time-out
    EXPECT_EQ(channel.writeMacroMemory(image.data(), image.size()), ResultWriteFailed);
}

TEST_P(ChannelTest, SuspendedWritesSucceedWithoutIoAndReadsTakeNothing)
{
    // While suspended, writes report success without sending, and reads report no answer and leave
    // the buffer alone. Clearing the flag restores normal exchanges.
    channel.setSuspended(true);
    std::vector<uint8_t> block(512, 1);
    EXPECT_EQ(channel.writeKeyBlock(0, 0, block.data()), ResultOk);
    EXPECT_EQ(channel.beginConfig(), ResultOk);
    uint8_t b[4] = {9, 9, 9, 9};
    EXPECT_EQ(channel.readSettings(0, b, 4), ResultNoAnswer);
    EXPECT_EQ(b[0], 9);
    EXPECT_TRUE(sim.mouse->received().empty());
    channel.setSuspended(false);
    EXPECT_EQ(channel.readSettings(0, b, 4), ResultOk);
}

TEST_P(ChannelTest, KeyBlockFollowsTheBlockSize)
{
    // A size above 512 is refused and the old size of 512 stays. A size of 33 makes the read copy
    // 33 bytes and leave byte 33 untouched.
    EXPECT_FALSE(channel.setBlockSize(513));
    EXPECT_EQ(channel.blockSize(), 512u);
    ASSERT_TRUE(channel.setBlockSize(33));
    uint8_t block[512] = {};
    ASSERT_EQ(channel.readKeyBlock(block), ResultOk);
    const auto keys = sim.mouse->keyBlock(0);
    EXPECT_TRUE(std::equal(keys.begin(), keys.begin() + 33, block));
    EXPECT_EQ(block[33], 0);

    block[0] = 0x70; // left button → a macro
    ASSERT_EQ(channel.writeKeyBlock(0, 0, block), ResultOk);
    EXPECT_EQ(sim.mouse->keyBlock(0)[0], 0x70);
    // The payload lengths of the 0x09 reports add up to the block size on either link: one 33-byte
    // chunk on the cable, or 24 + 9 on the receiver.
    size_t sent = 0;
    for (const auto& r : sim.mouse->receivedCommands(0x09))
        sent += r.bytes[4];
    EXPECT_EQ(sent, 33u);

    sim.mouse->clearReceived();
    // This call is refused before any report is sent.
    EXPECT_EQ(channel.writeKeyBlock(1, 0, block), ResultBadProfile);
    EXPECT_TRUE(sim.mouse->received().empty());
}

TEST_P(ChannelTest, ShootMemoryGoesIn56ByteChunksOnBothLinks)
{
    // Shoot memory ignores the receiver's 24-byte chunks. 120 bytes go as 56, 56 and 8, and the
    // last chunk starts at 2 × 56 = 112.
    std::vector<uint8_t> image(120, 0x33);
    ASSERT_EQ(channel.writeShootMemory(image.data(), image.size()), ResultOk);
    const auto reports = sim.mouse->receivedCommands(0x17);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].bytes[4], 56);
    EXPECT_EQ(reports[1].bytes[4], 56);
    EXPECT_EQ(reports[2].bytes[4], 8);
    EXPECT_EQ(addressOf(reports[2]), 112);
}

TEST_P(ChannelTest, BatteryStatusIsOneReport)
{
    sim.mouse->setBattery(42, 2);
    uint8_t power[2] = {};
    ASSERT_EQ(channel.readStatus(0, power, 2), ResultOk);
    EXPECT_EQ(power[0], 42);
    EXPECT_EQ(power[1], receiver() ? 2 : 1); // charging while on the cable
    EXPECT_EQ(sim.mouse->receivedCommands(0x1A).size(), 1u);
}

TEST_P(ChannelTest, NotOpenSendsNothing)
{
    // With the channel marked closed, reads and commands report no answer and nothing reaches the
    // mouse.
    channel.setOpen(false);
    uint8_t info[34];
    EXPECT_EQ(channel.readDeviceInfo(info), ResultNoAnswer);
    EXPECT_EQ(channel.beginConfig(), ResultNoAnswer);
    EXPECT_TRUE(sim.mouse->received().empty());
}

TEST_P(ChannelTest, ExchangeTracesRequestAndAnswer)
{
    // Old lines are cleared first, so the two lines counted are this exchange's request and
    // answer. Each line is a heading, a newline, then the formatted report.
    clearCapturedTraces();
    setTraceCapture(true);
    uint8_t current = 0;
    EXPECT_EQ(channel.readSettings(0, &current, 1), ResultOk);
    setTraceCapture(false);
    const auto lines = capturedTraces();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("命令\n", 0), 0u);
    EXPECT_EQ(lines[1].rfind("返回\n", 0), 0u);
    const auto request = sim.mouse->receivedCommands(0x05).at(0).bytes;
    EXPECT_EQ(lines[0].substr(lines[0].find('\n') + 1), formatReportLines(request.data()));
}

// The 64 bytes print as lowercase hex, 32 per line. Within a line, groups of four are separated by
// three spaces in the first half and two spaces in the second.
TEST(ChannelReport, TraceLineFormat)
{
    uint8_t r[64] = {};
    for (int i = 0; i < 64; ++i)
        r[i] = uint8_t(i);
    const std::string s = formatReportLines(r);
    EXPECT_EQ(s,
              "00 01 02 03   04 05 06 07   08 09 0a 0b   0c 0d 0e 0f  10 11 12 13  14 15 16 17  18 19 1a 1b  1c 1d 1e 1f\n"
              "20 21 22 23   24 25 26 27   28 29 2a 2b   2c 2d 2e 2f  30 31 32 33  34 35 36 37  38 39 3a 3b  3c 3d 3e 3f");
}

// Bytes 0 to 2 are left out of the sum. Bytes 3 to 63 give 0x06 plus 53 bytes of 0xFF (52 from
// bytes 8 to 59, and byte 63), that is 6 + 13515 = 13521, which fits in 16 bits.
TEST(ChannelReport, ChecksumIsTheSumOfBytes3To63)
{
    uint8_t r[64] = {};
    r[0] = 0x04;
    r[1] = 0xAB; // neither ID nor checksum bytes count
    r[3] = 0x06;
    r[63] = 0xFF;
    for (int i = 8; i < 60; ++i)
        r[i] = 0xFF;
    EXPECT_EQ(reportChecksum(r), uint16_t(0x06 + 53 * 0xFF));
}

// The emulated memory as the firmware keeps it: each area is read and written by its own command
// and only inside itself; the key blocks (one per on-board profile) are read in the current
// profile's block and written within the block an address falls in; a write outside a
// configuration transaction is counted.
TEST(EmulatedMemory, EachAreaAnswersItsCommandsWithinItsBounds)
{
    SimMouse sim; // four profiles: settings 4 x 128 bytes, key blocks 4 x 512, macro 32 x 128
    sim.mouse->plugCable();
    CommandChannel channel(sim.backend);
    ASSERT_TRUE(sim.openChannel(channel, false));
    // Builds a raw request, bypassing the channel's own framing: the payload is filled with fill
    // and clipped at the report's end, and the checksum is stored low byte first. The lambda
    // returns the answer's status byte and a copy of its first length payload bytes.
    auto request = [&](uint8_t code, uint16_t address, uint8_t length, uint8_t fill) {
        uint8_t r[64] = {};
        r[0] = 0x04;
        r[3] = code;
        r[4] = length;
        r[5] = uint8_t(address);
        r[6] = uint8_t(address >> 8);
        for (int i = 0; i < length && 8 + i < 64; ++i)
            r[8 + i] = fill;
        const uint16_t sum = reportChecksum(r);
        r[1] = uint8_t(sum);
        r[2] = uint8_t(sum >> 8);
        uint8_t answer[64] = {};
        EXPECT_EQ(channel.exchange(r, sizeof r, answer, sizeof answer), ResultOk);
        return std::pair{answer[7], std::vector<uint8_t>(answer + 8, answer + 8 + length)};
    };
    struct Case {
        const char* what;
        uint8_t code;
        uint16_t address;
        uint8_t length;
        uint8_t status;
    } cases[] = {
        {"settings, last bytes", 0x06, 4 * 128 - 16, 16, 0x00},
        {"settings, one byte beyond", 0x06, 4 * 128 - 15, 16, 0xFF},
        {"key block of profile 3", 0x09, 3 * 512 + 496, 16, 0x00},
        {"key block write across two profiles", 0x09, 512 - 8, 16, 0xFF},
        {"key block of a fifth profile", 0x09, 4 * 512, 16, 0xFF},
        {"key block read in the first block", 0x07, 512 - 16, 16, 0x00},
        {"key block read beyond the first block", 0x07, 512 - 8, 16, 0xFF},
        {"macro memory, last bytes", 0x15, 32 * 128 - 16, 16, 0x00},
        {"macro memory beyond", 0x15, 32 * 128 - 8, 16, 0xFF},
        {"macro memory has no read command", 0x14, 0, 16, 0xFF},
        {"device information, beyond", 0x03, 30, 8, 0xFF},
        {"code 0 is no area's command", 0x00, 0, 16, 0xFF},
        {"a write of nothing", 0x09, 512, 0, 0x00},
    };
    // Worked bounds: settings end at 4 × 128 = 512, so 496 + 16 fits and 497 + 16 = 513 does not.
    // A key-block write at 504 would run to 520, past the first block's 512. Key-block reads
    // (0x07) stay within the first block.
    for (const Case& c : cases)
        EXPECT_EQ(request(c.code, c.address, c.length, 0x5A).first, c.status) << c.what;
    // What went in is there, in the block it was meant for and nowhere else.
    const std::vector<uint8_t> block3 = sim.mouse->keyBlock(3);
    ASSERT_EQ(block3.size(), 512u);
    // The 16 bytes written at 3 × 512 + 496 are the last 16 bytes of profile 3's block.
    EXPECT_TRUE(std::all_of(block3.end() - 16, block3.end(), [](uint8_t b) { return b == 0x5A; }));
    const std::vector<uint8_t> block0 = sim.mouse->keyBlock(0);
    EXPECT_NE(block0[511], 0x5A) << "the refused write across two blocks left the first alone";
    EXPECT_EQ(sim.mouse->settingsMemory()[4 * 128 - 1], 0x5A);
    EXPECT_EQ(sim.mouse->writesOutsideTransaction(), 4) << "the four writes that were taken (one of nothing) came outside a transaction";
    // Inside the transaction a write is taken but not counted, so the count stays at 4.
    ASSERT_EQ(channel.beginConfig(), ResultOk);
    EXPECT_TRUE(sim.mouse->inTransaction());
    EXPECT_EQ(request(0x06, 0, 1, 0x00).first, 0x00);
    ASSERT_EQ(channel.endConfig(), ResultOk);
    EXPECT_FALSE(sim.mouse->inTransaction());
    EXPECT_EQ(sim.mouse->writesOutsideTransaction(), 4);
    // The device information and the power record answer from the core as well.
    const auto info = request(0x03, 0, 16, 0);
    const auto expected = sim.mouse->deviceInfo();
    EXPECT_TRUE(std::equal(info.second.begin(), info.second.end(), expected.begin()));
    sim.mouse->setBattery(42, 2);
    EXPECT_EQ(request(0x1A, 0, 2, 0).second, (std::vector<uint8_t>{42, 1})) << "on its cable a mouse below full charges";

    // A mouse without macro memory refuses every macro write but one of nothing.
    sim::MouseConfig none;
    none.macroUnits = 0;
    SimMouse bare(none);
    bare.mouse->plugCable();
    CommandChannel other(bare.backend);
    ASSERT_TRUE(bare.openChannel(other, false));
    uint8_t r[64] = {0x04, 0, 0, 0x15, 0, 0, 0, 0};
    const uint16_t sum = reportChecksum(r);
    r[1] = uint8_t(sum);
    r[2] = uint8_t(sum >> 8);
    uint8_t answer[64] = {};
    ASSERT_EQ(other.exchange(r, sizeof r, answer, sizeof answer), ResultOk);
    EXPECT_EQ(answer[7], 0x00);
    // Byte 4 lies inside the summed range, so changing the length means computing the checksum
    // again.
    r[4] = 1;
    const uint16_t sum1 = reportChecksum(r);
    r[1] = uint8_t(sum1);
    r[2] = uint8_t(sum1 >> 8);
    ASSERT_EQ(other.exchange(r, sizeof r, answer, sizeof answer), ResultOk);
    EXPECT_EQ(answer[7], 0xFF);
}

// On the cable the link query answers true without sending any report.
TEST(ChannelLink, QueryOnTheCableIsTrueWithoutIo)
{
    SimMouse sim;
    sim.mouse->plugCable();
    CommandChannel channel(sim.backend);
    ASSERT_TRUE(sim.openChannel(channel, false));
    EXPECT_TRUE(channel.linkQuery());
    EXPECT_TRUE(sim.mouse->received().empty());
}

// Through the receiver the link query follows the radio link. While the link is down, a read fails
// as unreachable and a multi-chunk write stops after its first chunk.
TEST(ChannelLink, ReceiverAnswersForAnUnreachableMouse)
{
    SimMouse sim;
    sim.mouse->plugReceiver();
    CommandChannel channel(sim.backend);
    ASSERT_TRUE(sim.openChannel(channel, true));
    EXPECT_TRUE(channel.linkQuery());
    sim.mouse->setRadioLink(false);
    EXPECT_FALSE(channel.linkQuery());
    uint8_t info[34];
    EXPECT_EQ(channel.readDeviceInfo(info), ResultUnreachable);
    std::vector<uint8_t> record(86);
    EXPECT_EQ(channel.writeSettings(0, record.data(), record.size()), ResultUnreachable);
    EXPECT_EQ(sim.mouse->receivedCommands(0x06).size(), 1u); // stopped at the first chunk
    sim.mouse->setRadioLink(true);
    EXPECT_TRUE(channel.linkQuery());
}

// No mouse is plugged; the mode alone decides the chunk size. It is 24 until a mode is set, 56 for
// mode 1 and 24 for mode 2.
TEST(ChannelLink, ModeSetsChunkGeometry)
{
    SimMouse sim;
    CommandChannel channel(sim.backend);
    EXPECT_EQ(channel.chunkSize(), 24u); // receiver geometry until the mode is set
    channel.setMode(1);
    EXPECT_FALSE(channel.receiverMode());
    EXPECT_EQ(channel.chunkSize(), 56u);
    channel.setMode(2);
    EXPECT_TRUE(channel.receiverMode());
    EXPECT_EQ(channel.chunkSize(), 24u);
}

TEST(ChannelStream, FramesAreDroppedWhileACommandRuns)
{
    SimMouse sim;
    sim.mouse->plugCable();
    CommandChannel channel(sim.backend);
    ASSERT_TRUE(sim.openChannel(channel, false));
    // The 150 ms delay keeps the device-information read in flight. Polling busy() makes sure the
    // frame is tried while that read is running.
    sim.mouse->setLatency(milliseconds(150));
    std::thread command([&] {
        uint8_t info[34];
        channel.readDeviceInfo(info);
    });
    while (!channel.busy())
        std::this_thread::sleep_for(milliseconds(1));
    clearCapturedTraces();
    setTraceCapture(true);
    std::vector<uint8_t> frame(100, 0x7F);
    EXPECT_EQ(channel.writeLightFrame(frame.data(), frame.size()), ResultFrameDropped) << "told, so that it is sent again";
    setTraceCapture(false);
    // The command thread is joined before the recorded reports are checked, so its exchange has
    // finished.
    command.join();
    EXPECT_TRUE(sim.mouse->receivedCommands(0x12).empty());
    const auto lines = capturedTraces();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "放弃灯光数据"), 1) << "the frame ends at its first chunk";

    // Nor between a configuration's start and its end; after it, the frame is sent.
    sim.mouse->setLatency(milliseconds(0));
    ASSERT_EQ(channel.beginConfig(), ResultOk);
    EXPECT_EQ(channel.writeLightFrame(frame.data(), frame.size()), ResultFrameDropped);
    ASSERT_EQ(channel.endConfig(), ResultOk);
    EXPECT_TRUE(sim.mouse->receivedCommands(0x12).empty());
    EXPECT_NE(channel.writeLightFrame(frame.data(), frame.size()), ResultFrameDropped); // the mouse refuses it
    EXPECT_FALSE(sim.mouse->receivedCommands(0x12).empty());
}

TEST(ChannelStream, ReceiverStreamNeedsItsPaths)
{
    // Through the receiver, a light frame without stream paths reports no answer and sends
    // nothing.
    SimMouse sim;
    sim.mouse->plugReceiver();
    CommandChannel channel(sim.backend);
    ASSERT_TRUE(sim.openChannel(channel, true));
    channel.setTimeouts(150, 150);
    std::vector<uint8_t> frame(30, 1);
    EXPECT_EQ(channel.writeLightFrame(frame.data(), frame.size()), ResultNoAnswer);
    EXPECT_TRUE(sim.mouse->received().empty());

    // The stream reopens the transport between write and read: the answer must not be there yet.
    sim.mouse->setLatency(milliseconds(30));
    const std::wstring path = sim.path("receiver", 1);
    channel.setStreamWritePath(&path);
    channel.setStreamReadPath(&path);
    EXPECT_EQ(channel.writeLightFrame(frame.data(), frame.size()), ResultStatusFF); // the mouse has no 0x12
    // With both paths set, exactly one 0x12 report reaches the mouse.
    EXPECT_EQ(sim.mouse->receivedCommands(0x12).size(), 1u);
}

} // namespace
} // namespace q9
