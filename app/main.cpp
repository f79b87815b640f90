// Q9 Zen 1K Gaming Mouse configuration utility: the process entry.
#include "app/DeviceListing.h"
#include "app/Explorer.h"
#include "app/Languages.h"
#include "app/MainWnd.h"
#include "app/Script.h"
#include "app/Startup.h"
#include "device/DeviceEnvironment.h"
#include "hid/HidapiBackend.h"
#include "platform/FileAccess.h"
#include "platform/Folders.h"
#include "platform/LocalChannel.h"
#include "platform/Messages.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "platform/Trace.h"
#include "profile/JsonFile.h"
#include "sim/Simulation.h"
#include "ui/Resources.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QMessageBox>
#include <QTimer>

#include <csignal>
#include <iostream>
#include <memory>
#include <string>

namespace {

struct Options {
    bool list = false;
    bool simulate = false;
    std::string devices;
    QString screenshot;
    QString script;
    QString explore;
    QString exploreOut;
};

void usage(std::ostream& out)
{
    out << "Usage: q9zen [--list] [--simulate DEVICES] [--script FILE] [--screenshot FILE.png] [--explore SEED[:STEPS]]\n"
           "  --list              print the supported HID interfaces found and the mouse's device information\n"
           "  --simulate DEVICES  plug emulated devices at start: a comma-separated list of mouse,\n"
           "                      mouse-receiver, keyboard, keyboard-receiver, mousepad, headset\n"
           "  --script FILE       run the commands of FILE once the devices present are found (see README)\n"
           "  --screenshot FILE   save the main window as PNG once it is shown, then end\n"
           "  --explore SEED[:STEPS] [--explore-out FILE]\n"
           "                      play a random sequence of user actions from SEED (300 steps unless given)\n"
           "                      and check the program's invariants after each; the steps are written to\n"
           "                      FILE (default explore-SEED.txt in the temporary folder) as a --script\n"
           "  --help, --version   print this text or the version, then end\n";
}

int badArguments(const std::string& why)
{
    std::cerr << "q9zen: " << why << "\n";
    usage(std::cerr);
    return 2;
}

// 0: go on; 1: done (help, version); 2: bad arguments.
int parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that takes a value: "--name VALUE" or "--name=VALUE".
        auto value = [&](const char* name, std::string& out) {
            const std::string n = name;
            if (arg == n) {
                if (i + 1 >= argc)
                    return false;
                out = argv[++i];
                return true;
            }
            out = arg.substr(n.size() + 1);
            return true;
        };
        auto is = [&](const char* name) { return arg == name || arg.rfind(std::string(name) + "=", 0) == 0; };
        std::string v;
        if (arg == "--list") {
            o.list = true;
        } else if (is("--simulate") || is("--screenshot") || is("--script") || is("--explore") || is("--explore-out")) {
            const std::string name = arg.substr(0, arg.find('='));
            if (!value(name.c_str(), v) || v.empty())
                return badArguments("the option " + name + " needs a value");
            if (name == "--simulate") {
                o.simulate = true;
                o.devices = v;
            } else if (name == "--explore") {
                o.explore = QString::fromLocal8Bit(v.c_str());
            } else if (name == "--explore-out") {
                o.exploreOut = QString::fromLocal8Bit(v.c_str());
            } else if (name == "--screenshot") {
                o.screenshot = QString::fromLocal8Bit(v.c_str());
            } else {
                o.script = QString::fromLocal8Bit(v.c_str());
            }
        } else if (arg == "--help" || arg == "-h") {
            usage(std::cout);
            return 1;
        } else if (arg == "--version") {
            std::cout << "q9zen " Q9ZEN_VERSION "\n";
            return 1;
        } else {
            return badArguments("unknown argument \"" + arg + "\"");
        }
    }
    if (o.simulate) {
        const auto unknown = q9::sim::unknownDeviceNames(o.devices);
        if (!unknown.empty())
            return badArguments("\"" + unknown.front() + "\" cannot be simulated; the devices are mouse, mouse-receiver, "
                                "keyboard, keyboard-receiver, mousepad and headset");
    }
    if (!o.screenshot.isEmpty() && !QFileInfo(o.screenshot).absoluteDir().exists())
        return badArguments("the folder of the screenshot \"" + o.screenshot.toStdString() + "\" does not exist");
    if (!o.script.isEmpty() && !QFileInfo(o.script).isFile())
        return badArguments("the script \"" + o.script.toStdString() + "\" cannot be read");
    if (!o.explore.isEmpty()) {
        q9::app::ExploreOptions e;
        if (!q9::app::parseExploreSpec(o.explore, e))
            return badArguments("--explore needs SEED or SEED:STEPS (numbers, STEPS above 0), not \"" + o.explore.toStdString() + "\"");
        if (!o.script.isEmpty() || !o.screenshot.isEmpty())
            return badArguments("--explore runs on its own, without --script or --screenshot");
    }
    if (!o.exploreOut.isEmpty() && !QFileInfo(o.exploreOut).absoluteDir().exists())
        return badArguments("the folder of the explore output \"" + o.exploreOut.toStdString() + "\" does not exist");
    return 0;
}

