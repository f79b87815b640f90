// The key editor as a user works it: pick a button on the picture, choose what it does, save it to
// the device; capture a key by pressing it; and keys reassigned on the device stay reachable after
// a re-plug and a restart.
#include "device/keyboard/KeyboardDevice.h"
#include "device/keyboard/KeyboardLayout.h"
#include "editors/KeySetEditor.h"
#include "platform/DeviceHook.h"
#include "platform/InputHook.h"
#include "profile/JsonFile.h"
#include "sim/KeyboardEmulator.h"
#include "ui/Edit.h"
#include "ui/Label.h"

#include "ShellFixture.h"

#include <QLineEdit>

#include <linux/input-event-codes.h>

namespace q9 {
namespace {

using Bytes = std::vector<uint8_t>;

// Fixture that drives the running program through `cmd` text commands against a simulated mouse.
// `factory` keeps the mouse's key block as it stood before any edit, so each test compares the
// device against it.
class KeyEditor : public test::Shell {
protected:
    // Starts the mouse simulation and waits for `synced()` before reading block 0, so `factory`
    // holds what the device had before the tests changed anything. Tests call this first.
    void startMouse()
    {
        start("mouse");
        ASSERT_TRUE(synced());
        factory = mouse->keyBlock(0);
    }
    // Asks the current device on every call instead of keeping a pointer, so the editor found
    // after a restart or re-plug is the live one.
    editors::CKeySetControlUI* editor() { return wnd->currentDevice()->keyEditor(); }
    // Clicks the key tab before the key's button, so a key can be picked from whichever tab is
    // showing. The mouse tests pass the same number to `factoryWith`, treating the picture's key
    // and the device key as one index.
    void pick(int key)
    {
        cmd("click key_Op_tab");
        cmd(QStringLiteral("click key_%1").arg(key));
    }
    // The factory block with the three bytes of device key k replaced.
    Bytes factoryWith(int k, Bytes action) const
    {
        // Each key takes three bytes, so key k starts at byte 3k. For k = 3, bytes 9, 10 and 11
        // are replaced. `action` is expected to hold exactly three bytes.
        Bytes b = factory;
        std::copy(action.begin(), action.end(), b.begin() + 3 * k);
        return b;
    }
    // Writes m0.mac and m1.mac, each holding one "down" event for button 4 or 5, and a
    // macro.config that lists both by Guid and name. File names are appended straight to `folder`,
    // so it must already end with a separator.
    void writeMacros(const std::wstring& folder)
    {
        Json::Value list(Json::objectValue);
        for (int i = 0; i < 2; ++i) {
            Json::Value info;
            info["Guid"] = "m" + std::to_string(i);
            info["MacroName"] = "Macro " + std::to_string(i);
            list["MacroInfo"].append(info);
            Json::Value ev;
            ev["Delay"] = "10";
            ev["Type"] = 10;
            ev["Action"] = "down";
            ev["Button"] = 4 + i;
            Json::Value file(Json::objectValue);
            file["Events"].append(ev);
            ASSERT_EQ(WriteJsonFile(folder + L"m" + std::to_wstring(i) + L".mac", file), 0);
        }
        ASSERT_EQ(WriteJsonFile(folder + L"macro.config", list), 0);
    }
    // The key block read by `startMouse`. It stays the reference after edits, because every test
    // returns the device to it or compares against `factoryWith`.
    Bytes factory;
};

// The round runs once for each refusal status, and each round ends with key 3 back at the factory
// action, so the second round starts from the same block as the first.
TEST_F(KeyEditor, AKeyBlockTheMouseRefusesIsToldAndWrittenWhenItIsBack)
{
    startMouse();
    for (uint8_t status : {uint8_t(0xFF), uint8_t(0xFE)}) {
        SCOPED_TRACE(int(status));
        // Makes the emulated mouse refuse command 0x09 with this status. Command 0x09 is the one
        // the later checks count as a key write.
        mouse->failCommand(0x09, status);
        app::DialogService& dialogs = app::DialogService::instance();
        // Scripted dialogs take their answers from a queue. One answer is queued for the one
        // message expected, and `takeUnanswered` must then find no dialog left without an answer.
        dialogs.setScripted(true);
        dialogs.queueAnswer(1);
        pick(3);
        cmd("item keyset_function_combo 1");
        // Function row 1 with button row 2 is the action the device later receives as {0x10, 0x02,
        // 0x00}.
        cmd("item keyset_mousekey_combo 2");
        cmd("click key_butt_prosave");
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("message_text_7")) << "the user is told";
        EXPECT_FALSE(dialogs.takeUnanswered().has_value());
        // Scripting is turned off before the re-plug, so no later dialog is answered from a
        // leftover queue entry.
        dialogs.setScripted(false);
        // The change is the profile's, and owed to the mouse: the next connection writes it.
        mouse->clearFailures();
        // Failures are cleared before the re-plug so that the owed write can succeed on the new
        // connection. The wait allows up to 5000 ms for it to arrive.
        ASSERT_TRUE(replugCable());
        EXPECT_TRUE(waitFor([&] { return !mouse->receivedCommands(0x09).empty(); }, 5000)) << "the owed keys are written";
        EXPECT_EQ(mouse->keyBlock(0), factoryWith(3, {0x10, 0x02, 0x00}));
        // Nothing is owed any more: a connection reads the keys and writes none.
        ASSERT_TRUE(replugCable());
        EXPECT_TRUE(mouse->receivedCommands(0x09).empty());
        // Back to the factory action for the next round.
        pick(3);
        cmd("item keyset_function_combo 0");
        cmd("click key_butt_prosave");
        ASSERT_EQ(mouse->keyBlock(0), factory);
    }
}

TEST_F(KeyEditor, EveryFamilyOfActionsReachesTheMouseByteForByte)
{
    startMouse();
    // The macros go into the first mouse's data folder before the restart, so the macro list
    // offered by the editor holds "Macro 0" and "Macro 1".
    writeMacros(wnd->mice()[0]->dataFolder());
    restartProgram(); // the editor lists the macros of the data folder
    ASSERT_TRUE(synced());
    struct Case {
        const char* what;
        QStringList lines;
        Bytes bytes;
        // -1 means the profile stores the same three bytes that the device holds.
        int stored = -1; // what the profile keeps, when not the bytes on the device
    };
    // Every case edits key 3 in turn, so each one starts from the action the previous case left.
    // The last case restores the factory action. "text" lines set a value directly rather than by
    // typing, which is how 256 and 300 reach the clamping. An interval typed below the limit is
    // raised to 10. In the first macro case, the device gets 0x00 while the profile keeps
    // 0x700102.
    const Case cases[] = {
        {"right button", {"item keyset_function_combo 1", "item keyset_mousekey_combo 2"}, {0x10, 0x02, 0x00}},
        {"swing, second direction, 3 times",
         {"item keyset_function_combo 2", "item keyset_mouseswing_combo 1", "text keyset_mouseswing_delay_edit 2",
          "text keyset_mouseswing_speed_edit 5", "text keyset_mouseswing_num_edit 3", "killfocus keyset_mouseswing_num_edit"},
         {0x11, 0x25, 0x83}},
        {"wheel down 3",
         {"item keyset_function_combo 3", "item keyset_mousewheel_combo 1", "text keyset_mousewheel_num_edit 3",
          "killfocus keyset_mousewheel_num_edit"},
         {0x12, 0x00, 0xFD}},
        {"wheel down 0 is no notches, not 128",
         {"item keyset_function_combo 3", "item keyset_mousewheel_combo 1", "text keyset_mousewheel_num_edit 0",
          "killfocus keyset_mousewheel_num_edit"},
         {0x12, 0x00, 0x00}},
        {"DPI cycle", {"item keyset_function_combo 4", "item keyset_mousedpi_combo 2"}, {0x13, 0x03, 0x00}},
        {"fire, interval 256 and 300 clicks are held to a byte, not cut",
         {"item keyset_function_combo 5", "text keyset_mousefire_interval_edit 256", "text keyset_mousefire_num_edit 300",
          "killfocus keyset_mousefire_interval_edit"},
         {0x14, 255, 255}},
        {"fire, interval typed too small",
         {"item keyset_function_combo 5", "text keyset_mousefire_interval_edit 4", "text keyset_mousefire_num_edit 3",
          "killfocus keyset_mousefire_interval_edit"},
         {0x14, 10, 3}},
        {"volume up", {"item keyset_function_combo 7", "item keyset_media_combo 6"}, {0x30, 0xE9, 0x00}},
        {"power first in the mouse's order", {"item keyset_function_combo 8", "item keyset_system_combo 0"}, {0x40, 0x01, 0x00}},
        {"macro 1, play mode 2: the only macro used is the device's first",
         {"item keyset_function_combo 9", "item keyset_macro_combo 1", "item keyset_macro_over_combo 2"},
         {0x70, 0x00, 0x02}, 0x700102},
        {"macro 0 seven times",
         {"item keyset_function_combo 9", "item keyset_macro_combo 0", "item keyset_macro_over_combo 4",
          "text keyset_macro_cycle_edit 7", "killfocus keyset_macro_cycle_edit"},
         {0x71, 0x00, 0x07}},
        {"macro 0 256 times is 255 times, not none",
         {"item keyset_function_combo 9", "item keyset_macro_combo 0", "item keyset_macro_over_combo 4",
          "text keyset_macro_cycle_edit 256", "killfocus keyset_macro_cycle_edit"},
         {0x71, 0x00, 0xFF}},
        {"gun 3", {"item keyset_function_combo 10", "item keyset_gunkey_combo 2"}, {0x72, 0x02, 0x00}},
        {"paste shortcut", {"item keyset_function_combo 11", "item keyset_combokey_combo 6"}, {0x20, 0x10, 0x19}},
        {"back to the factory action", {"item keyset_function_combo 0"}, {0x10, 0x10, 0x00}},
    };
    for (const Case& c : cases) {
        pick(3);
        for (const QString& line : c.lines)
            cmd(line);
        cmd("click key_butt_prosave");
        EXPECT_EQ(mouse->keyBlock(0), factoryWith(3, c.bytes)) << c.what;
        // Packs the three bytes high to low: {0x11, 0x25, 0x83} becomes 0x112583. Only the macro 1
        // case overrides this, with 0x700102.
        const int stored = c.stored >= 0 ? c.stored : c.bytes[0] << 16 | c.bytes[1] << 8 | c.bytes[2];
        EXPECT_EQ(wnd->mice()[0]->keyList()[3].current.stored(), stored) << c.what << ": the profile keeps its own macro number";
    }
    // The macro that the key used went to the macro memory as its first sequence.
    EXPECT_EQ(mouse->macroMemory()[4], 1);
}

// A macro file that grew past what a key can play (edited by hand, or by another program) while a
// key plays it: saving another key sets that key back, once told with the macro's name and its
// events, writes the key that was edited, and later saves go through.
TEST_F(KeyEditor, AMacroThatDoesNotFitSetsBackTheKeyThatPlaysItNotTheKeyEdited)
{
    startMouse();
    writeMacros(wnd->mice()[0]->dataFolder());
    restartProgram();
    ASSERT_TRUE(synced());
    pick(3);
    cmd("item keyset_function_combo 9");
    cmd("item keyset_macro_combo 1");
    cmd("item keyset_macro_over_combo 1");
    cmd("click key_butt_prosave");
    // Key 3 plays macro 1 with play-mode row 1, which reaches the device as 0x01 in the third
    // byte.
    ASSERT_EQ(mouse->keyBlock(0), factoryWith(3, {0x70, 0x00, 0x01}));
    Json::Value file(Json::objectValue);
    // Rewrites m1.mac with 70 events that alternate "down" and "up" for button 4. The expected
    // message carries "70", so the count the user is told is this event count.
    for (int i = 0; i < 70; ++i) {
        Json::Value ev;
        ev["Delay"] = "10";
        ev["Type"] = 10;
        ev["Action"] = i % 2 ? "up" : "down";
        ev["Button"] = 4;
        file["Events"].append(ev);
    }
    ASSERT_EQ(WriteJsonFile(wnd->mice()[0]->dataFolder() + L"m1.mac", file), 0);

    app::DialogService& dialogs = app::DialogService::instance();
    dialogs.setScripted(true);
    dialogs.queueAnswer(1);
    pick(4);
    cmd("item keyset_function_combo 1");
    cmd("item keyset_mousekey_combo 2");
    cmd("click key_butt_prosave");
    // The expected text is the resource string with %d replaced by the event count and %s replaced
    // by the macro name.
    QString told = ui::Resources::instance().text("message_text_26");
    told.replace("%d", "70").replace("%s", "Macro 1");
    EXPECT_EQ(dialogs.lastMessage(), told);
    EXPECT_FALSE(dialogs.takeUnanswered().has_value()) << "told once";
    const auto& keys = wnd->mice()[0]->keyList();
    EXPECT_EQ(keys[3].current, keys[3].defaults) << "the key that plays the macro is set back";
    // 0x100200 is the packed form of the {0x10, 0x02, 0x00} that the device receives for key 4.
    EXPECT_EQ(keys[4].current.stored(), 0x100200) << "the key edited keeps its change";
    // The whole block is compared against a change at key 4 only, so key 3 is also back at its
    // factory bytes on the device.
    EXPECT_EQ(mouse->keyBlock(0), factoryWith(4, {0x10, 0x02, 0x00})) << "and the mouse has it";

    // The profile keeps it: a restart and another save tell nothing more.
    restartProgram();
    ASSERT_TRUE(synced());
    // The last message is cleared first, so an empty message after this save shows that no dialog
    // came up.
    dialogs.setLastMessage({});
    pick(5);
    cmd("item keyset_function_combo 1");
    cmd("item keyset_mousekey_combo 2");
    cmd("click key_butt_prosave");
    EXPECT_EQ(dialogs.lastMessage(), QString());
    EXPECT_FALSE(dialogs.takeUnanswered().has_value());
    EXPECT_EQ(wnd->mice()[0]->keyList()[3].current, wnd->mice()[0]->keyList()[3].defaults);
    dialogs.setScripted(false);
}

// The edits take, as typed, only numbers their labels allow.
TEST_F(KeyEditor, TypingStopsAtTheRangeTheLabelStates)
{
    startMouse();
    pick(3);
    struct Case {
        const char* page;
        const char* edit;
        const char* typed;
        const char* shown;
    };
    // The page values are the function-combo rows that show each edit, matching rows 3 and 5 used
    // earlier. A digit is refused when the text would pass the limit: "300" stops at "30", "16" at
    // "1" and "256" at "25", while "255" fits.
    const Case cases[] = {
        {"3", "keyset_mousewheel_num_edit", "300", "30"},
        {"3", "keyset_mousewheel_delay_edit", "16", "1"},
        {"5", "keyset_mousefire_interval_edit", "256", "25"},
        {"5", "keyset_mousefire_num_edit", "255", "255"},
    };
    for (const Case& c : cases) {
        cmd(QStringLiteral("item keyset_function_combo %1").arg(c.page));
        auto* edit = qobject_cast<ui::Edit*>(editor()->find(c.edit));
        ASSERT_NE(edit, nullptr) << c.edit;
        // The edit is cleared first so that the typed digits are not appended to the value the
        // page already shows.
        edit->lineEdit()->clear();
        // Keys are sent one at a time, so the limit is applied to every partial value as it is
        // typed.
        QTest::keyClicks(edit->lineEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown)) << c.edit;
    }
}

