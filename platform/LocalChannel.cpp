/*
 * Carries numbered messages between copies of the program over a local socket in the user's
 * private runtime folder. Each message is a frame: a 4-byte magic, a 4-byte payload length, then
 * the payload, with every integer in little-endian order. IpcServer accepts a limited number of
 * clients, reads whole frames into a queue, and hands them one at a time to its handler on the
 * event loop, writing a reply frame when one was asked for. Clients that dribble a frame, stay
 * idle, leave replies unread or hold too much buffered data are dropped. sendIpcMessage is the
 * blocking client side.
 */
#include "platform/LocalChannel.h"

#include "platform/Folders.h"
#include "platform/LocalListener.h"
#include "platform/Trace.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>

#include <cstring>

namespace q9 {

namespace {

constexpr uint32_t kMessageMagic = 0x314D3951; // "Q9M1"
constexpr uint32_t kReplyMagic = 0x31523951;   // "Q9R1"
// The magic plus the payload length.
constexpr size_t kHeader = 8;
// Longer names are cut to this on encoding and refused on decoding.
constexpr size_t kMaxName = 256;

// Least significant byte first, as Reader::take reads it back.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void put64(std::vector<uint8_t>& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A bounds-checked cursor over a payload. A short read sets ok to false and yields 0 or nothing,
// so a run of takes can be checked once at the end.
struct Reader {
    const uint8_t* p;
    size_t left;
    bool ok = true;
    uint64_t take(int bytes)
    {
        if (left < size_t(bytes)) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint64_t(p[i]) << (8 * i);
        p += bytes;
        left -= size_t(bytes);
        return v;
    }
    bool bytes(size_t n, std::vector<uint8_t>& out)
    {
        if (left < n) {
            ok = false;
            return false;
        }
        out.assign(p, p + n);
        p += n;
        left -= n;
        return true;
    }
};

std::vector<uint8_t> frame(uint32_t magic, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out;
    out.reserve(kHeader + payload.size());
    put32(out, magic);
    put32(out, uint32_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Only queues the bytes in Qt's write buffer; the caller still waits or flushes.
bool writeAll(QLocalSocket& s, const std::vector<uint8_t>& bytes)
{
    return s.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
}

} // namespace

// Payload layout: flags (bit 0 copy data, bit 1 reply wanted), a 2-byte name length, the name, a
// 4-byte number, three 8-byte fields, a 4-byte byte count and the bytes. An empty name with no
// bytes gives 35 payload bytes, 43 framed.
std::vector<uint8_t> encodeIpcMessage(const IpcMessage& m, bool wantsReply)
{
    std::vector<uint8_t> p;
    p.push_back(uint8_t((m.isCopyData ? 1 : 0) | (wantsReply ? 2 : 0)));
    const size_t nameLength = std::min(m.name.size(), kMaxName);
    p.push_back(uint8_t(nameLength));
    p.push_back(uint8_t(nameLength >> 8));
    p.insert(p.end(), m.name.begin(), m.name.begin() + long(nameLength));
    put32(p, m.number);
    put64(p, m.wParam);
    put64(p, uint64_t(m.lParam));
    put64(p, m.dwData);
    put32(p, uint32_t(m.bytes.size()));
    p.insert(p.end(), m.bytes.begin(), m.bytes.end());
    return frame(kMessageMagic, p);
}

// Refuses a name over the cap, a short payload, bytes left over, unknown flag bits, and a message
// with no name, number 0 and no copy data.
std::optional<IpcMessage> decodeIpcMessage(const uint8_t* data, size_t size, bool& wantsReply)
{
    Reader r{data, size};
    IpcMessage m;
    const uint8_t flags = uint8_t(r.take(1));
    m.isCopyData = flags & 1;
    wantsReply = flags & 2;
    const size_t nameLength = size_t(r.take(2));
    std::vector<uint8_t> name;
    if (nameLength > kMaxName || !r.bytes(nameLength, name))
        return std::nullopt;
    m.name.assign(name.begin(), name.end());
    m.number = uint32_t(r.take(4));
    m.wParam = r.take(8);
    m.lParam = int64_t(r.take(8));
    m.dwData = r.take(8);
    const size_t count = size_t(r.take(4));
    // The takes before this return 0 when short, so ok is checked here before any of their values
    // is trusted.
    if (!r.ok || !r.bytes(count, m.bytes) || r.left != 0 || (flags & ~3u))
        return std::nullopt;
    if (m.name.empty() && m.number == 0 && !m.isCopyData)
        return std::nullopt;
    return m;
}

QString defaultChannelName()
{
    return folders::runtimeFolder() + QStringLiteral("Q9 Zen 1K Gaming Mouse.socket");
}

IpcServer::IpcServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), listener_(new LocalListener(this))
{
    // While every place is taken the listener leaves new connections waiting instead of accepting
    // them.
    listener_->room = [this] { return clients_.size() < size_t(kMaxIpcClients); };
    listener_->accepted = [this](QLocalSocket* s) { accept(s); };
    // While every place is taken nothing tells of a client waiting: look a few times a second.
    fullCheck_ = new QTimer(this);
    fullCheck_->setInterval(200);
    fullCheck_->callOnTimeout(this, &IpcServer::makeRoomIfWaited);
}

IpcServer::~IpcServer()
{
    // Each client is cut off from this object first, so its disconnected signal cannot reach drop
    // while the list is walked.
    listener_->close();
    for (QLocalSocket* s : clients_) {
        s->disconnect(this);
        delete s;
    }
}

// On InUse, one connection attempt of 200 ms decides: an answer means a live copy owns the name;
// silence means a stale socket file, which is removed before listening once more.
bool IpcServer::listen(const QString& name)
{
    LocalListener::Result r = listener_->listen(name);
    // A socket file left by a copy that ended without cleaning up: nothing answers on it.
    if (r == LocalListener::Result::InUse) {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200))
            return false; // a live copy owns it
        QLocalServer::removeServer(name);
        r = listener_->listen(name);
    }
    if (r == LocalListener::Result::Listening)
        return true;
    trace("本地消息通道无法监听: " + name.toStdString() + " " + listener_->errorString().toStdString());
    return false;
}

