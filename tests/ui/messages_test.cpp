// Window messages between threads, and messages between processes over the local socket.
#include "platform/LocalChannel.h"
#include "platform/Messages.h"
#include "platform/Trace.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTest>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace q9 {
namespace {

struct Recorder : MessageTarget {
    std::vector<std::pair<uint32_t, uint64_t>> got;
    std::vector<QThread*> threads;
    intptr_t handleMessage(uint32_t msg, uint64_t w, int64_t l, const CopyData* data) override
    {
        got.emplace_back(msg, w);
        threads.push_back(QThread::currentThread());
        return data ? intptr_t(data->bytes.size()) : intptr_t(w + uint64_t(l));
    }
};

TEST(Messages, RegisteredNamesHaveStableIdsInOrder)
{
    const uint32_t a = registerWindowMessage("test-message-a");
    const uint32_t b = registerWindowMessage("test-message-b");
    EXPECT_GE(a, uint32_t(kFirstRegisteredMessage));
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(registerWindowMessage("test-message-a"), a);
    EXPECT_EQ(findRegisteredMessage("test-message-b"), b);
    EXPECT_EQ(findRegisteredMessage("never-registered"), 0u);
    EXPECT_EQ(registeredMessageName(b), "test-message-b");
    EXPECT_EQ(registeredMessageName(0x10), "");
}

TEST(Messages, SendFromAWorkerWaitsForTheUiThreadAndKeepsOrder)
{
    Recorder r;
    EXPECT_EQ(r.send(1, 2, 3), 5); // on the UI thread: a direct call
    r.got.clear();
    std::atomic<bool> done{false};
    intptr_t result = 0;
    std::thread worker([&] {
        r.post(10, 1, 0);
        r.post(10, 2, 0);
        result = r.send(11, 3, 4); // handled after the two posts
        done = true;
    });
    while (!done)
        QTest::qWait(2);
    worker.join();
    EXPECT_EQ(result, 7);
    ASSERT_EQ(r.got.size(), 3u);
    EXPECT_EQ(r.got[0], std::make_pair(10u, uint64_t(1)));
    EXPECT_EQ(r.got[1], std::make_pair(10u, uint64_t(2)));
    EXPECT_EQ(r.got[2], std::make_pair(11u, uint64_t(3)));
    for (QThread* t : r.threads)
        EXPECT_EQ(t, QThread::currentThread());
}

TEST(Messages, ShutDownReleasesAWaitingSender)
{
    Recorder r;
    auto waiting = std::async(std::launch::async, [&] { return r.send(20, 1, 1); });
    // The UI thread does not run its loop: the sender waits until the target stops accepting.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    r.stopAcceptingSends();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), 0);
    std::thread late([&] { EXPECT_EQ(r.send(21, 1, 1), 0); });
    late.join();
    QCoreApplication::processEvents();
}

TEST(Messages, TimersFireOnceAndRestart)
{
    Recorder r;
    r.setTimer(1055, 30);
    QTest::qWait(10);
    r.setTimer(1055, 30); // restarted: still one tick
    QTest::qWait(100);
    int ticks = 0;
    for (auto& [msg, w] : r.got)
        ticks += msg == WM_TIMER_MSG && w == 1055;
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(r.timerActive(1055));
    r.setTimer(7, 20);
    r.killTimer(7);
    QTest::qWait(50);
    for (auto& [msg, w] : r.got)
        EXPECT_FALSE(msg == WM_TIMER_MSG && w == 7);
}

TEST(LocalChannel, FramesRoundTripAndBrokenOnesAreRefused)
{
    IpcMessage m;
    m.name = "Game_Start";
    m.wParam = 5;
    m.lParam = -2;
    m.isCopyData = true;
    m.dwData = 2;
    m.bytes = {1, 2, 3};
    const auto frame = encodeIpcMessage(m, true);
    bool reply = false;
    auto back = decodeIpcMessage(frame.data() + 8, frame.size() - 8, reply);
    ASSERT_TRUE(back);
    EXPECT_TRUE(reply);
    EXPECT_EQ(back->name, "Game_Start");
    EXPECT_EQ(back->lParam, -2);
    EXPECT_EQ(back->bytes, m.bytes);
    for (size_t cut = 0; cut < frame.size() - 8; ++cut)
        EXPECT_FALSE(decodeIpcMessage(frame.data() + 8, cut, reply)) << cut;
    std::vector<uint8_t> longer(frame.begin() + 8, frame.end());
    longer.push_back(0);
    EXPECT_FALSE(decodeIpcMessage(longer.data(), longer.size(), reply));
}

class Channel : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        name = dir.filePath("test.socket");
        server = std::make_unique<IpcServer>([this](const IpcMessage& m) {
            received.push_back(m);
            IpcReply r;
            r.result = int64_t(received.size());
            if (m.name == "query")
                r.bytes.assign(1024, 0x5A);
            return r;
        });
        ASSERT_TRUE(server->listen(name));
    }
    // Runs a client in another thread while this one serves.
    template <class F>
    void client(F f)
    {
        std::atomic<bool> done{false};
        std::thread t([&] {
            f();
            done = true;
        });
        while (!done)
            QTest::qWait(2);
        t.join();
    }
    QTemporaryDir dir;
    QString name;
    std::unique_ptr<IpcServer> server;
    std::vector<IpcMessage> received;
};

