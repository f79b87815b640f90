/*
 * Turns catalogue rows into update-service requests, reads the replies into UpdateRow values,
 * keeps the date of the last check in a JSON file, and picks the service address and time-out.
 * UpdateChecker posts one request at a time: start() resets its state and calls requestNext(),
 * each finished reply goes through replied(), which emits rowChecked and calls requestNext() again
 * until the rows run out and finished is emitted. next_ is both the row index and the running
 * flag, with -1 meaning stopped.
 */
#include "update/UpdateCheck.h"

#include "platform/SettingsStore.h"
#include "platform/Trace.h"
#include "profile/JsonAccess.h"
#include "profile/JsonFile.h"

#include <QDate>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cerrno>
#include <cstdlib>

namespace q9::update {
namespace {

// itemType 0 is the application; any other value is read as firmware, whose versions are
// hexadecimal.
bool isApplication(const ModelEntry& row) { return row.itemType == 0; }

// A null pointer gives an empty string.
QString wide(const wchar_t* s) { return QString::fromWCharArray(s ? s : L""); }

} // namespace

QString makeAppKey(const ModelEntry& row)
{
    // Each arg() fills the lowest remaining marker, so vendor "V", type 1, code "K", name "N",
    // flag 2 give "V_1_K_N_2".
    return QStringLiteral("%1_%2_%3_%4_%5")
        .arg(wide(row.vendor))
        .arg(row.itemType)
        .arg(wide(row.modelCode), wide(row.name))
        .arg(row.itemFlag);
}

QByteArray requestBody(const ModelEntry& row)
{
    // Not percent-encoded: the service takes the key as it is, spaces included.
    const QString version = isApplication(row) ? QString::number(row.version) : QString::number(uint32_t(row.version), 16);
    QByteArray body = QStringLiteral("app_key=%1&version=%2").arg(makeAppKey(row), version).toUtf8();
    body.append('\0');
    return body;
}

QString installedText(const ModelEntry& row)
{
    if (isApplication(row))
        return wide(row.appVersion);
    // Zero-padded to four hex digits: firmware version 0x12 shows as "V0012".
    return QStringLiteral("V%1").arg(uint32_t(row.version), 4, 16, QLatin1Char('0'));
}

UpdateRow evaluateReply(const ModelEntry& row, const QByteArray& reply, bool reached)
{
    UpdateRow r;
    // Only the name is set; the status keeps its RowUpToDate default.
    if (!reached) {
        r.name = QString::fromUtf8(kNoLinkServer);
        return r;
    }
    const Json::Value v = ParseJsonText(reply.left(kReplyLimit).toStdString());
    // An empty, cut or malformed reply gives the default row, whose empty name means no usable
    // answer.
    if (!v.isObject())
        return r;
    r.downloadAddress = QString::fromStdString(ReadString(Member(v, "path")));
    r.name = QString::fromStdString(ReadString(Member(v, "name")));
    r.versionName = QString::fromStdString(ReadString(Member(v, "version_name")));
    const QString offeredText = QString::fromStdString(ReadString(Member(v, "version")));
    r.deviceId = ReadInt(Member(v, "device_id"));
    r.latestVersion = QStringLiteral("V") + offeredText;
    // Read as strtoul does: the leading number, 0 for none. One that does not fit the versions'
    // 32 bits is no update (cut to them it could be any number).
    const QByteArray digits = offeredText.toLatin1();
    // errno is cleared so that ERANGE reflects only this call.
    errno = 0;
    const unsigned long long value = std::strtoull(digits.constData(), nullptr, isApplication(row) ? 10 : 16);
    const bool fits = errno != ERANGE && value <= 0xFFFFFFFFull;
    const uint32_t offered = fits ? uint32_t(value) : 0;
    if (isApplication(row)) {
        r.currentVersion = QStringLiteral("V%1").arg(row.version);
        r.latestVersion = r.versionName;
    } else {
        r.currentVersion = installedText(row);
    }
    // The comparison is signed, so an offered 0x80000000 never beats a positive installed version;
    // firmware offering "0103" over installed 0x0102 is updatable.
    r.status = fits && int32_t(offered) > int32_t(row.version) ? RowUpdatable : RowUpToDate;
    return r;
}

int installedAppVersion(const QString& displayVersion)
{
    QString digits = displayVersion;
    // "1.0.2" becomes "102" and so 102; strtol stops at the first non-digit.
    digits.remove(QLatin1Char('.'));
    return int(std::strtol(digits.toLatin1().constData(), nullptr, 10));
}

int installedAppVersion()
{
#ifdef Q9ZEN_VERSION
    return installedAppVersion(QStringLiteral(Q9ZEN_VERSION));
#else
    return 0;
#endif
}

QString todayText()
{
    const QDate d = QDate::currentDate();
    // The month 3 is written "3", not "03".
    return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
}

QString readLastCheck(const QString& path)
{
    const Json::Value v = ReadJsonFile(path.toStdWString());
    const Json::Value& value = Member(Member(v, "updatelasttime"), "value");
    // A missing member gives an empty string.
    return value.isNull() ? QString() : QString::fromStdString(ReadString(value));
}

bool writeLastCheck(const QString& path, const QString& date)
{
    // A fresh object holding only this member is written.
    Json::Value v(Json::objectValue);
    v["updatelasttime"]["value"] = date.toStdString();
    return WriteJsonFile(path.toStdWString(), v) == 0;
}

QUrl serviceBaseUrl()
{
    // The environment wins over the settings store, which wins over the built-in address.
    const QString env = qEnvironmentVariable("Q9ZEN_UPDATE_URL");
    if (!env.isEmpty())
        return QUrl(env);
    const QString stored = settings::readText(settings::productKey(), QStringLiteral("UpdateUrl"), QString());
    return QUrl(stored.isEmpty() ? QStringLiteral(Q9ZEN_UPDATE_URL_DEFAULT) : stored);
}

int requestTimeoutMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("Q9ZEN_UPDATE_TIMEOUT_MS", &ok);
    // Unset, non-numeric, zero or negative values fall back to the default.
    return ok && ms > 0 ? ms : kDefaultTimeoutMs;
}

