// Data files as hostile neighbours leave them: pipes, devices and links where a file belongs, files
// another user's run left unreadable, and the runtime folder someone else made first.
#include "platform/FileAccess.h"
#include "platform/Folders.h"
#include "profile/JsonFile.h"
#include "ui/Resources.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace q9 {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
std::string content(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs `check` as an ordinary user, for whom a file can be unreadable: as root, in a child
// process that became "nobody"; otherwise here. The check's failures come back as its exit code.
int asOrdinaryUser(const std::function<int()>& check)
{
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(100);
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// A file this user's ordinary self cannot read: root's own with user-only access when run as root
// (a "sudo" run's leftover), else one with no access at all.
void makeUnreadable(const fs::path& p)
{
    ::chmod(p.c_str(), ::geteuid() == 0 ? 0600 : 0000);
}

class FileAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The ordinary user works in this folder as in the data folder.
        ::chmod(dir.path().toLocal8Bit().constData(), 0777);
    }
    void TearDown() override { SetFileProblemListener({}); }
    fs::path at(const char* name) const { return fs::path(dir.filePath(QString::fromLatin1(name)).toStdString()); }
    QTemporaryDir dir;
};

// Where a data file belongs: what a read gets, without waiting on a pipe and without reading past
// the cap.
TEST_F(FileAccess, OnlyRegularFilesAreReadAndNeverPastTheCap)
{
    put(at("plain"), "{ }");
    put(at("large"), std::string(5000, 'x'));
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", at("zero"));
    fs::create_symlink(at("missing-target"), at("dangling"));
    fs::create_directory(at("folder"));
    const struct {
        const char* name;
        FileStatus status;
        size_t size;
    } cases[] = {
        {"plain", FileStatus::Ok, 3},           {"large", FileStatus::TooLarge, 0}, {"fifo", FileStatus::NotAFile, 0},
        {"zero", FileStatus::NotAFile, 0},      {"dangling", FileStatus::Missing, 0}, {"folder", FileStatus::NotAFile, 0},
        {"nothing-here", FileStatus::Missing, 0},
    };
    for (const auto& c : cases) {
        const FileContent got = ReadRegularFile(at(c.name), 4096);
        EXPECT_EQ(got.status, c.status) << c.name;
        EXPECT_EQ(got.bytes.size(), c.size) << c.name;
    }
    // The JSON reader and the skin's files (a language file named in Language.config) take the
    // same way: a pipe reads as nothing, at once.
    EXPECT_TRUE(ReadJsonFile(at("fifo").wstring()).isNull());
    QByteArray skin;
    EXPECT_FALSE(ui::readSkinFile(QString::fromStdString(at("fifo").string()), &skin));
    EXPECT_FALSE(ui::readSkinFile(QString::fromStdString(at("zero").string()), &skin));
}

// A file another user's run left unreadable is told apart from a missing one, told once, and never
// replaced; once it can be read again it is written as any file.
TEST_F(FileAccess, AFileThatCannotBeReadIsToldAndLeftAlone)
{
    const fs::path p = at("macro.config");
    put(p, "{ \"MacroInfo\" : [ { \"Guid\" : \"a\" } ] }");
    makeUnreadable(p);
    const int failed = asOrdinaryUser([&] {
        int told = 0;
        FileProblem last;
        SetFileProblemListener([&](const FileProblem& f) {
            ++told;
            last = f;
        });
        const FileContent c = ReadRegularFile(p, 4096);
        if (c.status != FileStatus::Unreadable || c.error != EACCES)
            return 1;
        ReadRegularFile(p, 4096);
        if (told != 1 || last.kind != FileProblem::CannotRead || last.path != p)
            return 2;
        if (ReplaceFile(p, "{}") != EACCES || WriteJsonFile(p.wstring(), Json::Value(Json::objectValue)) != -1)
            return 3;
        return told == 1 ? 0 : 4;
    });
    EXPECT_EQ(failed, 0);
    // Nor through a link to it.
    fs::create_symlink(p, at("link.config"));
    EXPECT_EQ(asOrdinaryUser([&] { return ReplaceFile(at("link.config"), "{}") == EACCES ? 0 : 1; }), 0);
    EXPECT_TRUE(fs::is_symlink(at("link.config")));
    ::chmod(p.c_str(), 0644);
    EXPECT_EQ(content(p), "{ \"MacroInfo\" : [ { \"Guid\" : \"a\" } ] }") << "the file is as it was";
    EXPECT_EQ(ReplaceFile(p, "{}"), 0);
    EXPECT_EQ(content(p), "{}");
}