QString IpcServer::name() const { return listener_->path(); }

bool IpcServer::isListening() const { return listener_->isListening(); }

namespace {

// What a client holds of the server's memory: what it sent that is not read yet, and replies it
// has not taken.
size_t heldBy(const QLocalSocket* s) { return size_t(s->bytesAvailable()) + size_t(s->bytesToWrite()); }

// Peeks the header without consuming it and compares the buffered size with header plus stated
// length.
bool frameComplete(QLocalSocket* s)
{
    uint8_t header[kHeader];
    if (s->peek(reinterpret_cast<char*>(header), kHeader) < qint64(kHeader))
        return false;
    uint32_t length = 0;
    std::memcpy(&length, header + 4, 4);
    return s->bytesAvailable() >= qint64(kHeader) + qint64(length);
}

} // namespace

size_t IpcServer::bufferedBytes() const
{
    size_t total = 0;
    for (QLocalSocket* s : clients_)
        total += heldBy(s);
    return total;
}

// Below the limit, the timer stops and a waiting connection is taken. At the limit with someone
// waiting, the client longest without a message is dropped, skipping any with a message queued or
// being handled; when all are busy no one is dropped.
void IpcServer::makeRoomIfWaited()
{
    if (clients_.size() < size_t(kMaxIpcClients)) {
        fullCheck_->stop();
        listener_->take();
        return;
    }
    if (!listener_->connectionWaiting())
        return;
    // A client whose message is in the queue or being handled is not quiet.
    QLocalSocket* quietest = nullptr;
    qint64 longest = -1;
    for (QLocalSocket* s : clients_) {
        if (waitsForUs(s))
            continue;
        const auto it = quiet_.find(s);
        const qint64 q = it == quiet_.end() ? 0 : it->second.elapsed();
        if (q > longest) {
            longest = q;
            quietest = s;
        }
    }
    if (!quietest)
        return;
    trace("本地消息连接已满，断开最久无消息的客户端");
    drop(quietest);
}