TEST_F(KeyEditor, ApplyIsPendingUntilSavedAndTheProfileKeepsWhatWasSaved)
{
    startMouse();
    pick(4);
    ui::Control* save = wnd->findControl(QStringLiteral("key_butt_prosave"));
    ASSERT_NE(save, nullptr) << "the key editor is there once its tab shows";
    ASSERT_TRUE(editor()->find("keyset_layout")->isVisible()) << "a picked key shows the editor";
    // With nothing changed yet, the save button is disabled. Applying a choice enables it, and
    // saving disables it again.
    EXPECT_FALSE(save->isEnabled());
    cmd("item keyset_function_combo 7");
    cmd("item keyset_media_combo 1");
    EXPECT_TRUE(save->isEnabled()) << "applied, not yet saved";
    EXPECT_EQ(mouse->keyBlock(0), factory) << "nothing reaches the mouse before the save";
    cmd("click key_butt_prosave");
    EXPECT_FALSE(save->isEnabled());
    // Media row 1 reaches the device as {0x30, 0xCD, 0x00} at key 4.
    EXPECT_EQ(mouse->keyBlock(0), factoryWith(4, {0x30, 0xCD, 0x00}));
    restartProgram();
    ASSERT_TRUE(synced());
    pick(4);
    // After the restart the editor's view is rebuilt from the saved profile, so the page and row
    // show what was saved.
    EXPECT_EQ(editor()->model().view().page, editors::PageMedia) << "the saved profile holds the key";
    EXPECT_EQ(editor()->model().view().mediaRow, 1);
}

