// The program as a process: the second start, messages from another process, the main window.
#include "app/MainWnd.h"
#include "device/DeviceEnvironment.h"
#include "sim/SimBus.h"
#include "app/Startup.h"
#include "ui/Control.h"
#include "ui/Resources.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace q9 {
namespace {

const QString kApp = QStringLiteral(Q9_APP_DIR "/q9zen");
const QString kSend = QStringLiteral(Q9_APP_DIR "/q9zen-send");

class Program : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("Q9ZEN_RUNTIME_DIR", runtime.path());
        env.insert("Q9ZEN_CONFIG_DIR", runtime.filePath("config"));
        env.insert("Q9ZEN_DATA_DIR", runtime.filePath("data"));
        env.insert("Q9ZEN_TRACE", "1");
    }
    void start(QProcess& p, const QStringList& args = {})
    {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QDir::tempPath()); // the skin is found beside the program, not here
        p.start(kApp, args);
        ASSERT_TRUE(p.waitForStarted(5000));
    }
    bool waitForSocket()
    {
        for (int i = 0; i < 300; ++i) {
            if (QFile::exists(runtime.filePath("Q9 Zen 1K Gaming Mouse.socket")))
                return true;
            QTest::qWait(20);
        }
        return false;
    }
    int send(const QStringList& args)
    {
        QProcess s;
        s.setProcessEnvironment(env);
        s.start(kSend, args);
        s.waitForFinished(5000);
        return s.exitCode();
    }
    // A script of the given lines, in a folder of the test's own.
    QString script(const char* lines)
    {
        const QString path = scripts.filePath(QStringLiteral("s%1.txt").arg(++scriptCount));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines);
        return path;
    }
    QTemporaryDir runtime;
    QTemporaryDir scripts;
    int scriptCount = 0;
    QProcessEnvironment env;
};