std::unique_ptr<q9::sim::Simulation> startSimulation(const std::string& list)
{
    auto s = q9::sim::startSimulation(list);
    for (const auto& name : s->unknown)
        std::cerr << "q9zen: \"" << name << "\" is not a device that can be simulated; ignored\n";
    for (const auto& name : s->notYet)
        std::cerr << "q9zen: the " << name << " emulator does not exist yet; ignored\n";
    return s;
}

std::shared_ptr<q9::CompositeBackend> makeBackend(q9::sim::Simulation* simulation)
{
    auto backend = std::make_shared<q9::CompositeBackend>();
    backend->add(std::make_shared<q9::HidapiBackend>());
    if (simulation)
        backend->add(std::make_shared<q9::sim::SimBackend>(simulation->bus));
    return backend;
}

int listDevices(const Options& o)
{
    auto simulation = o.simulate ? startSimulation(o.devices) : nullptr;
    q9::printDeviceListing(makeBackend(simulation.get()), std::cout);
    return 0;
}

// Messages from other processes reach the main window like window messages.
std::wstring wide(const QString& s) { return s.toStdWString(); }

// A text of the language a start takes, before the window has set it up.
QString startupText(const QString& id)
{
    q9::app::setupSkinResources(q9::folders::skinFolder());
    const auto list = q9::app::readLanguageList(q9::folders::defaultDataFolder() + QStringLiteral("Language.config"));
    q9::ui::Resources& res = q9::ui::Resources::instance();
    if (!list.empty()) {
        const q9::app::LanguageEntry& e = list[size_t(q9::app::chooseLanguage(list, q9::app::storedLanguageId(), QLocale::system()))];
        res.setLanguage(e.name);
        res.loadLanguage(e.file);
    }
    return res.text(id);
}

// Anyone who could enter the runtime folder could pose as the program or take its messages: the
// program does not start there, and says why.
bool runtimeFolderRefused()
{
    const q9::folders::PrivateFolderCheck c = q9::folders::runtimeFolderCheck();
    if (c)
        return false;
    QString text;
    switch (c.problem) {
    case q9::folders::PrivateFolderCheck::NotOwned:
        text = startupText(QStringLiteral("runtime_folder_not_owned")).arg(c.path).arg(c.owner);
        break;
    case q9::folders::PrivateFolderCheck::OpenToOthers:
        text = startupText(QStringLiteral("runtime_folder_open")).arg(c.path, QString::number(c.mode, 8));
        break;
    case q9::folders::PrivateFolderCheck::NotAFolder:
        text = startupText(QStringLiteral("runtime_folder_unusable")).arg(c.path, QStringLiteral("not a folder"));
        break;
    default:
        text = startupText(QStringLiteral("runtime_folder_unusable"))
                   .arg(c.path, QString::fromStdString(q9::ErrorText(c.error)));
        break;
    }
    q9::trace("运行目录不可用: " + c.path.toStdString());
    std::cerr << "q9zen: " << text.toStdString() << "\n";
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QMessageBox::critical(nullptr, QString::fromLatin1(q9::app::kProductName), text);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const int r = parse(argc, argv, options))
        return r == 1 ? 0 : 2;
    if (options.list)
        return listDevices(options);

