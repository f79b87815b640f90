// The main window's side of the macro and shoot editors: the macro list and its files, the event
// list, live recording through the input hook, and the mouse's guns.
#include "app/DialogService.h"
#include "app/MainWnd.h"
#include "app/SmallWindows.h"
#include "device/mouse/MouseDevice.h"
#include "editors/KeySetEditor.h"
#include "editors/MacroEditor.h"
#include "editors/ShootEditor.h"
#include "hid/DeviceCatalogue.h"
#include "platform/DeviceHook.h"
#include "platform/Trace.h"
#include "profile/BasicProfiledata.h"
#include "profile/ProfileList.h"
#include "ui/Menu.h"

#include <QCursor>
#include <QElapsedTimer>

namespace q9::app {
namespace {

// File dialog filters for the macro and the gun files; each import and export passes its own
// filter to the dialog service.
const QString kMacroFilter = QStringLiteral("Macro Files(*.mac)");
const QString kShootFilter = QStringLiteral("Shoot Files(*.shoot)");
// Timer id passed to setTimer after every recorded event, with a 50 ms delay.
constexpr uint32_t kScrollTimer = 4101;

// A millisecond tick for the recorder's delays.
int64_t tickNow()
{
    // The clock starts on the first call and is never restarted, so every tick in the program
    // counts from that first call.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

// Only mice and keyboards have a macro editor here; any other current device, or none, gives null.
editors::CMacroControlUI* CMainWnd::currentMacroEditor() const
{
    CTarvenixUSBDevice* d = currentDevice();
    return d && (d->kind() == KindMouse || d->kind() == KindKeyboard) ? d->macroEditor() : nullptr;
}

editors::CShootControlUI* CMainWnd::currentShootEditor() const
{
    CTarvenixMouseDevice* m = currentMouse();
    // The gun editor is given only when the current mouse is also the current device.
    return m && currentDevice() == m ? m->shootEditor() : nullptr;
}

void CMainWnd::macroNamesChanged()
{
    // The key editor lists the same macros in the same order; the device names them too.
    CTarvenixUSBDevice* d = currentDevice();
    editors::CMacroControlUI* ed = currentMacroEditor();
    if (!d || !ed)
        return;
    // The device's data is reloaded first, then the key editor gets the names in the macro
    // editor's order, then the device's keys are refreshed, so the key labels name the macros that
    // exist now.
    d->loadAuxiliaryData();
    if (editors::CKeySetControlUI* keys = d->keyEditor())
        keys->ResetMacroNames(ed->MacroNames());
    d->refreshKeys();
}

void CMainWnd::macroAdd()
{
    editors::CMacroControlUI* ed = currentMacroEditor();
    // The confirmation box returns 1 to go on; any other answer stops before a macro is made.
    if (!ed || ShowMessageBox(this, QString(), QStringLiteral("message_text_29"), dpi(), true, 1) != 1)
        return;
    // An empty result means no macro was added. Only a list that has reached kMaxMacros gets the
    // full message.
    if (ed->AddMacro().empty()) {
        // A list that is not full could not be written: the box of files not saved says why.
        if (ed->MacroNames().size() >= size_t(editors::kMaxMacros))
            ShowMessageBox(this, QString(), QStringLiteral("message_text_33"), dpi(), true, 0);
        return;
    }
    macroNamesChanged();
}

void CMainWnd::macroDelete()
{
    CTarvenixUSBDevice* d = currentDevice();
    editors::CMacroControlUI* ed = currentMacroEditor();
    if (!ed || ShowMessageBox(this, QString(), QStringLiteral("message_text_4"), dpi(), true, 1) != 1)
        return;
    // d is not null here, because currentMacroEditor gives an editor only for a current device.
    const int gone = ed->SelectedMacro();
    if (gone < 0)
        return;
    // Keys playing the macro: the user decides; then every profile of the device follows.
    std::vector<KeyEntry> keys = d->keyList();
    if (keysPlayMacro(keys, gone)
        && ShowMessageBox(this, QString(), QStringLiteral("message_text_2"), dpi(), true, 1) != 1)
        return;
    // The other profiles drop the macro first; the current profile's keys follow below.
    if (ProfileList* profiles = d->profiles(); profiles && d->profileDocument()) {
        CBasicProfiledata& doc = *d->profileDocument();
        profiles->RemoveMacroFromOtherProfiles(doc, gone);
    }
    // Only when a key really lost the macro are the keys stored, the profile saved and the key map
    // written through keySave. The macro itself is deleted and the names refreshed in either case.
    const bool changed = dropMacroFromKeys(keys, gone);
    if (changed)
        d->setKeyList(keys);
    ed->DeleteSelectedMacro();
    macroNamesChanged();
    if (changed) {
        d->saveProfile();
        keySave();
    }
}

void CMainWnd::macroRename()
{
    editors::CMacroControlUI* ed = currentMacroEditor();
    if (!ed)
        return;
    // Only a duplicate name is told to the user, and only an actual rename refreshes the names.
    switch (ed->RenameSelectedMacro()) {
    case editors::RenameResult::Duplicate:
        ShowMessageBox(this, QString(), QStringLiteral("message_text_5"), dpi(), true, 0);
        break;
    case editors::RenameResult::Renamed:
        macroNamesChanged();
        break;
    default:
        break; // no macro, or a blank name: nothing happens
    }
}

void CMainWnd::macroImport()
{
    editors::CMacroControlUI* ed = currentMacroEditor();
    if (!ed)
        return;
    const QString path = DialogService::instance().openFile(this, kMacroFilter);
    // An empty path, as when the dialog is cancelled, ends the import without a message.
    if (path.isEmpty())
        return;
    std::wstring name;
    switch (ed->ImportMacro(path.toStdWString(), &name)) {
    case editors::ImportProblem::Ok:
        macroNamesChanged();
        break;
    case editors::ImportProblem::Full:
        ShowMessageBox(this, QString(), QStringLiteral("message_text_33"), dpi(), true, 0);
        break;
    case editors::ImportProblem::NotWritten:
        break; // the box of files not saved says why
    case editors::ImportProblem::TooManyEvents:
        ShowMessageBox(this, QString(), QStringLiteral("message_text_macro_import_long"), dpi(), true, 0);
        break;
    default:
        ShowMessageBox(this, QString(), QStringLiteral("message_text_macro_import_bad"), dpi(), true, 0);
        break;
    }
}

void CMainWnd::macroExport()
{
    editors::CMacroControlUI* ed = currentMacroEditor();
    // Export needs a selected macro; a cancelled dialog gives an empty path and no message.
    if (!ed || ed->SelectedMacro() < 0)
        return;
    const QString path = DialogService::instance().saveFile(this, kMacroFilter);
    if (!path.isEmpty() && !ed->ExportSelectedMacro(path.toStdWString()))
        ShowMessageBox(this, QString(), QStringLiteral("message_text_export_failed"), dpi(), true, 0);
}

void CMainWnd::macroSave() { macroSaveOf(currentMacroEditor()); }

// Takes the editor as a parameter so that endRecording can save the recording device's editor even
// when another device is current. The message shows only when the save succeeded and reported the
// macro as cut.
void CMainWnd::macroSaveOf(editors::CMacroControlUI* ed)
{
    bool cut = false;
    if (ed && ed->SaveSelectedMacro(&cut) && cut)
        ShowMessageBox(this, QString(), QStringLiteral("message_text_26_1"), dpi(), true, 0);
}

void CMainWnd::macroCancel()
{
    if (editors::CMacroControlUI* ed = currentMacroEditor())
        ed->ShowSelectedMacro();
}

void CMainWnd::macroSelected()
{
    if (editors::CMacroControlUI* ed = currentMacroEditor())
        ed->ShowSelectedMacro();
}

// Applies the editor member named by change, saves the macro, and writes the device only when
// asked: the routing table asks for it on deleting events, not on moving them.
void CMainWnd::macroEdit(void (editors::CMacroControlUI::*change)(), bool writeDevice)
{
    editors::CMacroControlUI* ed = currentMacroEditor();
    if (!ed)
        return;
    (ed->*change)();
    macroSave();
    if (writeDevice)
        keySave();
}

void CMainWnd::macroInsert(uint32_t message, int variant)
{
    editors::CMacroControlUI* ed = currentMacroEditor();
    if (!ed)
        return;
    // Inserted events are saved to the macro but not written to the device.
    ed->InsertMouseEvent(message, variant);
    macroSave();
}

void CMainWnd::macroMenu(const QString& item)
{
    using RecordMode = editors::MacroRecorder::Mode;
    using Place = editors::MacroRecorder::Place;
    editors::CMacroControlUI* ed = currentMacroEditor();
    if (!ed)
        return;
    // Buttons: press, release, or both.
    static const struct {
        const char* name;
        uint32_t down, up;
        int variant;
    } buttons[] = {{"left", 0x0201, 0x0202, 0}, {"middle", 0x0207, 0x0208, 0}, {"right", 0x0204, 0x0205, 0},
                   {"forward", 0x020B, 0x020C, 0}, {"back", 0x020B, 0x020C, 1}};
    // Menu items are a button name plus "_down", "_up" or "_click"; a click inserts the press and
    // then the release. Forward and back share their codes and differ only in variant. Any item
    // starting with a button name and an underscore saves and ends here, even with another suffix.
    for (const auto& b : buttons) {
        const QString base = QString::fromLatin1(b.name);
        if (item == base + QStringLiteral("_down") || item == base + QStringLiteral("_click"))
            ed->InsertMouseEvent(b.down, b.variant);
        if (item == base + QStringLiteral("_up") || item == base + QStringLiteral("_click"))
            ed->InsertMouseEvent(b.up, b.variant);
        if (item.startsWith(base + QLatin1Char('_'))) {
            macroSave();
            return;
        }
    }
    // Mode 0 in the table below stands for this choice; any other mode value is cast to the
    // recorder mode as it stands.
    const RecordMode chosen = ed->fixedDelayChosen() ? RecordMode::FixedDelay : RecordMode::RealTime;
    // "record": the start button, appending.
    static const struct {
        const char* name;
        int mode; // 0: as chosen by the fixed-delay option
        Place place;
        int hook;
    } recordings[] = {
        {"record", 0, Place::Append, CDeviceHook::KbMacro},
        {"redio_previous_record_time", 0, Place::Before, CDeviceHook::KbMacroPrevious},
        {"redio_previous_constant_time", 2, Place::Before, CDeviceHook::KbMacroPrevious},
        {"redio_previous_ignore_time", 3, Place::Before, CDeviceHook::KbMacroPrevious},
        {"redio_later_record_time", 0, Place::After, CDeviceHook::KbMacroLater},
        {"redio_later_constant_time", 2, Place::After, CDeviceHook::KbMacroLater},
        {"redio_later_ignore_time", 3, Place::After, CDeviceHook::KbMacroLater},
        {"macro_action_edit", 3, Place::Replace, CDeviceHook::KbMacroSingle},
    };
    // An item that matches no button and no recording does nothing.
    for (const auto& r : recordings)
        if (item == QLatin1String(r.name)) {
            macroRecordStart(r.mode == 0 ? chosen : RecordMode(r.mode), r.place, r.hook);
            return;
        }
}

// The delays between recorded events come from the events' own time stamps, so that a window busy
// for a moment does not shorten them; the first event is placed by the time it is handled.
int64_t CMainWnd::eventTick(uint32_t eventTime)
{
    constexpr uint32_t kTrusted = 3600 * 1000; // a gap larger than an hour is no gap of one recording
    const int64_t now = tickNow();
    // The first event of a recording, or one with no stamp, is placed at the present tick and
    // becomes the reference for the next ones.
    if (eventTime == 0 || !lastEventTick_) {
        lastEventTick_ = std::pair<uint32_t, int64_t>{eventTime, now};
        return now;
    }
    // The unsigned difference stays right across a wrap: a last stamp of 0xFFFFFFF0 and a new one
    // of 0x10 give a gap of 32 ms. A stamp earlier than the last one gives a huge gap and falls
    // back to the present tick.
    const uint32_t gap = eventTime - lastEventTick_->first; // wraps with the stamp
    // Example: last stamp 1000 at tick 5000 and a new stamp 1250 give tick 5250, however late the
    // event is handled.
    const int64_t tick = gap < kTrusted ? lastEventTick_->second + gap : now;
    lastEventTick_ = std::pair<uint32_t, int64_t>{eventTime, tick};
    return tick;
}

void CMainWnd::macroRecordStart(editors::MacroRecorder::Mode mode, editors::MacroRecorder::Place place, int hookMode)
{
    CTarvenixUSBDevice* d = currentDevice();
    editors::CMacroControlUI* ed = currentMacroEditor();
    // Refused while this editor records, with no macro selected, or while any device is recording;
    // only one recording runs at a time.
    if (!ed || ed->recording() || ed->SelectedMacro() < 0 || recordingDevice_)
        return;
    if (place != editors::MacroRecorder::Place::Replace && int(ed->rows().events.size()) >= editors::kMaxEventsPerMacro) {
        // Nothing could be added: the keys are not taken from the desktop for nothing.
        ShowMessageBox(this, QString(), QStringLiteral("message_text_macro_full"), dpi(), true, 0);
        return;
    }
    // Cleared so that the first event of the new recording sets the reference in eventTick.
    lastEventTick_.reset();
    ed->StartRecording(mode, place, tickNow());
    recordingDevice_ = d;
    // A hook that cannot be installed is only traced; the recording state stays on and can still
    // be stopped.
    if (!deviceHook().Install(0, hookMode, this, true, true))
        trace("宏录制收不到按键");
    SetEditState(true, false);
}

void CMainWnd::macroRecordStop() { endRecording(true, "stopped"); }

void CMainWnd::endRecording(bool writeDevice, const char* why)
{
    CTarvenixUSBDevice* d = recordingDevice_;
    // Cleared before anything else, so macroHookMessage drops any event that comes while the
    // recording ends. A hook in single-key mode belongs to key capture and is left installed.
    recordingDevice_ = nullptr;
    if (hook_ && hook_->mode() != CDeviceHook::SingleKey)
        hook_->Uninstall();
    editors::CMacroControlUI* ed = d ? d->macroEditor() : nullptr;
    if (!ed || !ed->recording())
        return;
    traceLazy([&] { return std::string("宏录制结束: ") + why; });
    ed->StopRecording();
    SetEditState(true, true);
    macroSaveOf(ed);
    // The keys are written only when asked, while the recording device is still current and
    // present.
    if (writeDevice && d == currentDevice() && devicePresent(d))
        keySave();
}

bool CMainWnd::recordingVisible() const
{
    CTarvenixUSBDevice* d = recordingDevice_;
    editors::CMacroControlUI* ed = d ? d->macroEditor() : nullptr;
    // Visible only while the recording device is the current one, the picture is shown and the
    // stop button exists and is visible.
    if (!ed || !ed->recording() || d != currentDevice() || !pictureShown())
        return false;
    ui::Control* stop = ed->find("macro_btn_stopredio");
    return stop && stop->isVisible();
}

bool CMainWnd::macroHookMessage(uint32_t msg, uint64_t wParam, int64_t lParam)
{
    // A message of any of the four macro hook modes is taken here. It is reported as handled even
    // when no recording takes it, so it goes no further.
    const int modes[] = {CDeviceHook::KbMacro, CDeviceHook::KbMacroPrevious, CDeviceHook::KbMacroLater, CDeviceHook::KbMacroSingle};
    for (int mode : modes) {
        const bool key = msg == CDeviceHook::keyboardMessage(mode);
        const bool mouse = msg == CDeviceHook::mouseMessage(mode);
        if (!key && !mouse)
            continue;
        // Events reach only the recording that asked for them, while the user can see it.
        endCapturesWithoutReason();
        CTarvenixUSBDevice* d = recordingDevice_;
        editors::CMacroControlUI* ed = d ? d->macroEditor() : nullptr;
        if (!ed || !ed->recording() || !lParam)
            return true;
        if (key) {
            // lParam carries the address of the hook's record; a zero lParam was refused above.
            const auto& r = *reinterpret_cast<const input::KeyRecord*>(lParam);
            // Both a plain and a system key-down count as a press; every other key message is a
            // release.
            const bool down = wParam == input::KeyDown || wParam == input::SysKeyDown;
            ed->RecordKey(down, r.scanCode, r.flags & input::KeyExtended, eventTick(r.time));
        } else {
            const auto& r = *reinterpret_cast<const input::MouseRecord*>(lParam);
            ed->RecordMouse(uint32_t(wParam), r.mouseData, r.x, r.y, eventTick(r.time));
        }
        setTimer(kScrollTimer, 50);
        // A full macro takes no more events: the keys go back to the desktop.
        if (ed->recordingPlace() != editors::MacroRecorder::Place::Replace
            && int(ed->rows().events.size()) >= editors::kMaxEventsPerMacro)
            endRecording(true, "full");
        return true;
    }
    // False lets the caller handle messages that belong to no macro hook mode.
    return false;
}

void CMainWnd::shootImport()
{
    editors::CShootControlUI* ed = currentShootEditor();
    if (!ed)
        return;
    const QString path = DialogService::instance().openFile(this, kShootFilter);
    if (path.isEmpty())
        return;
    const editors::ImportProblem p = ed->ImportGun(path.toStdWString());
    // Any problem other than NotWritten gets the bad-import message.
    if (p != editors::ImportProblem::Ok && p != editors::ImportProblem::NotWritten) // that one is told as a file not saved
        ShowMessageBox(this, QString(), QStringLiteral("message_text_shoot_import_bad"), dpi(), true, 0);
}

void CMainWnd::shootExport()
{
    editors::CShootControlUI* ed = currentShootEditor();
    if (!ed)
        return;
    const QString path = DialogService::instance().saveFile(this, kShootFilter);
    if (!path.isEmpty() && !ed->ExportGun(path.toStdWString()))
        ShowMessageBox(this, QString(), QStringLiteral("message_text_export_failed"), dpi(), true, 0);
}

void CMainWnd::shootWrite()
{
    CTarvenixMouseDevice* m = currentMouse();
    if (!m || currentDevice() != m)
        return;
    // The macro result is reported first. A non-empty misfit list rewrites the key map before the
    // gun sequences are written.
    const int macros = writeMacrosOf(*m);
    downloadReport(macros);
    if (!m->macroMisfit().empty())
        m->writeCurrentKeyMap(0); // keys went back to their factory action; the macros were renumbered
    if (m->writeShootSequences() == 0 && macros == 0)
        downloadReport(-1); // told once
}

void CMainWnd::showMacroMenu()
{
    if (DialogService::instance().scripted())
        return; // nobody to pick an item; scripts name the item with "menu"
    // An empty item, as when the menu is dismissed, does nothing.
    const QString item = ui::Menu::popup(QStringLiteral("XML\\Menus\\macro_action_menu.xml"), QCursor::pos(), this);
    if (!item.isEmpty())
        macroMenu(item);
}

} // namespace q9::app