// A write replaces a link at the path instead of writing where it points, and leaves no temporary
// file behind; a failed write says why and leaves the old file whole.
TEST_F(FileAccess, WritesReplaceLinksAndSayWhyTheyFailed)
{
    const fs::path outside = at("outside.txt");
    put(outside, "keep me");
    fs::create_symlink(outside, at("ShootData_0.Shoot"));
    fs::create_symlink(at("nowhere/created.txt"), at("ShootData_1.Shoot"));
    EXPECT_EQ(ReplaceFile(at("ShootData_0.Shoot"), "gun"), 0);
    EXPECT_EQ(ReplaceFile(at("ShootData_1.Shoot"), "gun"), 0);
    EXPECT_EQ(content(outside), "keep me");
    EXPECT_FALSE(fs::is_symlink(at("ShootData_0.Shoot")));
    EXPECT_EQ(content(at("ShootData_0.Shoot")), "gun");
    EXPECT_FALSE(fs::exists(at("nowhere")));

    // A file the user closed to others stays closed once replaced.
    put(at("ProfileList.ini"), "{}");
    ::chmod(at("ProfileList.ini").c_str(), 0600);
    EXPECT_EQ(ReplaceFile(at("ProfileList.ini"), "{ }"), 0);
    struct stat st {};
    ::stat(at("ProfileList.ini").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    fs::remove(at("ProfileList.ini"));

    std::vector<FileProblem> told;
    SetFileProblemListener([&](const FileProblem& f) { told.push_back(f); });
    EXPECT_EQ(ReplaceFile(at("no-such-folder/x.json"), "x"), ENOENT);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, FileProblem::CannotWrite);
    EXPECT_EQ(told[0].error, ENOENT);
    EXPECT_FALSE(ErrorText(ENOSPC).empty());
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path().toStdString()))
        ++entries;
    EXPECT_EQ(entries, 3u) << "outside.txt and the two gun files, no temporary";
}

// The runtime folder holds the lock and the socket: a folder someone else made or could write to
// is refused; a missing one is made user-only; the user's own is made user-only.
TEST(PrivateFolder, OnlyTheUsersOwnFolderIsUsed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path();
    auto mode = [](const QString& p) {
        struct stat st {};
        ::lstat(p.toLocal8Bit().constData(), &st);
        return unsigned(st.st_mode & 0777);
    };
    QDir().mkdir(base + "/own-open-to-read");
    ::chmod((base + "/own-open-to-read").toLocal8Bit().constData(), 0755);
    QDir().mkdir(base + "/own-open-to-write");
    ::chmod((base + "/own-open-to-write").toLocal8Bit().constData(), 0777);
    QFile::link(base + "/own-open-to-read", base + "/link");
    put((base + "/file").toStdString(), "");
    // Someone else's: root can give a folder away; others meet the root-owned system folders.
    QString others = QStringLiteral("/");
    if (::geteuid() == 0) {
        others = base + "/others";
        QDir().mkdir(others);
        ::chmod(others.toLocal8Bit().constData(), 0700);
        ASSERT_EQ(::chown(others.toLocal8Bit().constData(), kNobody, kNobody), 0);
    }
    using C = folders::PrivateFolderCheck;
    const struct {
        QString path;
        C::Problem problem;
    } cases[] = {
        {base + "/new/q9zen-user", C::None},  {base + "/own-open-to-read", C::None}, {base + "/own-open-to-write", C::OpenToOthers},
        {base + "/link", C::NotAFolder},      {base + "/file", C::NotAFolder},       {others, C::NotOwned},
    };
    for (const auto& c : cases) {
        const C got = folders::checkPrivateFolder(c.path);
        EXPECT_EQ(got.problem, c.problem) << c.path.toStdString();
        if (c.problem == C::None) {
            EXPECT_EQ(mode(c.path), 0700u) << c.path.toStdString();
        }
    }
    EXPECT_EQ(mode(base + "/own-open-to-write"), 0777u) << "a refused folder is not changed";
}

// The copy kept of a damaged file never goes through a link at a copy's name (another user's
// link to a file of the user's elsewhere would be overwritten).
TEST_F(FileAccess, ACopyOfADamagedFileIsNeverWrittenThroughALink)
{
    put(at("AudioFile.json"), "garbage{");
    fs::create_directory(at("elsewhere"));
    fs::create_symlink(at("elsewhere/victim"), at("AudioFile.json.bad"));
    const std::wstring kept = KeepBadCopy(at("AudioFile.json").wstring());
    EXPECT_FALSE(fs::exists(at("elsewhere/victim")));
    ASSERT_FALSE(kept.empty());
    EXPECT_FALSE(fs::is_symlink(fs::path(kept)));
    EXPECT_EQ(content(fs::path(kept)), "garbage{");
}

} // namespace
} // namespace q9
