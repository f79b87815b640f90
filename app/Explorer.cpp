/*
 * Runs a seeded random walk through what a user can do, as script lines handed to a ScriptRunner.
 * An Explorer parented to the main window writes odd input files and then takes steps: each step
 * picks lines, records each one in the replay file before running it, and runs the last line as
 * the action. The checks are driven by timers. step() queues afterStep() before the action runs.
 * afterStep() checks brokenInvariant and schedules the next step, either at once or, every
 * kIdleEvery steps, after a settle wait and a device-versus-profile comparison. The first failure
 * sets the file-level flag and exits the event loop with 3.
 */
#include "app/Explorer.h"

#include "app/DialogService.h"
#include "app/Invariants.h"
#include "app/MainWnd.h"
#include "app/Script.h"
#include "app/Startup.h"
#include "editors/MacroEditor.h"
#include "platform/Messages.h"
#include "sim/HeadsetEmulator.h"
#include "sim/KeyboardEmulator.h"
#include "sim/MouseEmulator.h"
#include "sim/MousePadEmulator.h"
#include "sim/Simulation.h"
#include "ui/ColorPalette.h"
#include "ui/Combo.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/List.h"
#include "ui/Slider.h"
#include "ui/TrayIcon.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTextStream>
#include <QTimer>

#include <iostream>
#include <random>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace q9::app {

namespace {

// Set by fail() or by a failed open in startExploring and never cleared; explorationFailed()
// reports it after the event loop ends.
bool failed = false;

// Every so many steps the explorer lets the program settle and compares the devices with their
// saved profiles.
constexpr int kIdleEvery = 25;
// The settle wait is also recorded as a "wait" line, so a replay pauses just as long before its
// "check".
constexpr int kSettleMs = 1500;
// Passed to deviceUnlikeProfileOnceSettled, so one idle check may take about 11.5 s counting the
// settle wait.
constexpr int kPatienceMs = 10000; // beyond the settling, for a slow (loaded, sanitized) run

// Typed into edits: what fits, what does not, what is no number at all.
const QStringList kTexts = {
    QString(), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("50"),
    QStringLiteral("255"), QStringLiteral("256"), QStringLiteral("300"), QStringLiteral("1000"),
    QStringLiteral("65535"), QStringLiteral("65536"), QStringLiteral("999999"), QStringLiteral("2147483648"),
    QStringLiteral("-1"), QStringLiteral("abc"), QStringLiteral("12abc"), QStringLiteral("0x10"),
    QStringLiteral("中文名字"), QStringLiteral("😀🎮"), QStringLiteral("a/b\\c:d"), QStringLiteral(".."),
    QString(400, QLatin1Char('9')), QString(3000, QChar(0x4E2D)),
};

// Key names for "key" lines, both as random key presses and to fill an active recording.
const QStringList kKeys = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("F5"), QStringLiteral("Shift"),
                           QStringLiteral("Ctrl"), QStringLiteral("Space"), QStringLiteral("Return"),
                           QStringLiteral("Tab"), QStringLiteral("Esc"), QStringLiteral("1"), QStringLiteral("Left")};

// Names used as "menu" lines by menuAction, only while the macro event list is visible and
// enabled.
const QStringList kMacroRowItems = {
    QStringLiteral("left_down"), QStringLiteral("left_up"), QStringLiteral("left_click"), QStringLiteral("middle_click"),
    QStringLiteral("right_click"), QStringLiteral("forward_click"), QStringLiteral("back_down"),
    QStringLiteral("back_click"), QStringLiteral("redio_previous_record_time"),
    QStringLiteral("redio_previous_constant_time"), QStringLiteral("redio_previous_ignore_time"),
    QStringLiteral("redio_later_record_time"), QStringLiteral("redio_later_constant_time"),
    QStringLiteral("redio_later_ignore_time"), QStringLiteral("macro_action_edit")};

