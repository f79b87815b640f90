/*
 * Reads and writes the program's JSON files and looks after the other files beside them. A read
 * goes through ReadRegularFile, capped at kMaxJsonFileBytes, and then through ParseJsonText, which
 * turns every failure into a null value. A write renders styled CR LF text and passes it to
 * ReplaceFile. RemoveStaleTemporaries clears temporaries left by writers that no longer run, and
 * KeepBadCopy keeps numbered copies of unusable files. TimeStampName holds one process-wide last
 * value under a mutex, so ids keep increasing across threads.
 */
#include "profile/JsonFile.h"

#include "platform/FileAccess.h"
#include "platform/Trace.h"
#include "profile/TextConvert.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#ifndef _WIN32
#include <signal.h>
#endif

namespace q9 {

namespace fs = std::filesystem;

namespace {

std::tm localTime(std::time_t t)
{
    std::tm tm{};
#ifdef _WIN32
    // The reentrant variants fill the caller's tm rather than a shared static one, so concurrent
    // calls cannot overwrite each other's result.
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    return tm;
}

} // namespace

std::string ReadFileText(const std::wstring& path)
{
    // The read error code is traced, but callers of this function only see whether the returned
    // bytes are empty.
    FileContent c = ReadRegularFile(ToFsPath(path), kMaxJsonFileBytes);
    traceLazy([&] { return "readjsonFile 错误吗：：" + std::to_string(c.error); });
    return std::move(c.bytes);
}

Json::Value ParseJsonText(const std::string& text)
{
    // Empty text, which is what every failed read gives, returns null before any reader is built.
    if (text.empty())
        return {};
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    // Collecting comments keeps them attached to the parsed values, so a file that is read,
    // changed and written again still has them.
    builder["collectComments"] = true;
    builder["stackLimit"] = kMaxJsonDepth;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors))
            return {};
    } catch (const std::exception& e) { // the nesting limit is reported by throwing
        traceLazy([&] { return std::string("JSON not read: ") + e.what(); });
        return {};
    }
    return root;
}

Json::Value ReadJsonFile(const std::wstring& path, FileStatus* status)
{
    FileContent c = ReadRegularFile(ToFsPath(path), kMaxJsonFileBytes);
    traceLazy([&] { return "readjsonFile 错误吗：：" + std::to_string(c.error); });
    // The status is handed out before parsing, so a caller can tell an unreadable existing file
    // from a missing one even though both give null.
    if (status)
        *status = c.status;
    if (c.bytes.empty())
        traceLazy([&] { return WideToUtf8(path); });
    return ParseJsonText(c.bytes);
}

std::string StyledJsonText(const Json::Value& value)
{
    Json::StyledWriter writer;
    const std::string styled = writer.write(value) + "\n";
    std::string text;
    // One extra eighth is reserved for the inserted CR characters, so most files need no
    // reallocation.
    text.reserve(styled.size() + styled.size() / 8);
    for (const char c : styled) {
        // Each LF becomes CR LF; for example the text "{\n}\n" becomes "{\r\n}\r\n".
        if (c == '\n')
            text += '\r';
        text += c;
    }
    return text;
}

int WriteJsonFile(const std::wstring& path, const Json::Value& value)
{
    // Any nonzero result from ReplaceFile is reported as -1, so callers only need to compare with
    // 0.
    return ReplaceFile(ToFsPath(path), StyledJsonText(value)) == 0 ? 0 : -1;
}

namespace {

// The writer's process id in a temporary file's name, or -1 when the name is not of that form.
long temporaryOwner(const std::string& name)
{
    // The last ".tmp" is used, so a file name that itself contains ".tmp" still works. For
    // example, "a.Json.tmp1234_5" leaves the rest "1234_5", which gives pid 1234.
    const size_t at = name.rfind(".tmp");
    if (at == std::string::npos)
        return -1;
    const std::string rest = name.substr(at + 4);
    const size_t underscore = rest.find('_');
    // Both parts must be non-empty, so "_5", "1234_" and "1234" all return -1.
    if (underscore == 0 || underscore == std::string::npos || underscore + 1 == rest.size())
        return -1;
    auto digits = [](const std::string& t) { return !t.empty() && t.size() <= 10 && t.find_first_not_of("0123456789") == std::string::npos; };
    const std::string pid = rest.substr(0, underscore), n = rest.substr(underscore + 1);
    if (!digits(pid) || !digits(n))
        return -1;
    return std::stol(pid);
}

bool processRuns(long pid)
{
#ifdef _WIN32
    static_cast<void>(pid);
    return true; // not looked at here: nothing is removed
#else
    // With signal 0 nothing is sent, only existence is checked; EPERM means the process exists but
    // belongs to someone else, so its files stay.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
#endif
}

} // namespace