TEST_F(Program, ASecondStartActivatesTheFirstAndEndsWithZero)
{
    QProcess first;
    start(first);
    ASSERT_TRUE(waitForSocket());
    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    QTest::qWait(200);
    EXPECT_EQ(first.state(), QProcess::Running);

    // Work that only a process of its own could do is refused, not silently dropped; the listing,
    // which only reads, runs anyway.
    QTemporaryDir dir;
    QFile script(dir.filePath("s.txt"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("quit\n");
    script.close();
    for (const QStringList& args : {QStringList{"--script", script.fileName()}, QStringList{"--screenshot", dir.filePath("x.png")}}) {
        QProcess refused;
        start(refused, args);
        ASSERT_TRUE(refused.waitForFinished(10000));
        EXPECT_EQ(refused.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(refused.readAllStandardError().contains("running already")) << args.join(' ').toStdString();
    }
    QProcess listing;
    start(listing, {"--list"});
    ASSERT_TRUE(listing.waitForFinished(10000));
    EXPECT_EQ(listing.exitCode(), 0);

    // Close the first as a companion program would, with the close message.
    EXPECT_EQ(send({"--number", "16"}), 0);
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    const QString log = QString::fromUtf8(first.readAllStandardError());
    EXPECT_TRUE(log.contains("InitWindow"));
    EXPECT_TRUE(log.contains("，01")) << log.toStdString(); // the activation the second start sent
    EXPECT_FALSE(log.contains("皮肤文件")) << log.toStdString(); // the shipped skin loads cleanly
}

// The runtime folder holds the lock and the socket. One that another user made first (who could
// fake a running copy or listen in the program's place), or one others could write to, is not
// used: the program says why and ends, leaving the folder as it found it.
TEST_F(Program, ARuntimeFolderSomeoneElseCouldEnterIsRefused)
{
    struct Case {
        const char* name;
        unsigned mode;
        bool othersOwn;
        const char* said;
    };
    std::vector<Case> cases = {{"open", 0777, false, "can be written by other users"}};
    if (::geteuid() == 0) // only root can give a folder to someone else
        cases.push_back({"others", 0755, true, "belongs to another user"});
    for (const Case& c : cases) {
        const QString folder = runtime.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkdir(folder));
        QFile planted(folder + "/q9zen.lock");
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write("1\nq9zen\nhost\n");
        planted.close();
        ::chmod(folder.toLocal8Bit().constData(), c.mode);
        if (c.othersOwn) {
            ASSERT_EQ(::chown(folder.toLocal8Bit().constData(), 65534, 65534), 0);
        }
        env.insert("Q9ZEN_RUNTIME_DIR", folder);
        QProcess p;
        start(p);
        ASSERT_TRUE(p.waitForFinished(10000)) << c.name;
        EXPECT_EQ(p.exitCode(), 1) << c.name;
        const QString said = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(said.contains(folder) && said.contains(QLatin1String(c.said))) << said.toStdString();
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList{"q9zen.lock"})
            << c.name << ": nothing made in it";
    }
    if (::geteuid() != 0)
        return;
    // Without a folder named for it nor a desktop's: another user took "q9zen-$USER" in the shared
    // temporary folder first, and the program takes a folder in the user's cache instead.
    QTemporaryDir shared, home;
    ASSERT_TRUE(shared.isValid() && home.isValid());
    const QString taken = shared.filePath("q9zen-tester");
    // Qt's own fallback for the desktop's runtime folder is in the same shared folder: taken too.
    const QString qtFallback = shared.filePath("runtime-root");
    for (const QString& f : {taken, qtFallback}) {
        ASSERT_TRUE(QDir().mkdir(f));
        ASSERT_EQ(::chown(f.toLocal8Bit().constData(), 65534, 65534), 0);
    }
    env.remove("Q9ZEN_RUNTIME_DIR");
    env.remove("XDG_RUNTIME_DIR");
    env.remove("XDG_CACHE_HOME");
    env.insert("TMPDIR", shared.path());
    env.insert("USER", "tester");
    env.insert("HOME", home.path());
    QProcess p;
    start(p);
    const QString socket = home.filePath(".cache/q9zen-runtime/Q9 Zen 1K Gaming Mouse.socket");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(socket) || p.state() != QProcess::Running; }, 10000))
        << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(socket));
    EXPECT_TRUE(QDir(taken).isEmpty()) << "nothing made in the other user's folder";
    EXPECT_EQ(send({"--number", "16"}), 0);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
}

TEST_F(Program, CommandLinesThatCannotBeCarriedOutNameTheirFaultAndEndWithTwo)
{
    struct Case {
        const char* program; // "q9zen" or "q9zen-send"
        QStringList args;
        int exitCode;
        const char* says; // in what it prints (standard output for 0, standard error otherwise)
    };
    const Case cases[] = {
        {"q9zen", {"--help"}, 0, "Usage: q9zen"},
        {"q9zen", {"--version"}, 0, "q9zen 1.0.2"},
        {"q9zen", {"--bogus"}, 2, "\"--bogus\""},
        {"q9zen", {"--simulate"}, 2, "--simulate needs a value"},
        {"q9zen", {"--script"}, 2, "--script needs a value"},
        {"q9zen", {"--simulate", "bogus"}, 2, "\"bogus\" cannot be simulated; the devices are mouse, mouse-receiver"},
        {"q9zen", {"--simulate=mouse,bogus", "--list"}, 2, "\"bogus\""},
        {"q9zen", {"--screenshot", "/no/such/folder/x.png"}, 2, "does not exist"},
        {"q9zen", {"--script", "/no/such/script.txt"}, 2, "cannot be read"},
        {"q9zen-send", {"--help"}, 0, "Usage: q9zen-send"},
        {"q9zen-send", {"--version"}, 0, "q9zen-send 1.0.2"},
        {"q9zen-send", {"--bogus"}, 2, "\"--bogus\""},
        {"q9zen-send", {"--number", "x1"}, 2, "\"--number\""},
    };
    for (const Case& c : cases) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(c.program == QLatin1String("q9zen") ? kApp : kSend, c.args);
        ASSERT_TRUE(p.waitForFinished(10000));
        const std::string what = std::string(c.program) + " " + c.args.join(' ').toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << what;
        EXPECT_EQ(p.exitCode(), c.exitCode) << what;
        const QByteArray text = c.exitCode == 0 ? p.readAllStandardOutput() : p.readAllStandardError();
        EXPECT_TRUE(text.contains(c.says)) << what << ": " << text.toStdString();
    }
}

