// Macros and guns as a user works them: a macro recorded from live input through the input hook,
// edited, assigned to two buttons and written to the mouse; a macro deleted while keys play it;
// a gun's bullet changed and downloaded.
#include "device/mouse/MouseRecords.h"
#include "editors/KeySetEditor.h"
#include "editors/MacroEditor.h"
#include "editors/ShootEditor.h"
#include "platform/DeviceHook.h"
#include "platform/InputHook.h"
#include "profile/JsonFile.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/List.h"

#include "ShellFixture.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <linux/input-event-codes.h>

namespace q9 {
namespace {

using Bytes = std::vector<uint8_t>;

class MacroEditor : public test::Shell {
public:
    using test::Shell::cmd;
    using test::Shell::waitFor;
    using test::Shell::wnd;

protected:
    // The gun editor as a user reaches it: key 3 given the gun function, then its edit button.
    editors::CShootControlUI* openGunEditor()
    {
        cmd("click key_Op_tab");
        cmd("click key_3");
        cmd("item keyset_function_combo 10");
        cmd("click keyset_gun_edit_btn");
        return wnd->currentShootEditor();
    }
    void startMouse()
    {
        start("mouse");
        ASSERT_TRUE(synced());
        useSyntheticInput();
        cmd("click macro_Op_tab");
    }
    editors::CMacroControlUI* editor() { return wnd->currentMacroEditor(); }
    void addMacro()
    {
        cmd("answer 1");
        cmd("click macro_btn_name_add");
    }
    std::string rows()
    {
        std::string s;
        for (const editors::MacroEvent& e : editor()->rows().events)
            s += (s.empty() ? "" : " | ") + std::to_string(e.type) + ":" + std::to_string(e.button) + ":" + e.action;
        return s;
    }
    Bytes imageOf(const std::vector<std::vector<editors::MacroEvent>>& macros)
    {
        std::vector<std::vector<std::array<uint8_t, 4>>> sequences;
        for (const auto& m : macros) {
            sequences.emplace_back();
            for (const auto& e : m)
                sequences.back().push_back(encodeMacroEvent(e.toJson()));
        }
        return buildSequenceImage(sequences);
    }
    // The program's hook object owns its source and goes with the program; the test keeps the
    // source, so that it can still be asked after the program has let go of it.
    void useSyntheticInput()
    {
        struct Forwarding final : input::InputHookBackend {
            explicit Forwarding(input::SyntheticInputHook& s) : source(s) {}
            const char* name() const override { return source.name(); }
            bool start(bool grab, Sink sink) override { return source.start(grab, std::move(sink)); }
            void stop() override { source.stop(); }
            bool active() const override { return source.active(); }
            input::SyntheticInputHook& source;
        };
        synthetic = std::make_unique<input::SyntheticInputHook>();
        hook = synthetic.get();
        wnd->setInputHookBackend(std::make_unique<Forwarding>(*hook));
    }
    std::unique_ptr<input::SyntheticInputHook> synthetic;
    input::SyntheticInputHook* hook = nullptr;
};

TEST_F(MacroEditor, ARecordedMacroUsedByTwoButtonsReachesTheMouseByteForByte)
{
    startMouse();
    addMacro(); // macro_1: used by no key
    addMacro(); // macro_2: recorded, used by two keys
    ASSERT_EQ(editor()->SelectedMacro(), 1);
    cmd("select macro_check_time 1");
    cmd("text macro_fixed_time_edit 40");
    cmd("click macro_btn_starredio");
    ASSERT_TRUE(editor()->recording());
    ASSERT_TRUE(hook->grabbed()) << "recording keeps the keys from other programs";
    EXPECT_FALSE(wnd->findControl(QStringLiteral("device_select_layout"))->isEnabled()) << "no device switch while recording";
    ui::Control* bar = ui::Window::findSubControlByName(wnd->mice()[0], QStringLiteral("DeviceProfileItem"));
    EXPECT_FALSE(bar->isEnabled()) << "no profile switch while recording";
    hook->key(KEY_LEFTSHIFT, true, 0);
    hook->key(KEY_A, true, 10);
    hook->key(KEY_A, true, 40); // held: repeats
    hook->key(KEY_A, false, 60);
    hook->key(KEY_LEFTSHIFT, false, 70);
    hook->button(input::RButtonDown, 5, 5, 0, 80);
    hook->button(input::RButtonUp, 5, 5, 0, 90);
    const QRect stop = editor()->stopButtonRect();
    ASSERT_FALSE(stop.isEmpty());
    hook->button(input::LButtonDown, stop.center().x(), stop.center().y(), 0, 100);
    cmd("click macro_btn_stopredio");
    hook->button(input::LButtonUp, stop.center().x(), stop.center().y(), 0, 110);
    EXPECT_FALSE(editor()->recording());
    EXPECT_FALSE(hook->active()) << "the hook is removed";
    EXPECT_TRUE(wnd->findControl(QStringLiteral("device_select_layout"))->isEnabled());
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(rows(), "9:2:down | 10:4:down | 10:4:up | 9:2:up | 1:2:down | 1:2:up") << "the stop click is not recorded";
    // Saved with the fixed delay: the first row's delay is the one after it.
    const std::wstring folder = wnd->mice()[0]->dataFolder();
    const std::string id = editor()->store().list()[1].id;
    const std::vector<editors::MacroEvent> saved = editor()->store().LoadEvents(id);
    ASSERT_EQ(saved.size(), 6u);
    for (const auto& e : saved)
        EXPECT_EQ(e.delay, 40);

    // Buttons 3 and 5 play macro_2; the mouse gets it as its only sequence.
    for (int key : {3, 5}) {
        cmd("click key_Op_tab");
        cmd(QStringLiteral("click key_%1").arg(key));
        cmd("item keyset_function_combo 9");
        cmd("item keyset_macro_combo 1");
        cmd("item keyset_macro_over_combo 0");
    }
    cmd("click key_butt_prosave");
    const Bytes image = imageOf({saved});
    const Bytes memory = mouse->macroMemory();
    ASSERT_GE(memory.size(), image.size());
    EXPECT_EQ(Bytes(memory.begin(), memory.begin() + long(image.size())), image);
    const Bytes block = mouse->keyBlock(0);
    EXPECT_EQ(Bytes(block.begin() + 9, block.begin() + 12), (Bytes{0x70, 0x00, 0x00})) << "key 3 plays the device's macro 0";
    EXPECT_EQ(Bytes(block.begin() + 15, block.begin() + 18), (Bytes{0x70, 0x00, 0x00})) << "key 5 too";
}

TEST_F(MacroEditor, EventsAreEditedInTheListAndSaved)
{
    startMouse();
    addMacro();
    cmd("menu left_click");        // empty list: at 0 and 1
    cmd("menu right_down");        // after the selected row 1
    cmd("text mouse_y_up_edit 300"); // a distance is held to its byte (not cut to 44) and shown so
    cmd("click macro_inset_moveupkey_btn");
    EXPECT_EQ(rows(), "1:1:down | 1:1:up | 1:2:down | 5:255:down");
    EXPECT_EQ(editor()->find("mouse_y_up_edit")->text(), QStringLiteral("255"));
    cmd("click macro_btn_uptop");
    EXPECT_EQ(rows(), "5:255:down | 1:1:down | 1:1:up | 1:2:down");
    EXPECT_EQ(editor()->rows().selected, 0);
    cmd("click macro_btn_up"); // row 0 cannot move up
    cmd("click macro_btn_downbottom");
    EXPECT_EQ(rows(), "1:1:down | 1:1:up | 1:2:down | 5:255:down");
    // A delay typed into a row is saved; an empty one is saved as 0.
    auto* list = qobject_cast<ui::List*>(editor()->find("macro_action_list"));
    ASSERT_EQ(list->count(), 4);
    ui::Control* delay = ui::Window::findSubControlByName(list->getItemAt(1), QStringLiteral("macro_delay"));
    ui::Control* empty = ui::Window::findSubControlByName(list->getItemAt(2), QStringLiteral("macro_delay"));
    delay->setText(QStringLiteral("1234"));
    empty->setText(QString());
    cmd("click macro_btn_save");
    const auto saved = editor()->store().LoadEvents(editor()->store().list()[0].id);
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[1].delay, 1234);
    EXPECT_EQ(saved[2].delay, 0);
    cmd("click macro_btn_delete"); // the selected (last) row
    cmd("click macro_btn_cancel");
    EXPECT_EQ(rows(), "1:1:down | 1:1:up | 1:2:down") << "deleting saves at once";
}

TEST_F(MacroEditor, ADelayEditLosingFocusSavesTheMacroThatRebuildsItsOwnRow)
{
    // The row's delay edit saves when it loses focus, and the save rebuilds the rows: the edit is
    // taken away while its own focus-out still runs.
    startMouse();
    addMacro();
    cmd("menu left_click");
    auto* list = qobject_cast<ui::List*>(editor()->find("macro_action_list"));
    ASSERT_EQ(list->count(), 2);
    auto* delay = qobject_cast<ui::Edit*>(ui::Window::findSubControlByName(list->getItemAt(0), QStringLiteral("macro_delay")));
    ASSERT_NE(delay, nullptr);
    // As a user does it: into the row's edit, type, then into the fixed-delay edit.
    delay->lineEdit()->setFocus();
    QTest::keyClicks(delay->lineEdit(), "999");
    qobject_cast<ui::Edit*>(editor()->find("macro_fixed_time_edit"))->lineEdit()->setFocus();
    QApplication::processEvents();
    const auto saved = editor()->store().LoadEvents(editor()->store().list()[0].id);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].delay, 50999) << "the typed digits follow the fixed delay's 50";
    // The same through the script's words, with a value past the edit's range.
    cmd("text macro_delay 999999");
    cmd("killfocus macro_delay");
    EXPECT_EQ(editor()->store().LoadEvents(editor()->store().list()[0].id).at(0).delay, 65535);
    EXPECT_EQ(list->count(), 2);
}