TEST_F(Channel, MessagesArriveInOrderWithReplies)
{
    IpcReply reply;
    bool ok = false;
    client([&] {
        for (uint32_t n : {3332u, 3331u, 1054u}) {
            IpcMessage m;
            m.number = n;
            sendIpcMessage(m, nullptr, 2000, name);
        }
        IpcMessage q;
        q.name = "query";
        ok = sendIpcMessage(q, &reply, 2000, name);
    });
    ASSERT_TRUE(ok);
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].number, 3332u);
    EXPECT_EQ(received[1].number, 3331u);
    EXPECT_EQ(received[2].number, 1054u);
    EXPECT_EQ(reply.result, 4);
    EXPECT_EQ(reply.bytes.size(), 1024u);
}

TEST_F(Channel, MalformedAndOversizedFramesAreDroppedAndTraced)
{
    clearCapturedTraces();
    setTraceCapture(true);
    client([&] {
        for (const QByteArray& junk : {QByteArray("not a frame at all"),
                                       QByteArray::fromHex("5139 4d31 ffffffff 00")}) {
            QLocalSocket s;
            s.connectToServer(name);
            ASSERT_TRUE(s.waitForConnected(1000));
            s.write(junk);
            s.waitForBytesWritten(1000);
            s.waitForDisconnected(1000); // the server drops the connection
        }
        IpcMessage fine;
        fine.number = 42;
        sendIpcMessage(fine, nullptr, 2000, name);
    });
    for (int i = 0; i < 200 && received.empty(); ++i)
        QTest::qWait(5); // nothing waits for this one's answer: serve until it is read
    setTraceCapture(false);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].number, 42u);
    int traced = 0;
    for (const auto& line : capturedTraces())
        traced += line.find("本地消息格式错误") != std::string::npos;
    EXPECT_EQ(traced, 2);
}