TEST_F(Program, ScriptsCloseToTheTrayExitWithZeroAndFailWithTwo)
{
    QTemporaryDir dir;
    const QString script = dir.filePath("s.txt");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# a mouse is there from the start\nwait 700\ndump DPI_edit_1\nclick closebtn\nmenu exit\n");
    }
    QProcess p;
    start(p, {"--simulate", "mouse", "--script", script});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).startsWith("DPI_edit_1 Edit visible="));

    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("wait 10\nclick no_such_button\nquit\n");
    }
    QProcess bad;
    start(bad, {"--script", script});
    ASSERT_TRUE(bad.waitForFinished(20000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(bad.readAllStandardError()).contains("s.txt:2: no control \"no_such_button\""));
}


// The companion's process number, from the lock it holds while it runs (0: none yet).
qint64 companionPid(const QTemporaryDir& runtime)
{
    QFile lock(runtime.filePath("Q9 Zen 1K Gaming MouseAudioRecord.lock"));
    if (!lock.open(QIODevice::ReadOnly))
        return 0;
    return lock.readLine().trimmed().toLongLong();
}

// Running, and not only a zombie that nobody has collected yet.
bool processRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line[close + 2] != 'Z';
}

struct WayToEnd {
    const char* name;
    int signal;       // 0: "exit" from the tray menu, by a script
    bool orderly;     // the program ends through its own shut-down, with 0
};

void PrintTo(const WayToEnd& w, std::ostream* os) { *os << w.name; }

class ProgramEnds : public Program, public testing::WithParamInterface<WayToEnd> {};

TEST_P(ProgramEnds, NoCompanionOutlivesTheProgram)
{
    const WayToEnd& way = GetParam();
    // Long enough for the test to see the companion; the tray's exit ends it sooner.
    QProcess p;
    start(p, {"--simulate", "keyboard", "--script", script(way.signal == 0 ? "wait 1500\nmenu exit\n" : "wait 600000\n")});
    qint64 companion = 0;
    QElapsedTimer t;
    t.start();
    while (!processRunning(companion) && t.elapsed() < 20000) {
        QTest::qWait(20);
        companion = companionPid(runtime);
    }
    ASSERT_TRUE(processRunning(companion)) << "a keyboard starts the audio companion";
    if (way.signal)
        ::kill(pid_t(p.processId()), way.signal);
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (way.orderly) {
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(err.contains(QStringLiteral("退出测试"))) << "the program's own shut-down ran";
    }
    t.restart();
    while (processRunning(companion) && t.elapsed() < 20000)
        QTest::qWait(20);
    EXPECT_FALSE(processRunning(companion)) << "the companion " << companion << " outlived the program";
    if (processRunning(companion))
        ::kill(pid_t(companion), SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramEnds,
                         testing::Values(WayToEnd{"TrayExit", 0, true}, WayToEnd{"Terminated", SIGTERM, true},
                                         WayToEnd{"Interrupted", SIGINT, true}, WayToEnd{"HungUp", SIGHUP, true},
                                         WayToEnd{"Crashed", SIGSEGV, false}, WayToEnd{"Killed", SIGKILL, false}),
                         [](const testing::TestParamInfo<WayToEnd>& i) { return std::string(i.param.name); });

TEST_F(Program, AMouseAloneStartsNoCompanion)
{
    QProcess p;
    start(p, {"--simulate", "mouse", "--script", script("wait 1500\nmenu exit\n")});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(companionPid(runtime), 0);
}

TEST_F(Program, ASignalWhileABoxIsOpenEndsTheProgramInOrder)
{
    // The firmware prompt waits for an answer; the desktop's logout does not.
    QProcess p;
    start(p, {"--simulate", "mouse"});
    ASSERT_TRUE(waitForSocket());
    // The socket listens before the first scan has opened the mouse (slow under sanitizers): a
    // prompt refused for a mouse not there yet is asked again.
    const QStringList prompt{"--number", "3332", "--wparam", "0x226E", "--lparam", "0x105"};
    EXPECT_EQ(send(prompt), 0);
    QElapsedTimer t;
    t.start();
    QByteArray err;
    qsizetype refusals = 0;
    while (!err.contains("message_text_31") && t.elapsed() < 30000) {
        QTest::qWait(20);
        err += p.readAllStandardError();
        if (err.count("固件升级提示：设备不在") > refusals) {
            ++refusals;
            QTest::qWait(200);
            EXPECT_EQ(send(prompt), 0);
        }
    }
    ASSERT_TRUE(err.contains("message_text_31")) << "the prompt is open";
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(20000));
    err += p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(err.contains("退出测试"));
}