// The title names the picked key in the language shown, after a change of language too.
TEST_F(KeyEditor, TheKeysTitleFollowsTheLanguage)
{
    startMouse();
    pick(4);
    ui::Control* title = editor()->find("keyset_key_title");
    ASSERT_NE(title, nullptr);
    // `before` is the title in the language the program started in.
    const QString before = title->text();
    ASSERT_FALSE(before.isEmpty());
    // 0 is Chinese, 1 English, the tests' own.
    for (int language : {0, 1}) {
        wnd->ApplyLanguage(language);
        // Key 4 has not been edited, so its defaults are its current action and `describe` of them
        // names it.
        EXPECT_EQ(title->text(), editor()->describe(wnd->mice()[0]->keyList()[4].defaults)) << language;
        if (language == 0) {
            EXPECT_NE(title->text(), before) << "the other language names it otherwise";
        }
    }
    // The loop ends on language 1, so this check holds only if the program started in language 1.
    EXPECT_EQ(title->text(), before) << "back in the first language";
}

TEST_F(KeyEditor, TheLastLeftButtonCannotBeTakenAway)
{
    startMouse();
    // Queues the answer for the message that refuses the pick.
    cmd("answer 1");
    pick(0);
    EXPECT_EQ(app::DialogService::instance().lastMessage(), QStringLiteral("message_text_6"));
    // The refused pick leaves the selection where it was.
    EXPECT_NE(wnd->mice()[0]->selectedKey(), 0);
    // With a second left button the first may go.
    pick(3);
    cmd("item keyset_function_combo 1");
    cmd("item keyset_mousekey_combo 0");
    // The dialog state is cleared, so an empty last message shows that picking key 0 raised
    // nothing.
    app::DialogService::instance().clear();
    pick(0);
    EXPECT_TRUE(app::DialogService::instance().lastMessage().isEmpty());
    EXPECT_EQ(wnd->mice()[0]->selectedKey(), 0);
}

