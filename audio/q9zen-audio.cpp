// q9zen-audio: records what the desktop plays and sends it to the configuration program for the
// keyboard's audio lighting. It waits for the program's start command, records only while
// something plays, and sends a sample block for every stretch of sound and an auxiliary block with
// the colour levels of the user's audio style.
#include "audio/AudioBands.h"
#include "audio/PulseCapture.h"
#include "audio/FrequencyBlocks.h"
#include "platform/AudioCaptureLink.h"
#include "platform/Folders.h"
#include "platform/LocalChannel.h"
#include "platform/ParentWatch.h"
#include "platform/TerminationSignals.h"
#include "platform/Trace.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QLockFile>
#include <QMetaObject>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

using namespace q9;

// The program's socket, kept open while blocks flow and opened again when the program dropped it.
// What the program has not taken yet is bounded: blocks are real-time data, so while the program
// lags the oldest sample blocks give way and only the latest style block is kept.
class ProgramLink : public QObject {
public:
    ProgramLink() { QObject::connect(&socket_, &QLocalSocket::bytesWritten, this, [this] { pump(); }); }

    void send(uint64_t dwData, const std::vector<uint8_t>& bytes) { send(dwData, std::vector<std::vector<uint8_t>>{bytes}); }
    // Several blocks of one kind, one message each, in one write.
    void send(uint64_t dwData, const std::vector<std::vector<uint8_t>>& blocks)
    {
        if (socket_.state() != QLocalSocket::ConnectedState) {
            socket_.abort();
            queue_.clear(); // blocks meant for a program that is gone
            socket_.connectToServer(defaultChannelName());
            if (!socket_.waitForConnected(200))
                return; // the program is gone; the next block tries again
        }
        if (dwData == kStyleBlock)
            std::erase_if(queue_, [](const Queued& q) { return q.dwData == kStyleBlock; });
        for (const std::vector<uint8_t>& bytes : blocks) {
            IpcMessage m;
            m.number = 0x004A; // WM_COPYDATA
            m.isCopyData = true;
            m.dwData = dwData;
            m.bytes = bytes;
            const std::vector<uint8_t> frame = encodeIpcMessage(m, false);
            queue_.push_back({dwData, QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size()))});
        }
        while (queue_.size() > kMaxQueued) {
            const auto sample = std::find_if(queue_.begin(), queue_.end(), [](const Queued& q) { return q.dwData != kStyleBlock; });
            queue_.erase(sample == queue_.end() ? queue_.begin() : sample);
        }
        pump();
    }

private:
    static constexpr uint64_t kStyleBlock = 2;
    static constexpr size_t kMaxQueued = 16;
    // The socket takes more only while it holds less than this.
    static constexpr qint64 kMaxInFlight = 16 * 1024;

    struct Queued {
        uint64_t dwData;
        QByteArray frame;
    };

    void pump()
    {
        bool wrote = false;
        while (!queue_.empty() && socket_.state() == QLocalSocket::ConnectedState && socket_.bytesToWrite() < kMaxInFlight) {
            socket_.write(queue_.front().frame);
            queue_.pop_front();
            wrote = true;
        }
        if (wrote)
            socket_.flush();
    }

    QLocalSocket socket_;
    std::deque<Queued> queue_;
};

class Companion : public QObject {
public:
    Companion()
        : capture_("q9zen-audio", [this](const int16_t* s, size_t frames, int channels) { onFrames(s, frames, channels); }),
          blocks_(capture_.sampleRate())
    {
    }