#ifdef SIGXFSZ
    // Past a file-size limit a write fails (EFBIG) like a full disk, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Messages that exist before anything else runs.
    q9::app::registerStartupMessages();

    // What the window paints while it stays open is the light preview: a few small areas several
    // times a second. Through X shared memory each paint first waits for the server to be done
    // with the last one (a round trip and two thread wake-ups a frame); sent in the request the
    // same pixels cost the program and the server less. A variable the user set stands.
    const bool noSharedMemory = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (noSharedMemory)
        qputenv("QT_XCB_NO_MITSHM", "1");

    QApplication app(argc, argv);
    if (noSharedMemory)
        qunsetenv("QT_XCB_NO_MITSHM"); // read by now; the programs this one starts choose for themselves
    QApplication::setApplicationName(QString::fromLatin1(q9::app::kProductName));
    QApplication::setQuitOnLastWindowClosed(false);

    q9::app::PrivateFonts fonts;
    if (!fonts.load(q9::folders::programFolder()))
        QMessageBox::warning(nullptr, QString(), QStringLiteral("加载内存字体错误"));
    {
        // Text in Qt's own widgets (edits, combo lists) falls back to the program's Chinese font
        // too, rather than to whatever large CJK collection the desktop would pick.
        QFont f = QApplication::font();
        f.setFamilies({f.family(), QStringLiteral("Droid Sans Fallback")});
        QApplication::setFont(f);
    }

    const uint32_t activation = q9::app::activationMessage();
    q9::trace("软件标示：" + std::to_string(activation));
    if (activation < 0xC000 || activation > 0xFFFF)
        return 0;

    if (runtimeFolderRefused())
        return 1;

    // One copy per user: a second start brings the running copy to the front and ends.
    q9::SingleInstance instance;
    if (!instance.acquire()) {
        if (!options.script.isEmpty() || !options.screenshot.isEmpty() || !options.explore.isEmpty()) {
            // A script or a screenshot is work for this process, which cannot do it: say so.
            std::cerr << "q9zen: a copy of the program is running already; --script and --screenshot need it ended\n";
            return 2;
        }
        q9::IpcMessage m;
        m.name = q9::app::kProductName;
        m.wParam = 0;
        m.lParam = 1;
        q9::sendIpcMessage(m);
        return 0;
    }

    q9::app::setupSkinResources(q9::folders::skinFolder());
    q9::app::registerGuidMessages();

    // Emulated devices when asked for; a script may plug them later, so it gets a bus too.
    std::unique_ptr<q9::sim::Simulation> simulation;
    if (options.simulate || !options.script.isEmpty() || !options.explore.isEmpty())
        simulation = startSimulation(options.devices);
    q9::DeviceEnvironment& env = q9::deviceEnvironment();
    env.backend = makeBackend(simulation.get());
    // No vendor library exists here; the simulated headset brings its sound chip's.
    if (simulation)
        env.audioLibrary = simulation->soundChip;
    env.dataRoot = wide(q9::folders::userDataFolder());
    env.programFolder = wide(q9::folders::programFolder());
    // Temporary files of writes that a process ended before it could finish (a crash, a kill).
    q9::RemoveStaleTemporaries(env.dataRoot);

    int exitCode = 0;
    {
        q9::app::CMainWnd wnd;
        wnd.setStartsAudioCapture(true);
        if (!wnd.create(q9::app::kMainTitle))
            return 0;
        q9::IpcServer ipc([&wnd](const q9::IpcMessage& m) { return wnd.deliver(m); });
        ipc.listen();
        // A logout, Ctrl+C or kill ends the program as "exit" does: devices and files complete,
        // the companion told.
        q9::TerminationSignals endRequests;
        QObject::connect(&endRequests, &q9::TerminationSignals::requested, &wnd,
                         [&wnd](int signalNumber) { wnd.endOnRequest(signalNumber); });
        wnd.setFirstScanCallback([&] {
            if (!options.script.isEmpty())
                q9::app::ScriptRunner::runFile(wnd, simulation.get(), options.script);
            if (!options.explore.isEmpty()) {
                q9::app::ExploreOptions e;
                q9::app::parseExploreSpec(options.explore, e);
                e.devices = QString::fromStdString(options.devices);
                e.replayPath = !options.exploreOut.isEmpty()
                                   ? options.exploreOut
                                   : QDir::temp().filePath(QStringLiteral("explore-%1.txt").arg(e.seed));
                q9::app::startExploring(wnd, simulation.get(), e);
            }
            if (!options.screenshot.isEmpty())
                QTimer::singleShot(600, &wnd, [&wnd, &options] {
                    wnd.grab().save(options.screenshot);
                    QApplication::quit();
                });
        });
        wnd.centerWindow();
        wnd.show();
        exitCode = QApplication::exec();
        if (q9::app::ScriptRunner::scriptFailed())
            exitCode = 2;
        if (q9::app::explorationFailed())
            exitCode = 3;
        wnd.shutDown();
    }
    q9::ui::Resources::instance().release();
    fonts.release();
    return exitCode;
}