// Streams the whole file through SHA-256; an unopenable file gives an empty array, which never
// equals a real digest taken earlier.
QByteArray digestOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// Inputs for the file dialogs: files no user meant as profiles, macros or guns.
void writeInputFiles(const QString& folder, QStringList& inputs)
{
    // Each name is listed as an input even when it could not be opened for writing, so the dialogs
    // may then be given a path with no file.
    QDir().mkpath(folder);
    auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile f(folder + QLatin1Char('/') + name);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
        inputs << f.fileName();
    };
    QByteArray garbage(4096, '\0');
    // A fixed seed of 7, not the explorer's seed, so the garbage bytes are the same on every run
    // and a replay meets identical files.
    std::mt19937 noise(7);
    for (char& c : garbage)
        c = char(noise());
    put(QStringLiteral("empty.json"), {});
    put(QStringLiteral("garbage.json"), garbage);
    put(QStringLiteral("garbage.mac"), garbage);
    put(QStringLiteral("array.json"), "[1, 2, 3]");
    put(QStringLiteral("wrong-types.json"), R"({"ProfileName": 5, "DpiInfo": "x", "LightInfo": [], "KeyInfo": {"a": null}})");
    put(QStringLiteral("macro.mac"), R"({"MacroName": "m", "Guid": "../../escape", "Version": 64,
        "Events": [{"Delay": "99999999", "Type": 10, "Action": "down", "Button": 4000}]})");
    put(QStringLiteral("deep.json"), QByteArray(20000, '['));
    // 3 << 20 is 3,145,728 bytes of 'a' inside one JSON string, so the file is just over 3 MiB.
    put(QStringLiteral("huge.json"), "{\"x\": \"" + QByteArray(3 << 20, 'a') + "\"}");
    put(QStringLiteral("gun.shoot"), R"({"Bullets": [{"X": 300, "Y": -5, "Delay": -1}]})");
    // Longer than the device plays: refused at import.
    QByteArray events = "{\"Events\": [";
    // A comma goes before every entry but the first, so the 5000-entry array stays valid JSON.
    for (int i = 0; i < 5000; ++i)
        events += QByteArray(i ? "," : "") + R"({"Action":"down","Button":4,"Delay":"10","Type":1})";
    put(QStringLiteral("long.mac"), events + "]}");
#ifndef _WIN32
    // Where a file belongs, a pipe (opening it for reading would wait for a writer) and a link to
    // an endless device.
    const QByteArray fifo = QFile::encodeName(folder + QStringLiteral("/fifo.mac"));
    // The old path is removed first because mkfifo fails when the path exists; the pipe is listed
    // only if creation succeeds.
    QFile::remove(QString::fromLocal8Bit(fifo));
    if (::mkfifo(fifo.constData(), 0600) == 0)
        inputs << QString::fromLocal8Bit(fifo);
    QFile::remove(folder + QStringLiteral("/zero.shoot"));
    // QFile::link makes a symbolic link; as with the pipe, an old one is removed first and the
    // path is listed only on success.
    if (QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/zero.shoot")))
        inputs << folder + QStringLiteral("/zero.shoot");
#endif
    inputs << folder + QStringLiteral("/missing.json");  // no such file
    inputs << folder;                                     // a folder
    inputs << folder + QStringLiteral("/no/such/dir/x.json");
}

// One step's lines, run in order with the last as the action; waitMs delays afterStep and is
// written to the replay as a "wait" line.
struct Choice {
    QStringList lines;
    int waitMs = 0;
};

// One per run. It owns the replay file, the random generator and the script runner; step_ and
// done_ let stale timer callbacks do nothing.
class Explorer : public QObject {
public:
    // Given the same seed and the same program state (reachable controls, plug states, queued
    // dialogs), the same choices follow.
    Explorer(CMainWnd& wnd, sim::Simulation* simulation, const ExploreOptions& o)
        : wnd_(wnd), sim_(simulation), options_(o), rng_(o.seed), runner_(wnd, simulation)
    {
        // With draining off, the runner does not run queued events itself; events are processed
        // between steps, through the timers.
        runner_.setDraining(false); // the event loop runs between steps, as it does for a user
    }