// A client connected with plain system calls, so that the test decides what it sends and when.
int rawClient(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.toLocal8Bit().constData(), sizeof(a.sun_path) - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool sendRaw(int fd, const std::vector<uint8_t>& bytes)
{
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

// EOF or a reset: the server closed its end.
bool closedByServer(int fd)
{
    char c;
    const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

TEST_F(Channel, RunningOutOfDescriptorsPausesAcceptingAndKeepsTheSocket)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitized build checks member calls with a pipe of its own, which finds no descriptor
    // either and reports the call as made on a bad object.
    GTEST_SKIP() << "needs descriptors the sanitizer runtime would take";
#endif
    const int waiting = rawClient(name);
    ASSERT_GE(waiting, 0);
    IpcMessage m;
    m.number = 7;
    ASSERT_TRUE(sendRaw(waiting, encodeIpcMessage(m, false)));

    // Every descriptor taken before the server gets to accept the client.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 512);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        filler.push_back(fd);
    const int openError = errno;
    QTest::qWait(400);
    const bool listening = server->isListening();
    const bool fileThere = QFile::exists(name);
    const size_t during = received.size();
    for (int fd : filler)
        ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
    ASSERT_EQ(openError, EMFILE);
    EXPECT_TRUE(listening);
    EXPECT_TRUE(fileThere);
    EXPECT_EQ(during, 0u);

    // A descriptor is free again: the waiting client is served, and new ones find the socket.
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 2000));
    ::close(waiting);
    bool sent = false;
    client([&] { sent = sendIpcMessage(IpcMessage{"", 8, 0, 0, false, 0, {}}, nullptr, 2000, name); });
    EXPECT_TRUE(sent);
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 2000));
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received[0].number, 7u);
}

TEST_F(Channel, AMessageThatWaitsBehindAnOpenBoxIsAnsweredAndItsClientNotDroppedAsIdle)
{
    // The first message opens a box (a nested loop) that stays open longer than a client may be
    // idle; a query that came meanwhile waits its turn, then gets its reply.
    server = std::make_unique<IpcServer>([this](const IpcMessage& m) {
        received.push_back(m);
        if (m.name == "box") {
            QEventLoop box;
            QTimer::singleShot(700, &box, &QEventLoop::quit);
            box.exec();
        }
        IpcReply r;
        r.result = int64_t(received.size());
        return r;
    });
    ASSERT_TRUE(server->listen(name));
    server->setIdleTimeout(200);
    std::atomic<bool> opened{false}, answered{false};
    IpcReply reply;
    bool ok = false;
    std::thread first([&] { opened = sendIpcMessage(IpcMessage{"box", 0, 0, 0, false, 0, {}}, nullptr, 2000, name); });
    std::thread second([&] {
        while (!opened)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ok = sendIpcMessage(IpcMessage{"query", 0, 0, 0, false, 0, {}}, &reply, 5000, name);
        answered = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered.load(); }, 10000));
    first.join();
    second.join();
    EXPECT_TRUE(ok) << "the query was answered, not dropped as idle";
    EXPECT_EQ(reply.result, 2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].name, "query");
}

TEST_F(Channel, SilentClientsAreBoundedAndDroppedWhenIdle)
{
    server->setIdleTimeout(300);
    std::vector<int> silent;
    for (int i = 0; i < kMaxIpcClients + 4; ++i)
        silent.push_back(rawClient(name));
    for (int fd : silent)
        ASSERT_GE(fd, 0);
    QTest::qWait(150);
    EXPECT_EQ(server->clientCount(), kMaxIpcClients); // the others wait in the backlog
    // The idle are dropped, which lets the waiting in, who are dropped in their turn.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->clientCount() == 0; }, 3000));
    for (int fd : silent) {
        EXPECT_TRUE(closedByServer(fd));
        ::close(fd);
    }
    bool sent = false;
    client([&] { sent = sendIpcMessage(IpcMessage{"", 9, 0, 0, false, 0, {}}, nullptr, 2000, name); });
    EXPECT_TRUE(sent);
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 2000));
}

TEST_F(Channel, UnfinishedFramesAreHeldToABudget)
{
    // Clients that each send all but the last byte of a frame of nearly the largest size.
    IpcMessage big;
    big.isCopyData = true;
    big.bytes.assign(kMaxIpcFrame - 64, 0x11);
    std::vector<uint8_t> frame = encodeIpcMessage(big, false);
    frame.pop_back();
    constexpr int kHolders = 8;
    std::vector<int> holders;
    client([&] {
        for (int i = 0; i < kHolders; ++i) {
            const int fd = rawClient(name);
            if (fd >= 0 && sendRaw(fd, frame))
                holders.push_back(fd);
            else if (fd >= 0)
                holders.push_back(fd); // dropped while sending: the budget at work
        }
    });
    QTest::qWait(200);
    EXPECT_LE(server->bufferedBytes(), kMaxIpcBuffered);
    EXPECT_LT(server->clientCount(), kHolders);
    int dropped = 0;
    for (int fd : holders) {
        dropped += closedByServer(fd);
        ::close(fd);
    }
    EXPECT_GT(dropped, 0);
    EXPECT_TRUE(received.empty());
    // Whole messages still arrive.
    bool sent = false;
    client([&] { sent = sendIpcMessage(IpcMessage{"", 10, 0, 0, false, 0, {}}, nullptr, 2000, name); });
    EXPECT_TRUE(sent);
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 2000));
}