// A recording holds the desktop's keys: it ends, and lets them go, as soon as the user can no
// longer see it or it can take nothing more. What was recorded until then is kept.
struct EndOfRecording {
    const char* name;
    std::function<void(MacroEditor&)> act;
    bool written; // the mouse got the keys and macros afterwards (it is there and current)
};

class RecordingEnds : public MacroEditor, public testing::WithParamInterface<EndOfRecording> {};

void PrintTo(const EndOfRecording& e, std::ostream* os) { *os << e.name; }

TEST_P(RecordingEnds, TheGrabEndsWithItsReasonAndTheRowsAreKept)
{
    startMouse();
    addMacro();
    CTarvenixUSBDevice* m = wnd->mice()[0];
    editors::CMacroControlUI* ed = editor();
    cmd("click macro_btn_starredio");
    ASSERT_TRUE(ed->recording());
    ASSERT_TRUE(hook->grabbed());
    hook->key(KEY_A, true, 10);
    hook->key(KEY_A, false, 20);
    ASSERT_EQ(ed->rows().events.size(), 2u);
    mouse->clearReceived();

    GetParam().act(*this);

    EXPECT_FALSE(ed->recording());
    EXPECT_FALSE(hook->active()) << "the desktop's keys are let go";
    EXPECT_FALSE(wnd->inputHeld());
    EXPECT_EQ(wnd->recordingDevice(), nullptr);
    EXPECT_TRUE(ed->find("macro_btn_starredio")->isVisibleTo(m)) << "the page shows the start button again";
    EXPECT_FALSE(ed->find("macro_btn_stopredio")->isVisibleTo(m));
    EXPECT_TRUE(wnd->findControl(QStringLiteral("device_select_layout"))->isEnabled()) << "the device strip is free again";
    const auto saved = ed->store().LoadEvents(ed->store().list()[0].id);
    EXPECT_EQ(saved.size(), 2u) << "what was recorded is kept";
    EXPECT_EQ(!mouse->receivedCommands(0x09).empty(), GetParam().written);
    // Keys pressed afterwards go to the desktop, not into the macro.
    hook->key(KEY_B, true, 30);
    EXPECT_EQ(ed->rows().events.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, RecordingEnds,
    testing::Values(
        EndOfRecording{"StopButton", [](MacroEditor& test) { test.cmd("click macro_btn_stopredio"); }, true},
        EndOfRecording{"HiddenToTheTray", [](MacroEditor& test) { test.cmd("click closebtn"); }, true},
        EndOfRecording{"Minimised", [](MacroEditor& test) { test.wnd->showMinimized(); QApplication::processEvents(); }, true},
        EndOfRecording{"WindowInactive",
                       [](MacroEditor& test) {
                           QEvent away(QEvent::WindowDeactivate);
                           QApplication::sendEvent(test.wnd.get(), &away);
                       },
                       true},
        EndOfRecording{"TheMouseLeaves",
                       [](MacroEditor& test) {
                           CTarvenixUSBDevice* m = test.wnd->mice()[0];
                           test.cmd("unplug mouse");
                           ASSERT_TRUE(test.waitFor([&] { return !m->commandChannel().isOpen(); }, 3000));
                       },
                       false},
        EndOfRecording{"TheProgramEnds", [](MacroEditor& test) { test.wnd->shutDown(); }, true}),
    [](const testing::TestParamInfo<EndOfRecording>& i) { return std::string(i.param.name); });

// A row's delay edit keeps the keyboard focus while a button of the event list rebuilds the rows:
// the focus must not wander from row to row (each losing it would save and rebuild again).
class RebuildWithFocus : public MacroEditor, public testing::WithParamInterface<const char*> {};

TEST_P(RebuildWithFocus, TheFocusedDelayIsKeptAndTheRowsAreRebuiltOnce)
{
    startMouse();
    addMacro();
    cmd("menu left_click");
    cmd("menu right_click"); // four rows
    auto* list = qobject_cast<ui::List*>(editor()->find("macro_action_list"));
    ASSERT_EQ(list->count(), 4);
    cmd("item macro_action_list 1");
    auto* delay = qobject_cast<ui::Edit*>(ui::Window::findSubControlByName(list->getItemAt(1), QStringLiteral("macro_delay")));
    delay->lineEdit()->setFocus();
    ASSERT_TRUE(delay->lineEdit()->hasFocus());
    delay->lineEdit()->selectAll();
    QTest::keyClicks(delay->lineEdit(), "3");
    const QString button = QString::fromLatin1(GetParam());
    cmd(QStringLiteral("click ") + button);
    QApplication::processEvents();
    const auto saved = editor()->store().LoadEvents(editor()->store().list()[0].id);
    const int rows = button == QLatin1String("macro_btn_delete") ? 3 : 4;
    EXPECT_EQ(int(saved.size()), rows);
    EXPECT_EQ(list->count(), rows);
    int threes = 0;
    for (const auto& e : saved)
        threes += e.delay == 3;
    EXPECT_EQ(threes, button == QLatin1String("macro_btn_delete") ? 0 : 1) << "the typed delay is kept with its row";
}

INSTANTIATE_TEST_SUITE_P(Buttons, RebuildWithFocus,
                         testing::Values("macro_btn_save", "macro_btn_up", "macro_btn_down", "macro_btn_uptop",
                                         "macro_btn_downbottom", "macro_btn_delete"));

TEST_F(MacroEditor, AFullMacroEndsItsRecordingAndARecordingIntoAFullMacroDoesNotStart)
{
    startMouse();
    addMacro();
    for (int i = 0; i < 29; ++i)
        cmd("menu left_click"); // 58 rows
    ASSERT_EQ(editor()->rows().events.size(), 58u);
    cmd("click macro_btn_starredio");
    ASSERT_TRUE(hook->grabbed());
    hook->key(KEY_A, true, 10);
    EXPECT_TRUE(hook->grabbed());
    hook->key(KEY_A, false, 20);
    EXPECT_EQ(editor()->rows().events.size(), 60u);
    EXPECT_FALSE(editor()->recording()) << "the 60th event ends the recording";
    EXPECT_FALSE(hook->active());
    EXPECT_EQ(editor()->store().LoadEvents(editor()->store().list()[0].id).size(), 60u);
    // Nothing more fits: the start is refused with a message, and the keys stay the desktop's.
    cmd("answer 1");
    cmd("click macro_btn_starredio");
    EXPECT_EQ(app::DialogService::instance().lastMessage(), QStringLiteral("message_text_macro_full"));
    EXPECT_FALSE(editor()->recording());
    EXPECT_FALSE(hook->active());
}

TEST_F(MacroEditor, WithTwoDevicesTheRecordingIsTheCurrentPagesAndEndsWhenItsDeviceLeaves)
{
    start("mouse,keyboard");
    ASSERT_TRUE(synced());
    useSyntheticInput();
    CTarvenixUSBDevice* m = wnd->mice()[0];
    ASSERT_EQ(wnd->currentDevice(), m);
    cmd("click macro_Op_tab");
    addMacro();
    cmd("click macro_btn_starredio");
    ASSERT_EQ(wnd->recordingDevice(), m);
    hook->key(KEY_A, true, 10);
    // The keyboard page's own stop button (behind the mouse's page) is no stop of the mouse's
    // recording, and a start there starts nothing.
    CTarvenixUSBDevice* kb = wnd->keyboards()[0];
    ui::Control::ensureContentBelow(kb); // its editors as if its tabs had been shown once
    ui::Control* kbStop = ui::Window::findSubControlByName(kb, QStringLiteral("macro_btn_stopredio"));
    ui::Control* kbStart = ui::Window::findSubControlByName(kb, QStringLiteral("macro_btn_starredio"));
    ASSERT_NE(kbStop, nullptr);
    kbStart->sendNotify(ui::notify::Click);
    kbStop->sendNotify(ui::notify::Click);
    EXPECT_TRUE(editor()->recording());
    EXPECT_FALSE(kb->macroEditor()->recording());
    // The mouse goes: the keyboard's page comes to the front, the recording ends with its device.
    cmd("unplug mouse");
    ASSERT_TRUE(waitFor([&] { return wnd->currentDevice() == kb; }, 3000));
    EXPECT_FALSE(m->macroEditor()->recording());
    EXPECT_FALSE(hook->active()) << "no grab outlives the device";
    EXPECT_TRUE(wnd->findControl(QStringLiteral("device_select_layout"))->isEnabled());
    EXPECT_EQ(m->macroEditor()->store().LoadEvents(m->macroEditor()->store().list()[0].id).size(), 1u);
}

TEST_F(MacroEditor, AKeyCaptureEndsWhenItsPageOrWindowGoes)
{
    startMouse();
    cmd("click key_Op_tab");
    cmd("click key_4");
    cmd("item keyset_function_combo 6");
    cmd("focus keyset_keyboard_text_edit");
    ASSERT_TRUE(hook->grabbed());
    cmd("click macro_Op_tab");
    EXPECT_FALSE(hook->active()) << "the capture's page is gone";
    cmd("click key_Op_tab");
    cmd("click key_4");
    cmd("item keyset_function_combo 6");
    cmd("focus keyset_keyboard_text_edit");
    ASSERT_TRUE(hook->grabbed());
    cmd("click closebtn");
    EXPECT_FALSE(hook->active()) << "hidden to the tray";
    EXPECT_TRUE(wnd->inputHeldVisibly());
}

TEST_F(MacroEditor, KeysPressedInTheWindowAreRecordedThroughTheProgramsOwnInput)
{
    // No synthetic source: the input the window gets, as on a desktop without XInput2.
    start("mouse");
    ASSERT_TRUE(synced());
    cmd("click macro_Op_tab");
    addMacro();
    cmd("click macro_btn_starredio");
    ASSERT_TRUE(editor()->recording());
    EXPECT_STREQ(wnd->deviceHook().backendName(), "window");
    cmd("key A");
    cmd("key F5");
    cmd("click macro_btn_stopredio");
    EXPECT_FALSE(editor()->recording());
    EXPECT_EQ(rows(), "10:4:down | 10:4:up | 10:62:down | 10:62:up");
}

TEST_F(MacroEditor, DeletingAMacroThatKeysPlayAsksAndMovesTheKeys)
{
    startMouse();
    addMacro();
    addMacro();
    // Key 3 plays macro_1, key 4 macro_2.
    for (auto [key, macro] : {std::pair{3, 0}, std::pair{4, 1}}) {
        cmd("click key_Op_tab");
        cmd(QStringLiteral("click key_%1").arg(key));
        cmd("item keyset_function_combo 9");
        cmd(QStringLiteral("item keyset_macro_combo %1").arg(macro));
        cmd("item keyset_macro_over_combo 0");
    }
    cmd("click key_butt_prosave");
    cmd("click macro_Op_tab");
    editor()->SelectMacro(0);
    cmd("answer 1"); // delete?
    cmd("answer 0"); // keys play it: declined
    cmd("click macro_btn_name_sub");
    EXPECT_EQ(editor()->store().list().size(), 2u) << "declined: nothing changes";
    EXPECT_EQ(wnd->mice()[0]->keyList()[3].current.type, 0x70);

    cmd("answer 1");
    cmd("answer 1");
    cmd("click macro_btn_name_sub");
    ASSERT_EQ(editor()->store().list().size(), 1u);
    const auto& keys = wnd->mice()[0]->keyList();
    EXPECT_EQ(keys[3].current, keys[3].defaults) << "the key of the deleted macro is back to its factory action";
    EXPECT_EQ(keys[4].current.type, 0x70);
    EXPECT_EQ(keys[4].current.param1, 0) << "macro_2 is macro 0 now";
    EXPECT_EQ(wnd->mice()[0]->keyEditor()->model().view().macroCount, 1) << "the key editor lists the one left";
    const Bytes block = mouse->keyBlock(0);
    EXPECT_EQ(Bytes(block.begin() + 9, block.begin() + 12), (Bytes{0x10, 0x10, 0x00})) << "the mouse has key 3 back";
}

// A macro list that cannot be written (a folder in its place stands in for a full disk, whoever
// runs the test): adding says which file could not be saved and why, not that the list is full;
// an import says the same, not that the file is no macro.
TEST_F(MacroEditor, AListThatCannotBeWrittenIsToldAsSuchNotAsFull)
{
    startMouse();
    const std::filesystem::path list = std::filesystem::path(wnd->mice()[0]->dataFolder()) / "macro.config";
    std::filesystem::remove(list);
    ASSERT_TRUE(std::filesystem::create_directory(list));
    app::DialogService& dialogs = app::DialogService::instance();
    cmd("answer 1"); // the question whether to add
    cmd("answer 1"); // the box that says what was not saved
    cmd("click macro_btn_name_add");
    ASSERT_TRUE(waitFor([&] { return dialogs.lastMessage().contains(QStringLiteral("could not be saved")); }, 3000))
        << dialogs.lastMessage().toStdString();
    EXPECT_TRUE(dialogs.lastMessage().contains(QStringLiteral("macro.config")));
    EXPECT_TRUE(editor()->store().list().empty());

    QTemporaryDir outside;
    const QString good = outside.filePath(QStringLiteral("Burst.mac"));
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"Events":[{"Action":"down","Button":4,"Delay":"10","Type":1}]})");
    }
    cmd(QStringLiteral("file %1").arg(good));
    cmd("answer 1");
    dialogs.setLastMessage(QString());
    cmd("click macro_btn_import");
    ASSERT_TRUE(waitFor([&] { return dialogs.lastMessage().contains(QStringLiteral("could not be saved")); }, 3000))
        << dialogs.lastMessage().toStdString();
    EXPECT_TRUE(editor()->store().list().empty());
    EXPECT_EQ(std::count_if(std::filesystem::directory_iterator(list.parent_path()), {},
                            [](const auto& e) { return e.path().extension() == ".mac"; }), 0)
        << "no macro file left without a list entry";
}