int RemoveStaleTemporaries(const std::wstring& folder)
{
    std::error_code ec;
    int removed = 0;
    // Permission-denied folders are skipped rather than ending the walk; any other error sets ec
    // and stops the loop.
    fs::recursive_directory_iterator it(ToFsPath(folder), fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Entries at depth two are still visited, but folders found there are not entered.
        if (it.depth() >= 2)
            it.disable_recursion_pending();
        std::error_code e;
        if (!it->is_regular_file(e) || e)
            continue;
        const long owner = temporaryOwner(it->path().filename().string());
        // Names not of the temporary form and files of live processes are left untouched.
        if (owner < 0 || processRuns(owner))
            continue;
        if (fs::remove(it->path(), e) && !e)
            ++removed;
    }
    return removed;
}

std::wstring KeepBadCopy(const std::wstring& path)
{
    constexpr int kCopies = 10;
    // A damaged file is seldom large; one beyond this is not copied (its name is traced).
    constexpr std::size_t kMaxKept = 16u << 20;
    const fs::path p = ToFsPath(path);
    const FileContent original = ReadRegularFile(p, kMaxKept);
    // A missing, unreadable or oversized file gives no copy and an empty result.
    if (original.status != FileStatus::Ok) {
        if (original.status == FileStatus::TooLarge)
            traceLazy([&] { return "too large to keep a copy of: " + p.string(); });
        return {};
    }
    fs::path target, oldest;
    fs::file_time_type oldestTime = fs::file_time_type::max();
    std::error_code ec;
    for (int i = 0; i < kCopies; ++i) {
        fs::path name = p;
        name += i == 0 ? std::string(".bad") : "." + std::to_string(i) + ".bad";
        // The name itself, not what a link there points to: a copy never goes through a link.
        const fs::file_status st = fs::symlink_status(name, ec);
        // The first free name among ".bad", ".1.bad" … ".9.bad" is taken at once, so copies fill
        // in order.
        if (!fs::exists(st)) {
            target = name;
            break;
        }
        const FileContent kept = ReadRegularFile(name, kMaxKept);
        if (kept.status == FileStatus::Ok && kept.bytes == original.bytes)
            return {};
        // A link on a copy name counts as older than any real copy, so it is replaced first. A
        // copy whose time cannot be read is never chosen.
        const auto t = fs::is_symlink(st) ? fs::file_time_type::min() : fs::last_write_time(name, ec);
        if (!ec && t < oldestTime) {
            oldestTime = t;
            oldest = name;
        }
    }
    // With all ten names taken, the oldest copy is overwritten.
    if (target.empty())
        target = oldest;
    if (target.empty() || ReplaceFile(target, original.bytes) != 0)
        return {};
    return target.wstring();
}

std::string TimeStampName()
{
    using namespace std::chrono;
    static std::mutex mutex;
    static milliseconds last{0};

    milliseconds now = duration_cast<milliseconds>(system_clock::now().time_since_epoch());
    {
        std::lock_guard lock(mutex);
        // Two calls within the same millisecond get stamps one millisecond apart. A clock stepped
        // back keeps counting up from the last stamp, so the ids stay in order.
        if (now <= last)
            now = last + milliseconds(1);
        last = now;
    }
    const std::tm tm = localTime(std::time_t(duration_cast<seconds>(now).count()));
    char text[64];
    std::snprintf(text, sizeof text, "%d_%02d_%02d_%02d_%02d_%02d_%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(now.count() % 1000));
    return text;
}

std::wstring FileTitle(const std::wstring& path)
{
    // Both separators: imported files may come with either.
    const size_t slash = path.find_last_of(L"/\\");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(L'.');
    // A leading dot is not treated as an extension, so ".Json" stays whole. "a/b.c.Json" gives
    // "b.c".
    if (dot != std::wstring::npos && dot > 0)
        name.resize(dot);
    return name;
}

} // namespace q9
