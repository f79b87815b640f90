#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace q9::folders {

namespace {

QString withSlash(QString path)
{
    if (!path.endsWith('/'))
        path += '/';
    return path;
}

QString ensured(const QString& path)
{
    QDir().mkpath(path);
    return withSlash(path);
}

QString fromEnv(const char* name)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QString() : QString::fromLocal8Bit(v);
}

} // namespace

QString programFolder()
{
    // Beside the executable in a build tree; installed, the files lie in share/q9zen beside bin.
    const QString here = withSlash(QCoreApplication::applicationDirPath());
    if (QDir(here + "skin").exists())
        return here;
    const QString installed = QDir::cleanPath(here + "../share/q9zen");
    return QDir(installed + "/skin").exists() ? withSlash(installed) : here;
}
QString skinFolder() { return programFolder() + "skin/"; }
QString fontFolder() { return programFolder() + "Font/"; }
QString defaultDataFolder() { return programFolder() + "DefaultData/"; }
QString updateFolder() { return programFolder() + "Update/"; }
QString sdkFolder() { return programFolder() + "SDK/"; }

QString userDataFolder()
{
    const QString over = fromEnv("Q9ZEN_DATA_DIR");
    if (!over.isEmpty())
        return ensured(over);
    return ensured(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/" + kProductName);
}

PrivateFolderCheck checkPrivateFolder(const QString& path)
{
    PrivateFolderCheck c;
    c.path = path;
#ifdef _WIN32
    // The user's own profile folders are private already.
    if (!QDir().mkpath(path))
        c.problem = PrivateFolderCheck::CannotCreate;
    return c;
#else
    const QByteArray p = QFile::encodeName(path);
    // The parents are the system's (or the user's); only the last folder is made here, user-only.
    const QString parent = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(parent))
        QDir().mkpath(parent);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) {
        c.problem = PrivateFolderCheck::CannotCreate;
        c.error = errno;
        return c;
    }
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0) {
        c.problem = PrivateFolderCheck::CannotCreate;
        c.error = errno;
    } else if (!S_ISDIR(st.st_mode)) {
        c.problem = PrivateFolderCheck::NotAFolder;
    } else if (st.st_uid != ::geteuid()) {
        c.problem = PrivateFolderCheck::NotOwned;
        c.owner = unsigned(st.st_uid);
    } else if ((st.st_mode & 022) != 0) {
        // Others could have put a lock or a socket in it already.
        c.problem = PrivateFolderCheck::OpenToOthers;
        c.mode = unsigned(st.st_mode & 0777);
    } else if ((st.st_mode & 077) != 0 && ::chmod(p.constData(), 0700) != 0) {
        c.problem = PrivateFolderCheck::OpenToOthers; // they could still look in
        c.mode = unsigned(st.st_mode & 0777);
    }
    return c;
#endif
}

namespace {

// Where the runtime folder may be, in order: the one asked for (no other is then taken), the
// desktop's, one of the user's own under the temporary folder, one in the user's cache folder for
// when another user took that name first in the shared temporary folder.
QStringList runtimeCandidates()
{
    const QString over = fromEnv("Q9ZEN_RUNTIME_DIR");
    if (!over.isEmpty())
        return {QDir::cleanPath(over)};
    QStringList c;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!desktop.isEmpty())
        c << QDir::cleanPath(desktop);
    c << QDir::cleanPath(QDir::tempPath() + "/q9zen-" + qEnvironmentVariable("USER", "user"));
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty())
        c << QDir::cleanPath(cache + "/q9zen-runtime");
    return c;
}

} // namespace

PrivateFolderCheck runtimeFolderCheck()
{
    // The first that is the user's own; when none is, why the first is not.
    const QStringList candidates = runtimeCandidates();
    PrivateFolderCheck first;
    for (const QString& dir : candidates) {
        PrivateFolderCheck c = checkPrivateFolder(dir);
        if (c)
            return c;
        if (first.path.isEmpty())
            first = c;
    }
    return first;
}

QString runtimeFolder() { return withSlash(runtimeFolderCheck().path); }

QString configFolder()
{
    const QString over = fromEnv("Q9ZEN_CONFIG_DIR");
    if (!over.isEmpty())
        return ensured(over);
    return ensured(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" + kProductName);
}

} // namespace q9::folders