// Clients that hold their places without finishing a frame: one dribbling a frame (a byte at a
// time, never whole) is dropped at the frame's deadline although it is never idle; with every
// place taken by silent clients, a real client waiting is let in (the silent ones' idle time is
// set far beyond the wait, so it is not their leaving that lets it in).
TEST_F(Channel, DribbledFramesAndTakenPlacesKeepNoRealClientWaiting)
{
    server->setFrameTimeout(300);
    server->setIdleTimeout(600000);
    IpcMessage big;
    big.isCopyData = true;
    big.bytes.assign(kMaxIpcFrame - 64, 0x22);
    const std::vector<uint8_t> frame = encodeIpcMessage(big, false);
    const int dribbler = rawClient(name);
    ASSERT_GE(dribbler, 0);
    bool droppedWhileDribbling = false;
    client([&] {
        for (size_t i = 0; i < 40 && !droppedWhileDribbling; ++i) { // 2 s of a byte every 50 ms
            if (!sendRaw(dribbler, {frame[i]}) || closedByServer(dribbler))
                droppedWhileDribbling = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    EXPECT_TRUE(droppedWhileDribbling || closedByServer(dribbler));
    ::close(dribbler);

    std::vector<int> silent;
    for (int i = 0; i < kMaxIpcClients; ++i)
        silent.push_back(rawClient(name));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->clientCount() == kMaxIpcClients; }, 2000));
    QElapsedTimer t;
    t.start();
    bool sent = false;
    std::thread real([&] { sent = sendIpcMessage(IpcMessage{"", 11, 0, 0, false, 0, {}}, nullptr, 3000, name); });
    const bool served = QTest::qWaitFor([&] { return received.size() == 1; }, 20000);
    const qint64 waited = t.elapsed();
    real.join();
    EXPECT_TRUE(sent);
    ASSERT_TRUE(served);
    std::printf("a real client behind %d silent ones waited %lld ms\n", kMaxIpcClients, (long long)waited);
    EXPECT_EQ(received[0].number, 11u);
    for (int fd : silent)
        ::close(fd);
}

// A client that asks for replies and never reads them is dropped: what it leaves unread is held
// to a bound instead of growing with every request.
TEST_F(Channel, AClientThatReadsNoRepliesIsDropped)
{
    const int greedy = rawClient(name);
    ASSERT_GE(greedy, 0);
    const std::vector<uint8_t> ask = encodeIpcMessage(IpcMessage{"query", 0, 0, 0, false, 0, {}}, true);
    size_t asked = 0;
    client([&] {
        for (int i = 0; i < 2000; ++i) {
            if (!sendRaw(greedy, ask))
                break;
            ++asked;
        }
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->clientCount() == 0; }, 3000)) << asked << " asked";
    EXPECT_LE(server->bufferedBytes(), kMaxIpcBuffered);
    ::close(greedy);
    bool sent = false;
    client([&] { sent = sendIpcMessage(IpcMessage{"", 12, 0, 0, false, 0, {}}, nullptr, 2000, name); });
    EXPECT_TRUE(sent);
}

TEST_F(Channel, OnlyTheUserMayConnect)
{
    const QFile::Permissions p = QFile(name).permissions();
    EXPECT_FALSE(p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    EXPECT_FALSE(sendIpcMessage(IpcMessage{"x", 0, 0, 0, false, 0, {}}, nullptr, 200, dir.filePath("nobody.socket")));
}

} // namespace
} // namespace q9