TEST_F(KeyEditor, AKeyPressedInTheKeyEditIsCaptured)
{
    startMouse();
    // The window takes ownership of the hook. `keys` is a borrowed pointer that is used while the
    // window keeps this backend.
    auto source = std::make_unique<input::SyntheticInputHook>();
    input::SyntheticInputHook* keys = source.get();
    wnd->setInputHookBackend(std::move(source));
    pick(5);
    cmd("item keyset_function_combo 6");
    // Focusing the edit starts the capture, and `grabbed()` confirms that key events are being
    // taken.
    cmd("focus keyset_keyboard_text_edit");
    ASSERT_TRUE(keys->grabbed()) << "capturing keeps keys from other programs";
    // Ctrl+C, the way fingers do it: Ctrl let go last.
    keys->key(KEY_LEFTCTRL, true, 0);
    keys->key(KEY_C, true, 40);
    keys->key(KEY_C, false, 90);
    keys->key(KEY_LEFTCTRL, false, 120);
    // The edit shows the resource name of C, and the Ctrl modifier appears as the first check
    // option.
    EXPECT_EQ(editor()->find("keyset_keyboard_text_edit")->text(), ui::Resources::instance().text(QStringLiteral("keyboard_key_C")));
    EXPECT_TRUE(qobject_cast<ui::Option*>(editor()->find("key_ComBox_check_1"))->isSelected()) << "Ctrl";
    cmd("killfocus keyset_keyboard_text_edit");
    EXPECT_FALSE(keys->active()) << "the capture ends with the focus";
    // Z is pressed after focus is lost, so the saved bytes below hold the Ctrl+C capture and not
    // Z.
    keys->key(KEY_Z, true, 200); // no longer captured
    cmd("click key_butt_prosave");
    EXPECT_EQ(mouse->keyBlock(0), factoryWith(5, {0x20, 0x01, 0x06}));
}