void IpcServer::accept(QLocalSocket* s)
{
    s->setParent(this);
    // Capping the read buffer at one frame keeps a flooding client from growing Qt's buffer
    // without end.
    s->setReadBufferSize(qint64(kHeader + kMaxIpcFrame)); // Qt reads no further ahead than one frame
    clients_.push_back(s);
    quiet_[s].start();
    if (clients_.size() >= size_t(kMaxIpcClients))
        fullCheck_->start();
    // A frame is whole soon after its first byte: a client that dribbles it holds its place.
    auto* frame = new QTimer(s);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setSingleShot(true);
    frame->callOnTimeout(this, [this, s, frame] {
        // Whole but not read (the queue is full behind a box): not the client's doing.
        if (pending_.size() >= kMaxIpcPending || frameComplete(s)) {
            frame->start(frameMs_);
            return;
        }
        trace("本地消息帧未按时到齐，已断开");
        drop(s);
    });
    auto* idle = new QTimer(s);
    idle->setSingleShot(true);
    idle->callOnTimeout(this, [this, s, idle] {
        // A client whose message waits for its turn (behind a box another message opened) is
        // waiting for us, not idle.
        if (waitsForUs(s)) {
            idle->start(idleMs_);
            return;
        }
        trace("本地消息客户端长时间无数据，已断开");
        drop(s);
    });
    idle->start(idleMs_);
    connect(s, &QLocalSocket::readyRead, this, [this, s, idle] {
        idle->start(idleMs_);
        readFrom(s);
    });
    connect(s, &QLocalSocket::disconnected, this, [this, s] { drop(s); });
    readFrom(s);
}

// Unknown sockets are ignored, so a second drop of the same client does nothing. The socket is
// deleted later because drop can run inside one of its own signals.
void IpcServer::drop(QLocalSocket* s)
{
    const auto it = std::find(clients_.begin(), clients_.end(), s);
    if (it == clients_.end())
        return;
    clients_.erase(it);
    quiet_.erase(s);
    s->disconnect(this);
    s->abort();
    s->deleteLater();
    listener_->take(); // a place and a descriptor are free
}

void IpcServer::holdToBudget()
{
    // Drops the client holding the most, one at a time, until the total is within budget; the list
    // cannot be empty while the total is above zero.
    while (bufferedBytes() > kMaxIpcBuffered) {
        QLocalSocket* most = *std::max_element(clients_.begin(), clients_.end(),
                                               [](QLocalSocket* a, QLocalSocket* b) { return heldBy(a) < heldBy(b); });
        trace("本地消息缓冲超过上限，已断开占用最多的客户端");
        drop(most);
    }
}

// Takes as many whole frames as are buffered. The header is only peeked until the whole frame has
// arrived, so a partial frame stays in the socket for the next readyRead. Reading pauses while the
// queue is full; dispatch resumes it.
void IpcServer::readFrom(QLocalSocket* s)
{
    for (;;) {
        if (pending_.size() >= kMaxIpcPending)
            return; // read again once the handler has caught up
        QTimer* frame = s->findChild<QTimer*>(QStringLiteral("frame"), Qt::FindDirectChildrenOnly);
        if (s->bytesAvailable() == 0) {
            if (frame)
                frame->stop();
            return;
        }
        // The frame timer runs from the first byte of each frame, not from the last readyRead.
        if (frame && !frame->isActive())
            frame->start(frameMs_); // from the first byte of this frame
        if (s->bytesAvailable() < qint64(kHeader))
            return;
        uint8_t header[kHeader];
        s->peek(reinterpret_cast<char*>(header), kHeader);
        uint32_t magic = 0, length = 0;
        std::memcpy(&magic, header, 4);
        std::memcpy(&length, header + 4, 4);
        if (magic != kMessageMagic || length > kMaxIpcFrame) {
            trace("本地消息格式错误，已丢弃");
            drop(s);
            return;
        }
        if (s->bytesAvailable() < qint64(kHeader + length)) {
            holdToBudget();
            return;
        }
        s->read(reinterpret_cast<char*>(header), kHeader);
        const QByteArray payload = s->read(length);
        if (frame)
            frame->stop();
        quiet_[s].start();
        bool wantsReply = false;
        auto message = decodeIpcMessage(reinterpret_cast<const uint8_t*>(payload.constData()), size_t(payload.size()),
                                        wantsReply);
        if (!message) {
            trace("本地消息格式错误，已丢弃");
            drop(s);
            return;
        }
        pending_.push_back({s, std::move(*message), wantsReply});
        // One queued call serves many frames; none is scheduled while dispatch is already draining
        // the queue.
        if (!dispatchQueued_ && !dispatching_) {
            dispatchQueued_ = true;
            QMetaObject::invokeMethod(this, &IpcServer::dispatch, Qt::QueuedConnection);
        }
    }
}