// Boxes open at once (files that cannot be written under a one-block file-size limit: the
// general box and the profile's own, stacked), then a companion asks the program to close: the
// boxes return and the program ends, instead of staying without a window and holding its lock.
TEST_F(Program, ACloseMessageWhileBoxesAreOpenEndsTheProgram)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ulimit -f 1 && exec \"$0\" \"$@\""), kApp,
                                        QStringLiteral("--simulate"), QStringLiteral("mouse")});
    ASSERT_TRUE(p.waitForStarted(5000));
    QByteArray err;
    QElapsedTimer t;
    t.start();
    while (err.count("消息框 ") < 2 && t.elapsed() < 20000 && p.state() == QProcess::Running) {
        QTest::qWait(20);
        err += p.readAllStandardError();
    }
    ASSERT_GE(err.count("消息框 "), 1) << "a box is open: " << err.toStdString();
    EXPECT_EQ(send({"--number", "16"}), 0);
    ASSERT_TRUE(p.waitForFinished(20000)) << "the program ended";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    QLockFile lock(runtime.filePath("q9zen.lock"));
    EXPECT_TRUE(lock.tryLock(0)) << "a later start is not taken for a copy still running";
}

TEST_F(Program, MessagesThatOnlyTheProgramItselfSendsAreRefusedFromOutside)
{
    // The input hook's messages carry a pointer to a record; the key capture switch would grab the
    // desktop's keys; an arrival names a row of the device list. None comes from another program.
    QProcess p;
    start(p, {"--simulate", "mouse"});
    ASSERT_TRUE(waitForSocket());
    const QStringList refused[] = {{"--name", "WM_HOOK_KEY_SINGLEKEY_MSG", "--lparam", "4096"},
                                   {"--name", "WM_HOOK_KEY_KBMACRO_MSG", "--wparam", "256", "--lparam", "1"},
                                   {"--number", "1054", "--wparam", "1"},
                                   {"--number", "3090", "--wparam", "99"},
                                   {"--number", "3091", "--wparam", "4"}};
    for (const QStringList& args : refused)
        EXPECT_EQ(send(args), 0) << args.join(' ').toStdString();
    EXPECT_EQ(send({"--activate"}), 0) << "what other programs send still arrives";
    EXPECT_EQ(send({"--number", "16"}), 0);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QString log = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(log.count(QStringLiteral("本地消息不接受")), 5) << log.toStdString();
}

