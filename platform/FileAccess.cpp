#include "platform/FileAccess.h"

#include "platform/Trace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <type_traits>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace q9 {

namespace fs = std::filesystem;

namespace {

std::mutex listenerMutex;
std::function<void(const FileProblem&)> listener;
// Files told as unreadable already, so that a file read at every step is reported once.
std::set<fs::path::string_type> toldUnreadable;

// For traces: UTF-8 whatever the system's narrow code page (a conversion that never throws).
std::string pathText(const fs::path& p)
{
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

void tell(FileProblem::Kind kind, const fs::path& path, int error)
{
    std::function<void(const FileProblem&)> l;
    {
        std::lock_guard lock(listenerMutex);
        // A file read at every step is told once; every write that fails is told (each is the
        // user's change, or the program's, that did not last).
        if (!listener || (kind == FileProblem::CannotRead && !toldUnreadable.insert(path.native()).second))
            return;
        l = listener;
    }
    l(FileProblem{kind, path, error});
}

// A file read again may be told of once more when it cannot be read later.
void forgetUnreadable(const fs::path& path)
{
    std::lock_guard lock(listenerMutex);
    if (!toldUnreadable.empty())
        toldUnreadable.erase(path.native());
}

int processId()
{
#ifdef _WIN32
    return _getpid();
#else
    return int(getpid());
#endif
}

// A name beside the target that no other writer of this or another process picks; stale ones are
// recognised by this form ("<file>.tmp<pid>_<n>").
fs::path temporaryBeside(const fs::path& target)
{
    static std::atomic<unsigned> counter{0};
    fs::path tmp = target;
    tmp += ".tmp" + std::to_string(processId()) + "_" + std::to_string(counter.fetch_add(1));
    return tmp;
}

#ifndef _WIN32
FileContent readPosix(const fs::path& path, std::size_t cap)
{
    FileContent c;
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        c.error = errno;
        c.status = c.error == ENOENT || c.error == ENOTDIR ? FileStatus::Missing : FileStatus::Unreadable;
        return c;
    }
    if (!S_ISREG(before.st_mode)) { // a device is not even opened: opening some has effects
        c.status = FileStatus::NotAFile;
        return c;
    }
    // Without waiting: had a pipe taken the file's place since, opening it would block until a
    // writer comes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        c.error = errno;
        c.status = c.error == ENOENT || c.error == ENOTDIR ? FileStatus::Missing : FileStatus::Unreadable;
        return c;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        c.error = errno;
        c.status = FileStatus::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        c.status = FileStatus::NotAFile;
    } else if (std::size_t(st.st_size) > cap) {
        c.status = FileStatus::TooLarge;
    } else {
        c.status = FileStatus::Ok;
        c.bytes.reserve(std::size_t(st.st_size));
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                c.error = errno;
                c.status = FileStatus::Unreadable;
                c.bytes.clear();
                break;
            }
            if (n == 0)
                break;
            c.bytes.append(buffer, std::size_t(n));
            if (c.bytes.size() > cap) { // grown since it was measured
                c.status = FileStatus::TooLarge;
                c.bytes.clear();
                break;
            }
        }
    }
    ::close(fd);
    return c;
}
#else
FileContent readWindows(const fs::path& path, std::size_t cap)
{
    FileContent c;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) {
        c.status = FileStatus::Missing;
        return c;
    }
    if (!fs::is_regular_file(st)) {
        c.status = FileStatus::NotAFile;
        return c;
    }
    std::FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) {
        c.error = errno;
        c.status = FileStatus::Unreadable;
        return c;
    }
    c.status = FileStatus::Ok;
    char buffer[16384];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        c.bytes.append(buffer, n);
        if (c.bytes.size() > cap) {
            c.status = FileStatus::TooLarge;
            c.bytes.clear();
            break;
        }
    }
    if (c.status == FileStatus::Ok && std::ferror(f)) {
        c.error = EIO;
        c.status = FileStatus::Unreadable;
        c.bytes.clear();
    }
    std::fclose(f);
    return c;
}
#endif

// Whether the file at `path` (or where a link there points) exists as a regular file that this
// user cannot read.
bool existsUnreadable(const fs::path& path)
{
#ifdef _WIN32
    static_cast<void>(path);
    return false;
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EACCES || errno == EPERM;
#endif
}

int writeTemporary(const fs::path& tmp, const fs::path& target, const std::string& bytes)
{
#ifdef _WIN32
    std::FILE* f = _wfopen(tmp.c_str(), L"wbx");
    if (!f)
        return errno;
    int error = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fflush(f) != 0 || _commit(_fileno(f)) != 0)
        error = errno ? errno : EIO;
    if (std::fclose(f) != 0 && !error)
        error = errno ? errno : EIO;
    return error;
#else
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int error = 0;
    // A file the user closed to others stays closed once replaced.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    std::size_t done = 0;
    while (done < bytes.size() && !error) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += std::size_t(n);
    }
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    return error;
#endif
}

} // namespace

FileContent ReadRegularFile(const fs::path& path, std::size_t cap)
{
#ifdef _WIN32
    FileContent c = readWindows(path, cap);
#else
    FileContent c = readPosix(path, cap);
#endif
    if (c.status == FileStatus::Unreadable) {
        traceLazy([&] { return "file cannot be read (" + ErrorText(c.error) + "): " + pathText(path); });
        tell(FileProblem::CannotRead, path, c.error);
    } else if (c.status == FileStatus::Ok) {
        forgetUnreadable(path);
    } else if (c.status != FileStatus::Missing) {
        traceLazy([&] { return std::string(c.status == FileStatus::NotAFile ? "not a regular file" : "file too large")
                               + ", ignored: " + pathText(path); });
    }
    return c;
}

int ReplaceFile(const fs::path& path, const std::string& bytes)
{
    if (existsUnreadable(path)) {
        // What it holds is unknown: replacing it could lose what the user has.
        traceLazy([&] { return "file cannot be read, not replaced: " + pathText(path); });
        tell(FileProblem::CannotRead, path, EACCES);
        return EACCES;
    }
    int error = 0;
    {
        const fs::path tmp = temporaryBeside(path);
        error = writeTemporary(tmp, path, bytes);
        std::error_code ec;
        if (!error) {
            fs::rename(tmp, path, ec);
            error = ec.value();
        }
#ifndef _WIN32
        if (!error) { // the rename itself on disk too
            const int dir = ::open(path.has_parent_path() ? path.parent_path().c_str() : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
        }
#endif
        if (error)
            fs::remove(tmp, ec);
    }
    if (error) {
        traceLazy([&] { return "file not written (" + ErrorText(error) + "): " + pathText(path); });
        tell(FileProblem::CannotWrite, path, error);
        return error;
    }
    return 0;
}

void SetFileProblemListener(std::function<void(const FileProblem&)> l)
{
    std::lock_guard lock(listenerMutex);
    listener = std::move(l);
    toldUnreadable.clear();
}

std::string ErrorText(int error)
{
    char buffer[256] = {};
#if defined(_WIN32)
    strerror_s(buffer, sizeof buffer, error);
    return buffer;
#else
    // GNU strerror_r may return a static text instead of filling the buffer.
    const auto r = ::strerror_r(error, buffer, sizeof buffer);
    if constexpr (std::is_same_v<std::remove_cv_t<decltype(r)>, char*>)
        return r ? std::string(r) : std::string(buffer);
    else
        return buffer;
#endif
}

} // namespace q9