TEST_F(MacroEditor, AFileThatIsNoMacroIsRefusedAndAMacroFileIsImportedAndExported)
{
    startMouse();
    QTemporaryDir outside;
    const QString bad = outside.filePath(QStringLiteral("profile.mac"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"profilename": "not a macro"})");
    }
    cmd(QStringLiteral("file %1").arg(bad));
    cmd("answer 1");
    cmd("click macro_btn_import");
    EXPECT_EQ(app::DialogService::instance().lastMessage(), QStringLiteral("message_text_macro_import_bad"));
    EXPECT_TRUE(editor()->store().list().empty());
    // Longer than the device can play: said so, not taken.
    const QString longer = outside.filePath(QStringLiteral("long.mac"));
    {
        QFile f(longer);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray text = "{\"Events\":[";
        for (int i = 0; i <= editors::kMaxEventsPerMacro; ++i)
            text += QByteArray(i ? "," : "") + R"({"Action":"down","Button":4,"Delay":"10","Type":1})";
        f.write(text + "]}");
    }
    cmd(QStringLiteral("file %1").arg(longer));
    cmd("answer 1");
    cmd("click macro_btn_import");
    EXPECT_EQ(app::DialogService::instance().lastMessage(), QStringLiteral("message_text_macro_import_long"));
    EXPECT_TRUE(editor()->store().list().empty());

    addMacro();
    cmd("menu middle_click");
    cmd(QStringLiteral("file %1").arg(outside.filePath(QStringLiteral("Burst.mac"))));
    cmd("click macro_btn_export");
    cmd(QStringLiteral("file %1").arg(outside.filePath(QStringLiteral("Burst.mac"))));
    cmd("click macro_btn_import");
    ASSERT_EQ(editor()->store().list().size(), 2u);
    EXPECT_EQ(editor()->store().list()[1].name, L"Burst") << "named after the file";
    EXPECT_EQ(editor()->SelectedMacro(), 1);
    EXPECT_EQ(rows(), "1:4:down | 1:4:up");
    EXPECT_EQ(wnd->mice()[0]->keyEditor()->model().view().macroCount, 2) << "the key editor offers it";
}