UpdateChecker::UpdateChecker(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), deadline_(new QTimer(this))
{
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] {
        if (reply_) {
            // The flag lets replied() treat the aborted reply as not reached.
            timedOut_ = true;
            reply_->abort(); // finished() follows
        }
    });
}

UpdateChecker::~UpdateChecker() { stop(); }

void UpdateChecker::start(const std::vector<ModelEntry>& rows, const QUrl& base, int timeoutMs)
{
    // Any request already under way is dropped first.
    stop();
    rows_ = rows;
    base_ = base;
    timeoutMs_ = timeoutMs;
    failures_ = 0;
    next_ = 0;
    requestNext();
}

void UpdateChecker::stop()
{
    // With next_ at -1, requestNext() does nothing and running() is false.
    next_ = -1;
    deadline_->stop();
    if (reply_) {
        QNetworkReply* r = reply_;
        // reply_ is cleared and disconnected before the abort so that replied() never runs for
        // this reply.
        reply_ = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
}

void UpdateChecker::requestNext()
{
    if (next_ < 0)
        return;
    // All rows are checked; stopping comes before the signal so a slot may call start() again.
    if (next_ >= int(rows_.size())) {
        next_ = -1;
        emit finished(failures_);
        return;
    }
    // The base must end in "/", or resolving replaces its last path segment.
    QNetworkRequest request(base_.resolved(QUrl(QStringLiteral("updates"))));
    body_ = requestBody(rows_[size_t(next_)]);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("WinHTTP Client/1.0"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Accept", "application/prs.Kelda.v1+json");
    request.setTransferTimeout(timeoutMs_);
    // Certificates are checked as Qt does by default: an update answer from an impostor must not
    // be believed.
    reply_ = network_->post(request, body_);
    // Reset for each request so an earlier time-out does not carry over.
    timedOut_ = false;
    deadline_->start(timeoutMs_);
    // Bounded: a reply larger than the buffer is given up, never stored whole.
    reply_->setReadBufferSize(kReplyLimit + 1);
    // Aborting yields OperationCanceledError with a status code, which replied() treats as a cut
    // reply.
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        if (reply_ && reply_->bytesAvailable() > kReplyLimit)
            reply_->abort();
    });
    connect(reply_, &QNetworkReply::finished, this, &UpdateChecker::replied);
}

void UpdateChecker::replied()
{
    QNetworkReply* r = reply_;
    reply_ = nullptr;
    // Null when stop() has already taken the reply.
    if (!r)
        return;
    r->deleteLater();
    deadline_->stop();
    const ModelEntry& row = rows_[size_t(next_)];
    // At most kReplyLimit bytes are read.
    QByteArray data = r->isOpen() ? r->read(kReplyLimit) : QByteArray();
    // Without an HTTP answer (no connection, refused, timed out), or without a whole one in the
    // time a request has, the service was not reached.
    const bool answered = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && !timedOut_;
    // A cancel after an HTTP status can only be the size abort, since a time-out makes answered
    // false.
    const bool cut = r->error() == QNetworkReply::OperationCanceledError && answered;
    if (cut)
        data.clear(); // a reply larger than the buffer is no usable answer
    UpdateRow result = evaluateReply(row, data, answered);
    // A cut reply counts as answered, not as a failure, and yields an empty name.
    const bool failed = !answered;
    if (failed) {
        ++failures_;
        traceLazy([&] { return "update: " + r->errorString().toStdString(); });
    }
    // The index is taken before the increment so the signal names the row just checked.
    const int index = next_;
    ++next_;
    emit rowChecked(index, result, failed);
    requestNext();
}

} // namespace q9::update