    IpcReply command(const IpcMessage& m)
    {
        if (m.isCopyData && m.dwData == kAudioStyleBlock) {
            // The user's audio style: the red, green and blue levels (0-9).
            for (size_t c = 0; c < 3; ++c) {
                int32_t v = 0;
                if (m.bytes.size() >= 4 * c + 4)
                    std::memcpy(&v, m.bytes.data() + 4 * c, 4);
                style_[c] = std::clamp(v, 0, 9);
            }
            sendStyle();
            return {};
        }
        if (m.name != kAudioCaptureCommand)
            return {};
        switch (m.wParam) {
        case kAudioHello:
            trace("q9zen-audio: greeted");
            break;
        case kAudioStart:
            if (!capture_.connect())
                std::fprintf(stderr, "q9zen-audio: no sound server to record from\n");
            capture_.setWanted(true);
            sendStyle();
            break;
        case kAudioStop:
            capture_.setWanted(false);
            break;
        case kAudioRelease:
            capture_.disconnect();
            break;
        case kAudioQuit:
            QCoreApplication::quit();
            break;
        case kAudioRed:
        case kAudioGreen:
        case kAudioBlue:
            style_[size_t(m.wParam - kAudioRed)] = int32_t(std::clamp<int64_t>(m.lParam, 0, 9));
            sendStyle();
            break;
        default:
            break;
        }
        return {};
    }

private:
    // On the sound server's thread: blocks are made here and sent from the main thread.
    // The blocks of one stretch of sound go to the program together, in one write.
    void onFrames(const int16_t* samples, size_t frames, int channels)
    {
        std::vector<std::vector<uint8_t>> made;
        blocks_.addFrames(samples, frames, channels, [&made](const audio::Magnitudes& m) {
            std::vector<uint8_t> bytes(audio::kSampleBlockBytes, 0);
            for (size_t i = 0; i < m.size(); ++i) {
                const uint32_t v = uint32_t(m[i]);
                bytes[4 * i] = uint8_t(v);
                bytes[4 * i + 1] = uint8_t(v >> 8);
                bytes[4 * i + 2] = uint8_t(v >> 16);
                bytes[4 * i + 3] = uint8_t(v >> 24);
            }
            made.push_back(std::move(bytes));
        });
        if (!made.empty())
            QMetaObject::invokeMethod(this, [this, made = std::move(made)] { program_.send(1, made); }, Qt::QueuedConnection);
    }

    // The style's levels 0-9 as the colour the host-colour effect shows.
    void sendStyle()
    {
        std::vector<uint8_t> bytes(audio::kAuxBlockBytes, 0);
        for (size_t c = 0; c < 3; ++c)
            bytes[4 * c] = uint8_t(style_[c] * 255 / 9);
        program_.send(2, bytes);
    }

    audio::PulseCapture capture_;
    audio::FrequencyBlocks blocks_;
    ProgramLink program_;
    std::array<int32_t, 3> style_{9, 9, 9};
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("q9zen-audio"));
    // "--parent PID": the program that started it; the companion ends with it however it ends.
    qint64 parent = 0;
    const QStringList args = QCoreApplication::arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--parent")); at >= 0) {
        bool ok = false;
        parent = args.value(at + 1).toLongLong(&ok);
        if (!ok || parent <= 0) {
            std::fprintf(stderr, "q9zen-audio: --parent needs the process number of the program\n");
            return 2;
        }
    }
    std::unique_ptr<ParentWatch> watch;
    if (parent > 0) {
        watch = std::make_unique<ParentWatch>(parent);
        if (!watch->alive())
            return 0; // the program is gone already
        QObject::connect(watch.get(), &ParentWatch::ended, &app, &QCoreApplication::quit);
    }
    TerminationSignals endRequests;
    QObject::connect(&endRequests, &TerminationSignals::requested, &app, &QCoreApplication::quit);
    // As the program: a runtime folder someone else could enter is not used.
    if (const folders::PrivateFolderCheck c = folders::runtimeFolderCheck(); !c) {
        std::fprintf(stderr, "q9zen-audio: the runtime folder %s is not the user's own private folder; not started\n",
                     qPrintable(c.path));
        return 1;
    }
    QLockFile lock(audioCaptureLockPath());
    if (!lock.tryLock(0)) {
        std::fprintf(stderr, "q9zen-audio: already running\n");
        return 0;
    }
    Companion companion;
    IpcServer server([&](const IpcMessage& m) { return companion.command(m); });
    if (!server.listen(audioCaptureChannelName())) {
        std::fprintf(stderr, "q9zen-audio: cannot listen on %s\n", qPrintable(audioCaptureChannelName()));
        return 1;
    }
    return app.exec();
}