// A direction turned and nothing else: the bullet keeps it (no edit has to lose its focus), in
// the gun file and on the mouse.
TEST_F(MacroEditor, ABulletsDirectionAloneIsKept)
{
    startMouse();
    editors::CShootControlUI* guns = openGunEditor();
    ASSERT_NE(guns, nullptr);
    cmd("click bullet_op_1");
    const editors::Bullet before = guns->guns().ReadBullet(0, 1);
    const struct {
        const char* line;
        bool left, up;
    } rows[] = {
        {"select bullet_y_check 1", before.left, true},
        {"select bullet_x_check 1", true, true},
        {"select bullet_y_check 0", true, false},
    };
    for (const auto& row : rows) {
        cmd(row.line);
        const editors::Bullet b = guns->guns().ReadBullet(0, 1);
        EXPECT_EQ(b.left, row.left) << row.line;
        EXPECT_EQ(b.up, row.up) << row.line;
        EXPECT_EQ(b.x, before.x) << row.line;
        EXPECT_EQ(b.delay, before.delay) << row.line;
    }
    cmd("click bullet_op_2");
    cmd("click bullet_op_1");
    EXPECT_TRUE(qobject_cast<ui::Option*>(guns->find("bullet_x_check"))->isSelected()) << "shown again as kept";
    EXPECT_FALSE(qobject_cast<ui::Option*>(guns->find("bullet_y_check"))->isSelected());
}