// True while the client's message is being handled or still waits in the queue, so the idle timer
// and the room check leave it alone.
bool IpcServer::waitsForUs(QLocalSocket* s) const
{
    if (handling_ == s)
        return true;
    return std::any_of(pending_.begin(), pending_.end(), [s](const Pending& p) { return p.from == s; });
}

// A handler can spin the event loop (a box it opens), which can deliver more frames and this
// queued call again; dispatching_ makes that nested call return, and the outer loop handles what
// was queued meanwhile.
void IpcServer::dispatch()
{
    dispatchQueued_ = false;
    if (dispatching_)
        return; // the handler that runs now goes on with the queue when it returns
    dispatching_ = true;
    while (!pending_.empty()) {
        Pending p = std::move(pending_.front());
        pending_.pop_front();
        handling_ = p.from;
        const IpcReply reply = handler_ ? handler_(p.message) : IpcReply{};
        handling_ = nullptr;
        QLocalSocket* s = p.from;
        // The client may have been dropped while the handler ran; its pointer is checked against
        // the list before writing.
        if (!p.wantsReply || !s || std::find(clients_.begin(), clients_.end(), s) == clients_.end())
            continue; // no reply asked for, or the client has gone meanwhile
        std::vector<uint8_t> bytes;
        // Reply payload: an 8-byte result, a 4-byte byte count, then the bytes.
        put64(bytes, uint64_t(reply.result));
        put32(bytes, uint32_t(reply.bytes.size()));
        bytes.insert(bytes.end(), reply.bytes.begin(), reply.bytes.end());
        writeAll(*s, frame(kReplyMagic, bytes));
        s->flush();
        // A client that does not read its replies is dropped once its unwritten bytes pass the
        // limit.
        if (size_t(s->bytesToWrite()) > kMaxIpcUnread) {
            trace("本地消息客户端不读回复，已断开");
            drop(s);
            continue;
        }
        holdToBudget();
    }
    dispatching_ = false;
    // Frames left unread while the queue was full.
    const std::vector<QLocalSocket*> clients = clients_;
    for (QLocalSocket* s : clients)
        if (std::find(clients_.begin(), clients_.end(), s) != clients_.end())
            readFrom(s);
}

// Each wait may take up to timeoutMs, so the whole exchange can take several times that. Without a
// reply pointer the call returns true once the bytes are written; with one it needs the whole
// reply frame.
bool sendIpcMessage(const IpcMessage& message, IpcReply* reply, int timeoutMs, const QString& name)
{
    QLocalSocket s;
    s.connectToServer(name);
    if (!s.waitForConnected(timeoutMs))
        return false;
    if (!writeAll(s, encodeIpcMessage(message, reply != nullptr)) || !s.waitForBytesWritten(timeoutMs))
        return false;
    if (!reply) {
        s.disconnectFromServer();
        return true;
    }
    std::vector<uint8_t> in;
    auto readMore = [&] {
        if (!s.waitForReadyRead(timeoutMs))
            return false;
        const QByteArray chunk = s.readAll();
        in.insert(in.end(), chunk.begin(), chunk.end());
        return true;
    };
    // Header plus the 12 fixed bytes of a reply (result and count) before the length can be
    // judged.
    while (in.size() < kHeader + 12)
        if (!readMore())
            return false;
    uint32_t magic = 0, length = 0;
    std::memcpy(&magic, in.data(), 4);
    std::memcpy(&length, in.data() + 4, 4);
    // A stated length below 12 cannot hold the fixed part and is refused before reading further.
    if (magic != kReplyMagic || length < 12 || length > kMaxIpcFrame)
        return false;
    while (in.size() < kHeader + length)
        if (!readMore())
            return false;
    Reader r{in.data() + kHeader, length};
    reply->result = int64_t(r.take(8));
    const size_t count = size_t(r.take(4));
    return r.bytes(count, reply->bytes) && r.ok;
}

} // namespace q9