    // Must succeed before the first step. It writes the input files beside the replay and digests
    // each regular input to catch later writes. Then it writes a header holding the replay command
    // and puts dialogs in scripted mode.
    bool open()
    {
        out_.setFileName(options_.replayPath);
        if (!out_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            std::cerr << "q9zen: cannot write the replay file " << options_.replayPath.toStdString() << "\n";
            return false;
        }
        filesFolder_ = QFileInfo(options_.replayPath).absolutePath() + QStringLiteral("/files");
        writeInputFiles(filesFolder_, inputs_);
        // QFileInfo::isFile is false for the pipe, the /dev/zero link (a device), the folder and
        // missing paths, so only ordinary files get a digest.
        for (const QString& f : inputs_)
            if (QFileInfo(f).isFile())
                digests_.insert(f, digestOf(f));
        std::cerr << "explore: program " << QCoreApplication::applicationPid() << "\n";
        QTextStream(&out_) << "# explore seed " << options_.seed << ", " << options_.steps << " steps; replay with\n"
                           << "#   q9zen --simulate " << (options_.devices.isEmpty() ? QStringLiteral("''") : options_.devices)
                           << " --script " << QFileInfo(options_.replayPath).absoluteFilePath() << "\n";
        out_.flush();
        DialogService::instance().setScripted(true);
        // With no callback, an unanswered dialog is only cancelled and remembered by
        // DialogService.
        DialogService::instance().onUnanswered = nullptr;
        return true;
    }

    // Either takes one step or, once the step count is reached, makes a final check of the
    // imported files and ends the program through the menu.
    void step()
    {
        if (done_)
            return;
        // The exit line is recorded before it runs, so a replay of a clean run ends the same way.
        if (step_ >= options_.steps) {
            if (const QString changed = changedInput(); !changed.isEmpty()) {
                fail(changed);
                return;
            }
            done_ = true;
            record(QStringLiteral("menu exit"));
            std::cerr << "explore: seed " << options_.seed << ": " << step_ << " steps, every invariant kept\n";
            runner_.run(QStringLiteral("menu exit")); // ends the program with 0
            return;
        }
        // Steps count from 1; afterStep compares its captured number against this.
        ++step_;
        Choice c = choose();
        // The dialogs of this step find their answers waiting (scripts answer beforehand).
        if (!DialogService::instance().nextAnswer()) {
            // Answer 0 one time in four, else 1. The file line is prepended after this one, so it
            // runs first, then the answer, then the choice's own lines.
            c.lines.prepend(QStringLiteral("answer %1").arg(pick(4) == 0 ? 0 : 1));
        }
        if (DialogService::instance().queuedFiles() == 0)
            c.lines.prepend(QStringLiteral("file ") + chooseFile());
        // Every line but the last runs now; a failure among them ends the step with no afterStep
        // scheduled.
        const QString action = c.lines.isEmpty() ? QString() : c.lines.takeLast();
        for (const QString& line : c.lines)
            if (!carryOut(line))
                return;
        // The next step is scheduled before this one's action runs: an action that opens a modal
        // window goes on inside its loop, as the user's next click would.
        const int mine = step_;
        // If a newer step has begun by the time this fires, afterStep drops it because its number
        // no longer matches.
        QTimer::singleShot(c.waitMs, this, [this, mine] { afterStep(mine); });
        if (!action.isEmpty())
            carryOut(action);
        if (c.waitMs > 0)
            record(QStringLiteral("wait %1").arg(c.waitMs));
    }

private:
    // The line is recorded before running, so the replay holds it even if it opens a modal loop or
    // fails.
    bool carryOut(const QString& line)
    {
        record(line);
        if (runner_.run(line))
            return true;
        fail(QStringLiteral("\"%1\" could not be carried out: %2").arg(line, runner_.error()));
        return false;
    }