// Reassigned buttons no longer hold their factory actions: after a re-plug and after a restart
// they must still be found, changed and reset.
TEST_F(KeyEditor, ReassignedButtonsStayReachableAfterReplugAndRestart)
{
    startMouse();
    // Five keys get media rows equal to their own numbers and are written by a single save, so one
    // save carries every pending key.
    for (int key : {1, 3, 4, 5, 6}) {
        pick(key);
        cmd("item keyset_function_combo 7");
        cmd(QStringLiteral("item keyset_media_combo %1").arg(key));
    }
    cmd("click key_butt_prosave");
    ASSERT_NE(mouse->keyBlock(0), factory);
    ASSERT_TRUE(replugCable());
    // Queues the confirmation that the default button asks for.
    cmd("answer 1");
    cmd("click system_Op_tab");
    cmd("click default_btn");
    EXPECT_EQ(mouse->keyBlock(0), factory) << "the factory block after re-plug and default";

    // Key 3 is saved as the right button, so after the restart it no longer holds its factory
    // action and must still be found by the editor.
    pick(3);
    cmd("item keyset_function_combo 1");
    cmd("item keyset_mousekey_combo 2");
    cmd("click key_butt_prosave");
    restartProgram();
    ASSERT_TRUE(synced());
    pick(3);
    cmd("item keyset_function_combo 4");
    cmd("item keyset_mousedpi_combo 0");
    cmd("click key_butt_prosave");
    // DPI row 0 reaches the device as {0x13, 0x01, 0x00}.
    EXPECT_EQ(mouse->keyBlock(0), factoryWith(3, {0x13, 0x01, 0x00})) << "the reassigned key changed after a restart";
    cmd("answer 1");
    cmd("click system_Op_tab");
    cmd("click default_btn");
    EXPECT_EQ(mouse->keyBlock(0), factory);
}