TEST_F(Program, AScriptGoesOnInsideAModalWindowItOpened)
{
    // The about window runs its own loop until it is closed: the next lines are the user's
    // actions in it (the tray icon's click closes it, "quit" ends the script).
    QProcess p;
    start(p, {"--simulate", "mouse", "--script", script("menu about_menu\npost 1025 0 514\nquit\n")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
}

TEST_F(Program, ScriptLinesThatCannotBeCarriedOutFailOnTheirLine)
{
    struct Case {
        const char* script;
        const char* says; // after "s.txt:LINE: "
    };
    const Case cases[] = {
        {"value DPI_slider_1 abc\n", "s.txt:1: \"value\" needs a number"},
        {"wait 10\nwait -5\n", "s.txt:2: wait needs milliseconds"},
        {"wait abc\n", "s.txt:1: wait needs milliseconds"},
        {"click\n", "s.txt:1: no control"},
        {"link mouse-receiver up\n", "s.txt:1: the simulated receiver is not plugged"},
        {"link mouse-receiver sideways\n", "s.txt:1: link needs a receiver"},
        {"link keyboard up\n", "s.txt:1: link needs a receiver"},
        {"plug toaster\n", "s.txt:1: cannot simulate \"toaster\""},
        {"click\tclosebtn\n", "s.txt:1: a tab in the line"},
        {"answer 7\n", "s.txt:1: \"answer\" needs a number from 0 to 1"},
        {"send 3332\n", "s.txt:1: send needs NUMBER WPARAM LPARAM"},
        {"menu bogus\n", "s.txt:1: menu needs an item of the tray menu or the macro row menu"},
        // The system page's reset button, while the lighting page shows: no user could click it.
        {"click default_btn\n", "s.txt:1: \"default_btn\" is not shown"},
        // The firmware prompt asks; nobody answered it beforehand: the script fails there instead
        // of waiting for ever on a box nobody sees.
        {"wait 10\nsend 3332 0x226E 0x105\nquit\n", "s.txt:2: the message box"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("s.txt");
    for (const Case& c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.script);
        f.close();
        QProcess p;
        start(p, {"--simulate", "mouse", "--script", path});
        ASSERT_TRUE(p.waitForFinished(15000)) << c.script;
        EXPECT_EQ(p.exitCode(), 2) << c.script;
        const QByteArray err = p.readAllStandardError();
        EXPECT_TRUE(err.contains(c.says)) << c.script << "-> " << err.toStdString();
    }
}

TEST_F(Program, UnderAFileSizeLimitWritesFailButTheProgramRunsOn)
{
    // A one-block file-size limit: every profile the start writes fails (EFBIG) instead of ending
    // the program with SIGXFSZ.
    QFile script(runtime.filePath("s.txt"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The user is told the profile was not saved, and which other files could not be written.
    script.write(QByteArray("answer 1\n").repeated(10) + "wait 700\ndump DPI_edit_1\nquit\n");
    script.close();
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ulimit -f 1 && exec \"$0\" \"$@\""), kApp,
                                        QStringLiteral("--simulate"), QStringLiteral("mouse"), QStringLiteral("--script"), script.fileName()});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().contains("DPI_edit_1"));
    EXPECT_EQ(err.count("could not be saved in the profile file"), 1) << err.toStdString(); // told once
    EXPECT_TRUE(err.contains("AudioFile.json could not be saved (File too large)")) << err.toStdString();
    EXPECT_TRUE(err.contains("mouse")) << err.toStdString();
}

// Files another user's run left unreadable (a "sudo" start leaves them root's, user-only): the
// macro list, the profile and the audio styles. The program is run as an ordinary user; it tells
// which files cannot be read and why, and replaces none of them, though the user changes settings.
TEST_F(Program, FilesThatCannotBeReadAreToldAndLeftAsTheyAre)
{
    const bool root = ::geteuid() == 0;
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    ::chmod(top.path().toLocal8Bit().constData(), 0755);
    const QString data = top.filePath("data");
    QProcessEnvironment e = env;
    e.insert("Q9ZEN_RUNTIME_DIR", top.filePath("rt"));
    e.insert("Q9ZEN_CONFIG_DIR", top.filePath("cfg"));
    e.insert("Q9ZEN_DATA_DIR", data);
    e.insert("HOME", top.path());
    auto run = [&](const QByteArray& lines) {
        QFile s(top.filePath("s.txt"));
        EXPECT_TRUE(s.open(QIODevice::WriteOnly | QIODevice::Truncate));
        s.write(lines);
        s.close();
        ::chmod(s.fileName().toLocal8Bit().constData(), 0644);
        QStringList args = {QStringLiteral("--simulate"), QStringLiteral("mouse"), QStringLiteral("--script"), s.fileName()};
        QString program = kApp;
        if (root) { // as "nobody", whom root's user-only files shut out
            for (const char* d : {"rt", "cfg", "data"}) {
                const QByteArray path = top.filePath(QString::fromLatin1(d)).toLocal8Bit();
                ::mkdir(path.constData(), 0700);
                EXPECT_EQ(::chown(path.constData(), 65534, 65534), 0);
            }
            args = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", kApp} + args;
            program = QStringLiteral("setpriv");
        }
        QProcess p;
        p.setProcessEnvironment(e);
        p.setWorkingDirectory(QDir::tempPath());
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardError());
    };
    // The first start makes the user's files: a macro, played by button 3.
    run("wait 700\nanswer 1\nclick macro_Op_tab\nclick macro_btn_name_add\nclick key_Op_tab\nclick key_3\n"
        "item keyset_function_combo 9\nitem keyset_macro_combo 0\nclick key_butt_prosave\nwait 300\nquit\n");
    const QString mouse = data + "/mouse/";
    const QStringList profiles = QDir(mouse).entryList({"*.Json"}, QDir::Files | QDir::CaseSensitive);
    ASSERT_EQ(profiles.size(), 1);
    auto lock = [&](const QString& f) {
        if (root) {
            EXPECT_EQ(::chown(f.toLocal8Bit().constData(), 0, 0), 0);
        }
        ::chmod(f.toLocal8Bit().constData(), root ? 0600 : 0000);
    };
    // The commands the mouse was sent (traced as "命令" and the report's first bytes).
    auto commands = [](const QString& said) {
        QList<int> out;
        const QStringList lines = said.split('\n');
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == QStringLiteral("命令"))
                out << lines[i + 1].split(' ', Qt::SkipEmptyParts).value(3).toInt(nullptr, 16);
        return out;
    };
    // With the macro list unreadable, saving another button writes neither keys nor macros (the
    // mouse would get button 3 as its factory action), and does not blame the device.
    lock(mouse + "macro.config");
    const QString keySave = run("answer 1\nanswer 1\nwait 700\nclick key_Op_tab\nclick key_4\nitem keyset_function_combo 2\n"
                                "click key_butt_prosave\nwait 300\nquit\n");
    EXPECT_TRUE(keySave.contains("macro.config cannot be read (Permission denied)")) << keySave.toStdString();
    EXPECT_FALSE(commands(keySave).contains(0x09)) << "no key block";
    EXPECT_FALSE(commands(keySave).contains(0x15)) << "no macro memory";
    EXPECT_FALSE(keySave.contains("message_text_7")) << "the device is not blamed";
    ::chmod((mouse + "macro.config").toLocal8Bit().constData(), 0644);

    const QStringList locked = {mouse + "macro.config", mouse + profiles[0], data + "/AudioFile.json"};
    std::map<QString, QByteArray> before;
    for (const QString& f : locked) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.toStdString();
        before[f] = file.readAll();
        lock(f);
    }
    const QString said = run("answer 1\nanswer 1\nanswer 1\nanswer 1\nwait 700\n"
                             "click system_Op_tab\nvalue DPI_slider_1 40\nwait 300\nquit\n");
    for (const QString& f : locked) {
        ::chmod(f.toLocal8Bit().constData(), 0644);
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before[f]) << f.toStdString() << " is as it was";
        EXPECT_FALSE(QFile::exists(f + ".bad")) << f.toStdString();
    }
    for (const char* name : {"macro.config cannot be read (Permission denied)", "AudioFile.json cannot be read (Permission denied)"})
        EXPECT_TRUE(said.contains(QString::fromUtf8(name))) << name << "\n" << said.toStdString();
    EXPECT_EQ(QDir(mouse).entryList({"*.Json"}, QDir::Files | QDir::CaseSensitive), profiles) << "no profile made in its place";
}