    void afterStep(int which)
    {
        // An action that opened a modal loop may see later steps start inside that loop; only the
        // newest step's timer proceeds.
        if (done_ || which != step_)
            return;
        if (const QString why = brokenInvariant(wnd_); !why.isEmpty()) {
            record(QStringLiteral("check")); // the replay fails here too
            fail(why);
            return;
        }
        // On steps 25, 50, 75 and so on, it records "wait 1500" and "check" so a replay settles
        // and compares at the same point.
        if (step_ % kIdleEvery == 0) {
            record(QStringLiteral("wait %1").arg(kSettleMs));
            QTimer::singleShot(kSettleMs, this, [this, which] {
                // Repeated because steps may advance or fail during the 1.5 s wait.
                if (done_ || which != step_)
                    return;
                record(QStringLiteral("check"));
                QString differs = deviceUnlikeProfileOnceSettled(wnd_, sim_, kPatienceMs);
                if (differs.isEmpty())
                    differs = changedInput();
                if (!differs.isEmpty()) {
                    fail(differs);
                    return;
                }
                step();
            });
            return;
        }
        // A zero-delay timer lets pending events run before the next step and avoids recursion.
        QTimer::singleShot(0, this, [this] { step(); });
    }

    // A file the user only read from (an import) is never written.
    QString changedInput() const
    {
        // Paths a save dialog was answered with are exempt. Any other digested file whose digest
        // now differs is reported; the first such file in path order is named.
        for (auto it = digests_.cbegin(); it != digests_.cend(); ++it)
            if (!DialogService::instance().savedTo().contains(it.key()) && digestOf(it.key()) != it.value())
                return QStringLiteral("the file %1, only ever imported, was changed").arg(it.key());
        return {};
    }

    // Flushed per line, so the replay is complete up to the failing line even if the program ends
    // abruptly.
    void record(const QString& line)
    {
        QTextStream(&out_) << line << "\n";
        out_.flush();
    }

    // Only the first failure is reported; it also ends the event loop with 3, so no further timers
    // matter.
    void fail(const QString& why)
    {
        if (done_)
            return;
        done_ = true;
        failed = true;
        record(QStringLiteral("# broken after step %1: %2").arg(step_).arg(why));
        std::cerr << "explore: seed " << options_.seed << ", step " << step_ << ": " << why.toStdString() << "\n"
                  << "explore: replay: q9zen --simulate " << options_.devices.toStdString() << " --script "
                  << QFileInfo(options_.replayPath).absoluteFilePath().toStdString() << "\n";
        QApplication::exit(3);
    }