TEST_F(MacroEditor, ABulletChangedIsDownloadedWithTheGuns)
{
    startMouse();
    editors::CShootControlUI* guns = openGunEditor();
    ASSERT_NE(guns, nullptr);
    cmd("click shoot_gun_op_2");
    cmd("click bullet_op_3");
    cmd("select bullet_x_check 1");
    cmd("select bullet_y_check 0");
    cmd("text bullet_x_eidt 12");
    cmd("text bullet_y_eidt 40");
    cmd("text bullet_delay_eidt 95");
    cmd("killfocus bullet_delay_eidt");
    const editors::Bullet b = guns->guns().ReadBullet(2, 3);
    EXPECT_TRUE(b.left);
    EXPECT_FALSE(b.up);
    EXPECT_EQ(b.x, 12);
    EXPECT_EQ(b.y, 40);
    EXPECT_EQ(b.delay, 95);
    cmd("click bullet_selected_next");
    EXPECT_EQ(guns->bullet(), 4);
    cmd("click shootdate_save_btn");
    // The shoot memory holds the four guns; gun 2's bullet 3 as the six events of a bullet.
    std::vector<std::vector<std::array<uint8_t, 4>>> sequences;
    for (int g = 0; g < editors::kGuns; ++g) {
        const Json::Value file = ReadJsonFile(guns->guns().gunPath(g));
        sequences.emplace_back();
        for (const Json::Value& e : file["Events"])
            sequences.back().push_back(encodeMacroEvent(e));
    }
    const Bytes image = buildSequenceImage(sequences);
    const Bytes memory = mouse->shootMemory();
    ASSERT_GE(memory.size(), image.size());
    EXPECT_EQ(Bytes(memory.begin(), memory.begin() + long(image.size())), image);
    const auto& bullet = sequences[2];
    ASSERT_GE(bullet.size(), 24u);
    EXPECT_EQ(bullet[18], (std::array<uint8_t, 4>{10, 0, 0x81, 1})) << "left press";
    EXPECT_EQ(bullet[20], (std::array<uint8_t, 4>{5, 0, 0x84, 12})) << "12 to the left";
    EXPECT_EQ(bullet[21], (std::array<uint8_t, 4>{95, 0, 0x05, 40})) << "40 down, then the pause";
    cmd("click shoot_back_btn");
    EXPECT_EQ(wnd->currentMouse()->functionTab(), 2);
}

} // namespace
} // namespace q9