TEST_F(KeyEditor, AKeyboardKeyIsReassignedAndResetAfterAReplug)
{
    start("keyboard");
    sim::KeyboardEmulator* board = nullptr;
    // Keeps the last keyboard emulator found among the simulated devices.
    for (auto& d : simulation->devices)
        if (auto* k = dynamic_cast<sim::KeyboardEmulator*>(d.get()))
            board = k;
    ASSERT_NE(board, nullptr);
    // Waits until the program has sent command 0x05 to the board. The same wait marks a finished
    // connection after the re-plug.
    ASSERT_TRUE(waitFor([&] { return !board->receivedCommands(0x05).empty(); }, 3000));
    ASSERT_EQ(wnd->currentDevice()->kind(), KindKeyboard);
    const Bytes keyboardFactory = board->keyBlock(0);
    // The picture's A and the device key that holds A.
    const auto& codes = keyboard::factoryCodes();
    // `a` is the picture key whose factory code is the A action {0x20, 0, 0x04}. For the keyboard
    // it is not the device index, which is looked up separately below.
    const int a = int(std::find(codes.begin(), codes.end(), std::array<uint8_t, 3>{0x20, 0, 0x04}) - codes.begin());
    int deviceA = -1;
    // When several device keys hold A, the loop keeps the last one.
    for (size_t k = 0; k < board->keys().size(); ++k)
        if (board->keys()[k].action == std::array<uint8_t, 3>{0x20, 0, 0x04})
            deviceA = int(k);
    ASSERT_GE(deviceA, 0);
    cmd("click key_Op_tab");
    cmd(QStringLiteral("click key_%1").arg(a));
    cmd("item keyset_function_combo 7");
    cmd("item keyset_media_combo 7");
    cmd("click key_butt_prosave");
    Bytes want = keyboardFactory;
    // Only the three bytes of device key `deviceA` change, to {0x30, 0xE2, 0x00}.
    want[size_t(3 * deviceA)] = 0x30, want[size_t(3 * deviceA + 1)] = 0xE2, want[size_t(3 * deviceA + 2)] = 0x00;
    EXPECT_EQ(board->keyBlock(0), want);

    // `kb` is taken before the unplug and used again after it, so the checks below run against
    // that same object.
    CTarvenixUSBDevice* kb = wnd->currentDevice();
    cmd("unplug keyboard");
    // The test waits for the old channel to close before clearing the received commands, so
    // commands from the old connection are not counted.
    ASSERT_TRUE(waitFor([&] { return !kb->commandChannel().isOpen(); }, 3000));
    // Clearing here means the wait at the next plug sees only commands sent on the new connection.
    board->clearReceived();
    cmd("plug keyboard");
    ASSERT_TRUE(waitFor([&] { return !board->receivedCommands(0x05).empty(); }, 3000));
    EXPECT_EQ(kb->deviceKeyIndex().at(a), deviceA) << "the reassigned key is still found";
    // The keyboard's page resets through its profile menu.
    cmd("answer 1");
    // The keyboard's reset is reached through its profile menu rather than the system tab that the
    // mouse tests use.
    cmd("click profile_fun_spread_btn");
    cmd("click device_reset_btn");
    EXPECT_EQ(board->keyBlock(0), keyboardFactory);
}

} // namespace
} // namespace q9