    // Uniform in [0, n-1]; for n ≤ 0 it returns 0 without drawing from the generator.
    int pick(int n) { return n <= 0 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(rng_)); }
    template <class T>
    const T& oneOf(const QList<T>& list) { return list[pick(int(list.size()))]; }

    // Half the time one of the prepared inputs, else a fresh export path; the counter and the five
    // endings give names such as export_3.mac or export_4 with no ending.
    QString chooseFile()
    {
        if (pick(2) == 0)
            return oneOf(inputs_);
        static const QStringList kinds = {QStringLiteral(".json"), QStringLiteral(".mac"), QStringLiteral(".shoot"),
                                          QString(), QStringLiteral(".txt")};
        return filesFolder_ + QStringLiteral("/export_%1").arg(++exports_) + oneOf(kinds);
    }

    // The window a user can act on: an open modal window, else the main window when it shows.
    QWidget* front() const
    {
        // Only the program's own ui::Window modals are acted on; any other modal gives nullptr,
        // and no control action is chosen.
        if (QWidget* modal = QApplication::activeModalWidget())
            return qobject_cast<ui::Window*>(modal) ? modal : nullptr;
        return wnd_.isVisible() && !wnd_.isMinimized() ? &wnd_ : nullptr;
    }

    std::vector<ui::Control*> reachableControls() const
    {
        std::vector<ui::Control*> out;
        QWidget* f = front();
        if (!f)
            return out;
        for (ui::Control* c : f->findChildren<ui::Control*>()) {
            // Unnamed, hidden, disabled and space-containing names are skipped.
            if (c->name().isEmpty() || !c->isVisible() || !c->isEnabled() || c->name().contains(QLatin1Char(' ')))
                continue;
            // A control whose name the runner resolves to some other control is left out.
            if (runner_.controlNamed(c->name()) == c) // the name reaches this control
                out.push_back(c);
        }
        return out;
    }

    // One step: a few lines (the last is the action) and how long to let the program run after it.
    Choice choose()
    {
        // Redraws until a step has a line or a wait. Odds: controls 55%, plugging 10%, messages
        // 7%, menus 6%, keys 6%, tray 4%, bare wait 12%.
        for (;;) {
            Choice c;
            // A recording takes keys: give it some, so that it fills up too.
            if (wnd_.recordingDevice() && pick(2) == 0) {
                c.lines << QStringLiteral("key ") + oneOf(kKeys);
                return c;
            }
            const int r = pick(100);
            if (r < 55)
                c = controlAction();
            else if (r < 65) {
                c = plugAction();
                // Mostly the program is given the moment it takes to see the device come or go (a
                // replay then meets the same page); sometimes the next action comes at once.
                if (pick(4) != 0)
                    c.waitMs = 300;
            }
            else if (r < 72)
                c = messageAction();
            else if (r < 78)
                c = menuAction();
            else if (r < 84)
                c.lines << QStringLiteral("key ") + oneOf(kKeys);
            else if (r < 88)
                c.lines << QStringLiteral("post 1025 0 %1").arg(ui::kTrayLeftUp); // the tray icon
            else
                c.waitMs = pick(4) == 0 ? 200 + pick(900) : 1 + pick(60);
            // Control, plug, message and menu actions may come back empty (nothing reachable, an
            // inapplicable link, a withheld firmware report), so the loop draws again.
            if (!c.lines.isEmpty() || c.waitMs > 0)
                return c;
        }
    }

    // Picks one reachable control and builds lines that fit its kind; any other control is
    // clicked.
    Choice controlAction()
    {
        Choice c;
        const auto controls = reachableControls();
        if (controls.empty())
            return c;
        ui::Control* target = controls[size_t(pick(int(controls.size())))];
        const QString n = target->name();
        if (auto* edit = qobject_cast<ui::Edit*>(target)) {
            if (pick(4) == 0) {
                c.lines << QStringLiteral("focus ") + n << QStringLiteral("key ") + oneOf(kKeys);
            } else {
                c.lines << QStringLiteral("text %1 %2").arg(n, oneOf(kTexts));
                if (pick(5) != 0)
                    c.lines << QStringLiteral("killfocus ") + n;
            }
            Q_UNUSED(edit);
        } else if (auto* slider = qobject_cast<ui::Slider*>(target)) {
            // The range reaches 3 past each end: a 0..100 slider gets values from -3 to 103;
            // "move" is used one time in three, otherwise "value".
            const int lo = slider->minValue() - 3, hi = slider->maxValue() + 3;
            c.lines << QStringLiteral("%1 %2 %3").arg(pick(3) == 0 ? QStringLiteral("move") : QStringLiteral("value"), n)
                           .arg(lo + pick(hi - lo + 1));
        } else if (auto* combo = qobject_cast<ui::Combo*>(target)) {
            QList<int> offered; // a user picks only what the list shows
            for (int i = 0; i < combo->count(); ++i)
                if (combo->itemVisible(i))
                    offered << i;
            if (!offered.isEmpty())
                c.lines << QStringLiteral("item %1 %2").arg(n).arg(offered[pick(int(offered.size()))]);
        } else if (auto* list = qobject_cast<ui::List*>(target)) {
            if (list->count() > 0)
                c.lines << QStringLiteral("item %1 %2").arg(n).arg(pick(list->count()));
        } else if (qobject_cast<ui::ColorPalette*>(target)) {
            // A random 24-bit colour written as six hex digits, e.g. 0x00ff7f.
            c.lines << QStringLiteral("colour %1 0x%2").arg(n).arg(uint(pick(1 << 24)), 6, 16, QLatin1Char('0'));
        } else if (auto* option = qobject_cast<ui::Option*>(target); option && pick(2) == 0) {
            c.lines << QStringLiteral("select %1 %2").arg(n).arg(pick(2));
        } else {
            c.lines << QStringLiteral("click ") + n;
        }
        return c;
    }

    template <class Emulator>
    Emulator* emulator() const
    {
        // Returns the first device in the simulation's list with the wanted type.
        if (!sim_)
            return nullptr;
        for (auto& d : sim_->devices)
            if (auto* e = dynamic_cast<Emulator*>(d.get()))
                return e;
        return nullptr;
    }

    // A cable, a receiver, or the radio link behind the receiver, of a device that has all three.
    template <class Emulator>
    QString twoLinkAction(const QString& name)
    {
        // Each link is toggled to its opposite state. The radio link is changed only while the
        // receiver is plugged; otherwise the empty string is removed by plugAction.
        auto* e = emulator<Emulator>();
        const bool cable = e && e->isPlugged("cable"), receiver = e && e->isPlugged("receiver");
        switch (pick(3)) {
        case 0:
            return (cable ? QStringLiteral("unplug ") : QStringLiteral("plug ")) + name;
        case 1:
            return (receiver ? QStringLiteral("unplug ") : QStringLiteral("plug ")) + name + QStringLiteral("-receiver");
        default:
            return receiver ? QStringLiteral("link %1-receiver %2").arg(name, e->radioLink() ? QStringLiteral("down") : QStringLiteral("up"))
                            : QString();
        }
    }

    // Weights: mouse 2/7, keyboard 2/7, mouse pad 2/7, headset 1/7.
    Choice plugAction()
    {
        Choice c;
        if (!sim_)
            return c;
        // A device and one of its links; a plug of what is plugged, an unplug of what is not,
        // change nothing and are left out.
        switch (pick(7)) {
        case 0:
        case 1:
            c.lines << twoLinkAction<sim::MouseEmulator>(QStringLiteral("mouse"));
            break;
        case 2:
        case 3:
            c.lines << twoLinkAction<sim::KeyboardEmulator>(QStringLiteral("keyboard"));
            break;
        case 4:
        case 5: {
            auto* p = emulator<sim::MousePadEmulator>();
            c.lines << (p && p->isPlugged("cable") ? QStringLiteral("unplug mousepad") : QStringLiteral("plug mousepad"));
            break;
        }
        default:
            c.lines << (sim_->theHeadset().isPlugged("cable") ? QStringLiteral("unplug headset") : QStringLiteral("plug headset"));
            break;
        }
        // Drops the empty line a radio-link choice gives with no receiver; an empty choice makes
        // choose() draw again.
        c.lines.removeAll(QString());
        return c;
    }

    // What other programs send: a second start, light control, game events, the work tool, the
    // updater's status and its firmware report.
    Choice messageAction()
    {
        Choice c;
        // Appends "send MSG W L" plus an optional suffix, such as the comment text in case 6.
        auto send = [&](uint32_t msg, qint64 w, qint64 l, const char* what = "") {
            c.lines << QStringLiteral("send %1 %2 %3%4").arg(msg).arg(w).arg(l).arg(QString::fromLatin1(what));
        };
        // Each case has odds of 1/7; default stands only for 5, since 6 has its own case.
        switch (pick(7)) {
        case 0:
            send(registerWindowMessage(kProductName), 0, 1);
            break;
        case 6: {
            // What no other program may send: the input hook's (whose lParam would be a pointer),
            // a device arrival, any number; the socket refuses them.
            static const char* const inside[] = {"WM_HOOK_KEY_SINGLEKEY_MSG", "WM_HOOK_KEY_KBMACRO_MSG", "WM_HOOK_MOU_KBMACRO_MSG"};
            // Half the time an internal message name, else any number below 65536; wParam is -1
            // one time in three, and lParam is 1 or a large value.
            const uint32_t msg = pick(2) ? registerWindowMessage(inside[pick(3)]) : uint32_t(pick(0x10000));
            send(msg, pick(3) == 0 ? -1 : pick(1 << 16), pick(2) ? 1 : qint64(0x7FFFFFFFFFFFLL), " # from outside");
            break;
        }
        case 1:
            send(registerWindowMessage("{4695579F-999A-41d4-9FAF-EFFCE93EBF17}"), 1, pick(2));
            break;
        case 2: {
            static const char* const games[] = {"Game_Start", "Game_End", "Game_Kill", "Game_Death"};
            send(registerWindowMessage(games[pick(4)]), pick(4), pick(3) == 0 ? pick(1 << 20) : pick(40));
            break;
        }
        case 3:
            send(registerWindowMessage("{4695579F-999A-41d4-9FAF-EFFCE93EBF18}"), 0, 0);
            break;
        case 4:
            send(registerWindowMessage("{4695579F-999A-41d4-9FAF-EFFCE93EBF15}"), pick(5), pick(200));
            break;
        default: {
            // "Cancel" at the firmware prompt ends the program at once: only with an "OK" waiting.
            const std::optional<int> next = DialogService::instance().nextAnswer();
            // Versions run from 0x100 to 0x10B. For example, product 0x226E with version 0x105
            // prompts, so it is sent only when the next queued answer is 1.
            const int product = pick(3) == 0 ? 0x1234 : (pick(2) ? 0x226E : 0x226F);
            const int version = 0x100 + pick(12);
            const bool prompts = (product == 0x226E && version < 0x106) || (product == 0x226F && version < 0x104);
            if (!prompts || (next && *next == 1))
                send(3332, product, version);
            break;
        }
        }
        return c;
    }

    // One time in ten "about", one in ten "setwnd"; otherwise a macro row item only when the main
    // window is in front and its event list is usable, else empty.
    Choice menuAction()
    {
        Choice c;
        const int r = pick(10);
        if (r == 0)
            c.lines << QStringLiteral("menu about_menu");
        else if (r == 1)
            c.lines << QStringLiteral("menu setwnd_menu");
        else if (front() == &wnd_) {
            // The row menu opens on the event list the user sees.
            editors::CMacroControlUI* ed = wnd_.currentMacroEditor();
            ui::Control* list = ed ? ed->find("macro_action_list") : nullptr;
            if (list && list->isVisible() && list->isEnabled())
                c.lines << QStringLiteral("menu ") + oneOf(kMacroRowItems);
        }
        return c;
    }

    CMainWnd& wnd_;
    sim::Simulation* sim_;
    ExploreOptions options_;
    // Seeded once from options_.seed; every random choice of the run comes from it through pick().
    std::mt19937_64 rng_;
    ScriptRunner runner_;
    QFile out_;
    QString filesFolder_;
    QStringList inputs_;
    // Path to SHA-256, taken in open() and compared by changedInput().
    QMap<QString, QByteArray> digests_;
    int step_ = 0;
    int exports_ = 0;
    // Set on completion or failure; step(), afterStep() and the settle timer all check it first.
    bool done_ = false;
};

} // namespace

// For example, "42" sets the seed and keeps the default steps, "42:1000" sets both, and "1:2:3",
// "42:0" and "abc" are refused. On refusal the options may already be partly changed.
bool parseExploreSpec(const QString& spec, ExploreOptions& options)
{
    const QStringList parts = spec.split(QLatin1Char(':'));
    bool ok = parts.size() <= 2;
    if (ok)
        options.seed = parts[0].toULongLong(&ok);
    if (ok && parts.size() == 2)
        options.steps = parts[1].toInt(&ok);
    return ok && options.steps > 0;
}

void startExploring(CMainWnd& wnd, sim::Simulation* simulation, const ExploreOptions& options)
{
    // Parented to the window so it lives as long as the window does; the first step runs from the
    // event loop.
    auto* explorer = new Explorer(wnd, simulation, options);
    explorer->setParent(&wnd);
    if (!explorer->open()) {
        failed = true;
        QApplication::exit(3);
        return;
    }
    QTimer::singleShot(0, explorer, [explorer] { explorer->step(); });
}

// True only after a failed open or a reported failure.
bool explorationFailed() { return failed; }

} // namespace q9::app