TEST_F(Program, AWorkToolQueryGetsTheIdentificationBlock)
{
    QProcess first;
    start(first);
    ASSERT_TRUE(waitForSocket());
    QProcess s;
    s.setProcessEnvironment(env);
    s.start(kSend, {"--worktool"});
    ASSERT_TRUE(s.waitForFinished(5000));
    EXPECT_EQ(s.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(s.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "result 0"); // every message of the main window returns 0
    ASSERT_EQ(lines[1].size(), 2048); // 1024 bytes
    // 2, 3, 0, 2, then four device types; the mouse first: 0x320F, 0x226E, kind 2.
    EXPECT_TRUE(lines[1].startsWith("02000000030000000000000002000000040000000f320000" "6e220000" "02000000"));
    EXPECT_EQ(send({"--number", "16"}), 0);
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(Program, NothingListeningIsReported)
{
    EXPECT_EQ(send({"--activate"}), 1);
}

TEST(MainWindow, RendersTheShippedSkinOnceTheFirstScanIsDone)
{
    QTemporaryDir data;
    auto bus = std::make_shared<sim::SimBus>();
    DeviceEnvironment& env = deviceEnvironment();
    env.backend = std::make_shared<sim::SimBackend>(bus);
    env.dataRoot = data.path().toStdWString() + L"/";
    env.programFolder = QStringLiteral(Q9_APP_DIR "/").toStdWString();
    qputenv("Q9ZEN_CONFIG_DIR", data.filePath(QStringLiteral("config")).toUtf8());
    ui::Resources::instance().release();
    app::setupSkinResources(QStringLiteral(Q9_APP_DIR "/skin/"));
    app::CMainWnd wnd;
    ASSERT_TRUE(wnd.create(app::kMainTitle));
    wnd.show();
    for (int i = 0; i < 200 && !wnd.firstScanDone(); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(wnd.firstScanDone());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    QTest::qWait(50);
    EXPECT_EQ(wnd.size(), QSize(800, 572));
    for (const char* name : {"closebtn", "minbtn", "maxbtn", "restorebtn", "skinbtn", "setbtn", "gamemodebtn",
                             "cloudbtn", "smarteyesbtn", "device_select_layout", "device_switch",
                             "device_power_switch", "No_device_Link", "str_test", "text_test"})
        EXPECT_NE(wnd.findControl(name), nullptr) << name;
    EXPECT_TRUE(wnd.findControl("str_test")->isHidden());
    EXPECT_TRUE(wnd.findControl("No_device_Link")->isVisible()); // no device on this bus
    // In the desktop's language (the settings store of this test has no choice yet).
    const QString title = wnd.findControl("no_device_title")->text();
    EXPECT_TRUE(title == QStringLiteral("未检测到设备") || title == QStringLiteral("No device detected")) << title.toStdString();
    EXPECT_EQ(wnd.mice().size(), 1u); // the mouse's page exists from the start, its tab hidden
    EXPECT_EQ(wnd.currentDevice(), nullptr);

    const QImage shot = wnd.grab().toImage();
    ASSERT_TRUE(shot.save(QStringLiteral(Q9_BINARY_DIR "/main_window.png")));
    EXPECT_LT(QColor(shot.pixel(400, 300)).lightness(), 60);
    int bright = 0, accent = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 40; x < 220; ++x)
            bright += QColor(shot.pixel(x, y)).lightness() > 200;
    for (int y = 150; y < 340; ++y)
        for (int x = 300; x < 500; ++x) {
            const QColor c(shot.pixel(x, y));
            accent += c.blue() > 180 && c.red() < 80;
        }
    EXPECT_GT(bright, 50);
    EXPECT_GT(accent, 50);
    wnd.shutDown();
    ui::Resources::instance().release();
}

} // namespace
} // namespace q9
