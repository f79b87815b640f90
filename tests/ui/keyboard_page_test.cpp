// The keyboard as a user meets it: it shows up with the mouse, its keys are found on the device
// with their LEDs, its lighting and typing options reach its settings record, and through the
// receiver with the keyboard off nothing but link queries is sent.
#include "app/SyncLight.h"
#include "controls/KeyControls.h"
#include "device/keyboard/KeyboardDevice.h"
#include "device/keyboard/KeyboardLayout.h"
#include "editors/LightEditor.h"
#include "sim/KeyboardEmulator.h"
#include "ui/Combo.h"
#include "ui/Label.h"

#include "ShellFixture.h"

#include <set>

namespace q9 {
namespace {

class KeyboardPage : public test::Shell {
protected:
    void startWith(const std::string& devices)
    {
        start(devices);
        for (auto& d : simulation->devices)
            if (auto* k = dynamic_cast<sim::KeyboardEmulator*>(d.get()))
                board = k;
        ASSERT_NE(board, nullptr);
        ASSERT_TRUE(waitFor([&] { return !board->receivedCommands(0x05).empty(); }, 3000)) << "the keyboard was read";
        kb = keyboard();
        ASSERT_NE(kb, nullptr);
    }
    CTarvenixKeyboardDevice* keyboard()
    {
        for (auto* t : wnd->tabs())
            if (auto* k = dynamic_cast<CTarvenixKeyboardDevice*>(t->device()))
                return k;
        return nullptr;
    }
    void showKeyboard()
    {
        auto all = wnd->tabs();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i]->device() == kb)
                wnd->ShowTab(int(i), true, true);
        ASSERT_EQ(wnd->currentDevice(), kb);
    }
    // An effect the list does not offer (the host colour), set as the program itself sets it.
    void commitEffect(uint8_t row)
    {
        LightInfoRecord r = kb->lightState();
        r.selectItem = row;
        kb->commitLight(r, false);
        kb->refreshPage();
    }
    // The settings record of slot 0 in the keyboard.
    std::vector<uint8_t> record() const
    {
        const auto m = board->settingsMemory();
        return {m.begin(), m.begin() + 45};
    }

    sim::KeyboardEmulator* board = nullptr;
    CTarvenixKeyboardDevice* kb = nullptr;
};

TEST_F(KeyboardPage, TheKeysAreFoundOnTheKeyboardWithTheirLeds)
{
    startWith("keyboard");
    const auto& keys = board->keys();
    const auto leds = board->ledBlock();
    const auto& factory = keyboard::factoryCodes();
    int found = 0;
    for (int j = 0; j < CTarvenixKeyboardDevice::kKeys; ++j) {
        const uint8_t k = kb->deviceKeyOf()[size_t(j)];
        if (factory[size_t(j)] == std::array<uint8_t, 3>{0x20, 0, 0}) {
            EXPECT_EQ(k, 255) << "picture key " << j << " has no key";
            continue;
        }
        ASSERT_LT(k, keys.size()) << "picture key " << j;
        EXPECT_EQ(keys[k].action, factory[size_t(j)]) << "picture key " << j;
        EXPECT_EQ(kb->ledOf()[size_t(j)], leds[k]) << "picture key " << j;
        ++found;
    }
    EXPECT_EQ(found, int(keys.size())) << "every key of the board is on the picture";
}

TEST_F(KeyboardPage, LightingAndTypingOptionsReachTheSettingsRecord)
{
    startWith("keyboard");
    showKeyboard();
    struct Step {
        std::vector<const char*> commands;
        std::vector<std::pair<int, int>> bytes; // (byte, value) afterwards
    };
    const Step steps[] = {
        {{"click deng_Op_tab", "item light_combo_modeSelect 4"}, {{1, 4}}},
        {{"value deng_light_slider 2", "value deng_speed_slider 4"}, {{2, 2}, {3, 0}}},
        {{"item light_combo_modeSelect 1", "select deng_FXL_check"}, {{1, 1}, {4, 1}}},
        {{"colour deng_Color_Pallet 0x102030"}, {{6, 0x10}, {7, 0x20}, {8, 0x30}, {5, 0}}},
        {{"item light_combo_modeSelect 29"}, {{1, 0xFE}}}, // audio: driven by the program
        {{"item light_combo_modeSelect 6", "click system_Op_tab", "select winlockflag_option 1"}, {{1, 6}, {21, 1}}},
        {{"select wflag_option 1", "select 6flag_option 1"}, {{19, 1}, {20, 1}}},
        {{"select polling_rate_option_3"}, {{22, 3}}},
        {{"select winlockflag_option 0"}, {{21, 0}, {19, 1}}},
    };
    commitEffect(30); // the host colour: driven by the program too
    EXPECT_EQ(record()[1], 0xFE);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.commands.back());
        for (const char* c : s.commands)
            ASSERT_TRUE(cmd(QString::fromLatin1(c)));
        const auto r = record();
        for (auto [at, value] : s.bytes)
            EXPECT_EQ(r[size_t(at)], value) << "byte " << at;
    }
    // The typing rate is the desktop's: kept in the profile, not sent.
    board->clearReceived();
    cmd("value repeat_rate_slider 12");
    cmd("select repeat_delay_check_2");
    EXPECT_TRUE(board->receivedCommands(0x06).empty());
    CKeyboardProfiledata doc;
    doc.LoadDeviceSection(kb->profilePath());
    EXPECT_EQ(doc.GetKeyboardSystem().repeat, 12);
    EXPECT_EQ(doc.GetKeyboardSystem().repeatDelay, 2);
    EXPECT_EQ(doc.GetKeyboardSystem().winFlag, 0);
    EXPECT_EQ(doc.GetLightInfo().selectItem, 6);
    // Reset gives back the default profile's typing rate and delay, and keeps the flags.
    cmd("click reset_repeat_btn");
    CKeyboardProfiledata defaults;
    defaults.LoadDeviceSection(kb->defaultProfilePath());
    doc.LoadDeviceSection(kb->profilePath());
    EXPECT_EQ(doc.GetKeyboardSystem().repeat, defaults.GetKeyboardSystem().repeat);
    EXPECT_EQ(doc.GetKeyboardSystem().repeatDelay, defaults.GetKeyboardSystem().repeatDelay);
    EXPECT_NE(doc.GetKeyboardSystem().repeat, 12);
    EXPECT_EQ(doc.GetKeyboardSystem().key6Flag, 1);
}

TEST_F(KeyboardPage, WhatTheKeyboardHoldsIsShownAfterARestart)
{
    startWith("keyboard");
    showKeyboard();
    cmd("item light_combo_modeSelect 12");
    cmd("click system_Op_tab");
    cmd("select 6flag_option 1");
    board->clearReceived();
    restartProgram();
    ASSERT_TRUE(waitFor([&] { return !board->receivedCommands(0x05).empty(); }, 3000));
    kb = keyboard();
    ASSERT_NE(kb, nullptr);
    EXPECT_EQ(kb->lightEditor()->GetMode(), 12);
    EXPECT_EQ(kb->keyboardSystem().key6Flag, 1);
    auto* six = qobject_cast<ui::Option*>(ui::Window::findSubControlByName(kb, QStringLiteral("6flag_option")));
    ASSERT_NE(six, nullptr);
    EXPECT_TRUE(six->isSelected());
}

TEST_F(KeyboardPage, ThroughTheReceiverWithTheKeyboardOffOnlyTheLinkIsAsked)
{
    startWith("keyboard-receiver");
    showKeyboard();
    cmd("link keyboard-receiver down");
    board->clearReceived();
    cmd("click deng_Op_tab");
    cmd("item light_combo_modeSelect 4");
    cmd("value deng_light_slider 1");
    std::set<int> codes;
    for (const auto& r : board->received())
        codes.insert(r.bytes[3]);
    EXPECT_EQ(codes, std::set<int>{0xAA});
    // Back in reach, the change is written.
    cmd("link keyboard-receiver up");
    ASSERT_TRUE(waitFor([&] { return record()[1] == 4 && record()[2] == 1; }, 4000));
}

// Out of sight the picture rests, but the keyboard's own lights go on where they are the host's
// frames: its host colour and music effects, and the effect shared with the other devices.
enum class HostDriven { HostColour, Music, SameMode };

class KeyboardOutOfSight : public KeyboardPage, public testing::WithParamInterface<HostDriven> {};

TEST_P(KeyboardOutOfSight, TheKeyboardKeepsReceivingFramesAndThePictureRests)
{
    const HostDriven mode = GetParam();
    startWith(mode == HostDriven::SameMode ? "mouse,keyboard" : "keyboard");
    showKeyboard();
    ASSERT_TRUE(board->hostLightControl());
    cmd("click deng_Op_tab");
    cmd("value deng_light_slider 4");
    switch (mode) {
    case HostDriven::HostColour: commitEffect(30); break;
    case HostDriven::Music: cmd("item light_combo_modeSelect 29"); break;
    case HostDriven::SameMode:
        cmd("item light_combo_modeSelect 5"); // breathing, shared by both
        cmd("value deng_speed_slider 4");
        cmd("click deng_same_mode");
        ASSERT_TRUE(kb->syncDriven());
        break;
    }
    cmd("click closebtn");
    ASSERT_TRUE(waitFor([&] { return !wnd->pictureShown(); }, 2000));
    QTest::qWait(50); // a frame of the picture asked for before it went
    controls::CDeviceKeyButtonUI* key = kb->keyButtons()[64];
    ASSERT_NE(key, nullptr);
    const QRgb pictured = key->lightColor();
    const int before = board->lightFrames();

    // What the host computes changes: the sound, the host colour, or the shared breathing itself.
    int round = 0;
    std::set<std::vector<uint8_t>> shown;
    const bool moving = waitFor([&] {
        ++round;
        if (mode == HostDriven::HostColour) {
            const int32_t colour[3] = {(round * 37) % 256, 100, 50};
            kb->setAudioAux(colour, 3);
        } else if (mode == HostDriven::Music) {
            std::array<int32_t, 25> levels{};
            levels.fill(round % 2 ? 2000 : 0);
            kb->setAudioLevels(levels.data(), 25);
        }
        if (board->lightFrames() > before)
            shown.insert(board->lastLightFrame());
        return shown.size() >= 5;
    }, 5000);
    EXPECT_TRUE(moving) << "frames: " << board->lightFrames() - before << ", different: " << shown.size();
    EXPECT_EQ(key->lightColor(), pictured) << "the picture is not painted while it cannot be seen";
}

std::string hostDrivenName(const testing::TestParamInfo<HostDriven>& i)
{
    switch (i.param) {
    case HostDriven::HostColour: return "HostColour";
    case HostDriven::Music: return "Music";
    case HostDriven::SameMode: break;
    }
    return "SameMode";
}

INSTANTIATE_TEST_SUITE_P(Effects, KeyboardOutOfSight, testing::Values(HostDriven::HostColour, HostDriven::Music, HostDriven::SameMode),
                         hostDrivenName);

// The host's frames go over the cable only. Through the receiver its effects are not offered, and
// a keyboard showing one when its cable is pulled is given an effect of its own, kept in the
// profile and written. Host light control is told again on the cable.
// Through the receiver (no frames) the keyboard shows a static stand-in; the profile keeps the
// host's effect the user chose, whichever way the keyboard reached the receiver, and the cable
// brings it back.
struct ToTheReceiver {
    const char* name;
    const char* how; // "cable pulled", "link late", "profile switch", "brightness", "same mode"
};

void PrintTo(const ToTheReceiver& w, std::ostream* os) { *os << w.name; }

class HostEffectThroughTheReceiver : public KeyboardPage, public testing::WithParamInterface<ToTheReceiver> {};

TEST_P(HostEffectThroughTheReceiver, TheKeyboardShowsAStandInAndTheChoiceIsKeptForTheCable)
{
    const std::string how = GetParam().how;
    startWith(how == "same mode" ? "keyboard,keyboard-receiver,mouse" : "keyboard,keyboard-receiver");
    if (how == "same mode") {
        ASSERT_TRUE(synced()) << "the mouse, which joins the shared effect, was read";
    }
    showKeyboard();
    cmd("click deng_Op_tab");
    auto* effects = qobject_cast<ui::Combo*>(ui::Window::findSubControlByName(kb, QStringLiteral("light_combo_modeSelect")));
    ASSERT_NE(effects, nullptr);
    ASSERT_FALSE(kb->commandChannel().receiverMode());
    EXPECT_TRUE(effects->itemVisible(29)) << "the music is offered on the cable (the host colour is not in the list)";
    const uint8_t staticCode = uint8_t(kb->effectCodes()[6]);
    if (how == "profile switch") {
        // The first profile holds the music; a second one, with the factory's effect, is in
        // front when the cable is pulled, and the first is chosen through the receiver.
        cmd("item light_combo_modeSelect 29");
        CDeviceProfileUI bar = kb->profileBar();
        ASSERT_FALSE(bar.AddProfile());
        cmd("item device_profile_combo 1");
        ASSERT_TRUE(waitFor([&] { return !kb->hostDrivenRow(kb->chosenLight().selectItem); }, 3000));
        board->unplugCable();
        ASSERT_TRUE(waitFor([&] { return kb->commandChannel().isOpen() && kb->commandChannel().receiverMode(); }, 3000));
        cmd("item device_profile_combo 0");
    } else {
        cmd("item light_combo_modeSelect 29");
        ASSERT_EQ(kb->lightState().selectItem, 29);
        if (how == "link late")
            board->setRadioLink(false); // the keyboard answers through the receiver only later
        board->unplugCable();
        ASSERT_TRUE(waitFor([&] { return kb->commandChannel().isOpen() && kb->commandChannel().receiverMode(); }, 3000));
        if (how == "link late") {
            QTest::qWait(300);
            board->setRadioLink(true);
        }
    }
    ASSERT_TRUE(waitFor([&] { return kb->chosenLight().selectItem == 29 && kb->lightState().selectItem == 6 && record()[1] == staticCode; }, 4000))
        << "the keyboard shows an effect of its own; record byte 1 is " << int(record()[1]);
    if (how == "brightness") {
        cmd("value deng_light_slider 1");
        ASSERT_TRUE(waitFor([&] { return record()[2] == 1; }, 3000));
        EXPECT_EQ(record()[1], staticCode) << "a change through the receiver keeps the stand-in on the keyboard";
    }
    if (how == "same mode") {
        // The list shows static: the shared effect starts from what is shown, and that is the
        // user's new choice.
        cmd("click deng_same_mode");
        EXPECT_TRUE(kb->syncDriven()) << "the keyboard joined the shared effect";
        EXPECT_TRUE(wnd->mice().front()->syncDriven());
        EXPECT_EQ(kb->chosenLight().selectItem, 6);
        EXPECT_EQ(record()[1], staticCode);
        return;
    }
    EXPECT_FALSE(effects->itemVisible(29));
    EXPECT_FALSE(effects->itemVisible(30));
    EXPECT_TRUE(effects->itemVisible(6));
    EXPECT_EQ(effects->curSel(), 6) << "the list shows what the keyboard shows";
    EXPECT_FALSE(runner->run(QStringLiteral("item light_combo_modeSelect 29"))) << "not offered, not taken";
    EXPECT_FALSE(kb->showsMusic());
    CKeyboardProfiledata doc;
    doc.LoadDeviceSection(kb->profilePath());
    EXPECT_EQ(doc.GetLightInfo().selectItem, 29) << "the profile keeps the choice";

    const size_t told = board->receivedCommands(0x1C).size();
    board->plugCable();
    ASSERT_TRUE(waitFor([&] { return kb->commandChannel().isOpen() && !kb->commandChannel().receiverMode(); }, 3000));
    EXPECT_TRUE(waitFor([&] { return effects->itemVisible(29) && effects->curSel() == 29; }, 3000)) << "offered and shown again on the cable";
    EXPECT_TRUE(waitFor([&] { return record()[1] == 0xFE && kb->lightState().selectItem == 29; }, 4000))
        << "the host drives the lights again; record byte 1 is " << int(record()[1]);
    EXPECT_TRUE(waitFor([&] { return board->receivedCommands(0x1C).size() > told; }, 3000)) << "host light control told on the cable";
    const int frames = board->lightFrames();
    EXPECT_TRUE(waitFor([&] { return board->lightFrames() > frames; }, 10000)) << "the keyboard is given the frame again";
    doc.LoadDeviceSection(kb->profilePath());
    EXPECT_EQ(doc.GetLightInfo().selectItem, 29);
}

INSTANTIATE_TEST_SUITE_P(Ways, HostEffectThroughTheReceiver,
                         testing::Values(ToTheReceiver{"CablePulled", "cable pulled"}, ToTheReceiver{"LinkUpLater", "link late"},
                                         ToTheReceiver{"ProfileSwitch", "profile switch"}, ToTheReceiver{"BrightnessChanged", "brightness"},
                                         ToTheReceiver{"SameModeThere", "same mode"}),
                         [](const testing::TestParamInfo<ToTheReceiver>& i) { return std::string(i.param.name); });

// Without host light control no frames come: the host's effects are not offered, a keyboard
// showing one gets the stand-in, and switching control on again brings the effect back. A static
// effect the user sets with the keyboard's own keys is taken, not mistaken for a stand-in.
TEST_F(KeyboardPage, WithoutHostLightControlTheKeyboardShowsAStandInAndItsOwnStaticIsTaken)
{
    startWith("keyboard");
    showKeyboard();
    cmd("click deng_Op_tab");
    auto* effects = qobject_cast<ui::Combo*>(ui::Window::findSubControlByName(kb, QStringLiteral("light_combo_modeSelect")));
    ASSERT_NE(effects, nullptr);
    const uint8_t staticCode = uint8_t(kb->effectCodes()[6]);
    cmd("item light_combo_modeSelect 29");
    ASSERT_TRUE(waitFor([&] { return record()[1] == 0xFE; }, 3000));
    cmd("click control_light_status");
    ASSERT_FALSE(kb->hostLightControl());
    EXPECT_TRUE(waitFor([&] { return record()[1] == staticCode; }, 3000)) << "record byte 1 is " << int(record()[1]);
    EXPECT_FALSE(effects->itemVisible(29));
    EXPECT_EQ(kb->chosenLight().selectItem, 29);
    cmd("click control_light_status");
    ASSERT_TRUE(kb->hostLightControl());
    EXPECT_TRUE(waitFor([&] { return record()[1] == 0xFE; }, 3000));
    EXPECT_TRUE(effects->itemVisible(29));
    EXPECT_EQ(effects->curSel(), 29);

    // The user's own static, set on the keyboard, is read into the profile (and not written over).
    auto memory = board->settingsMemory();
    memory[1] = staticCode;
    board->setSettingsMemory(memory);
    board->clearReceived();
    ASSERT_TRUE(board->sendEvent(0x0401));
    EXPECT_TRUE(waitFor([&] { return kb->chosenLight().selectItem == 6; }, 3000));
    QTest::qWait(200);
    EXPECT_EQ(record()[1], staticCode);
    EXPECT_TRUE(board->receivedCommands(0x06).empty()) << "nothing written back";
}

TEST_F(KeyboardPage, CustomColoursArePaintedPerKeyAndKeptAsTheGroupOnTheKeyboard)
{
    startWith("keyboard");
    showKeyboard();
    cmd("click deng_Op_tab");
    board->clearReceived();
    cmd("item light_combo_modeSelect 20");
    EXPECT_EQ(record()[1], 20);
    // The custom group row shows; group 3 is chosen and goes into the record.
    ASSERT_TRUE(ui::Window::findSubControlByName(kb, QStringLiteral("lightcustom_layout"))->isVisibleTo(kb));
    cmd("item light_combo_custommodeSelect 2");
    EXPECT_EQ(record()[25], 2);
    EXPECT_EQ(kb->colourGroup(), 2);
    // Keys take the light colour; the group page holds them at each key's LED.
    cmd("colour deng_Color_Pallet 0x3366CC");
    const int a = 64, esc = 0;
    cmd("click key_64");
    cmd("click key_0");
    auto ledOf = [&](int key) { return size_t(kb->ledOf()[size_t(key)]); };
    auto page = board->colourPage(2);
    EXPECT_EQ(page[3 * ledOf(a)], 0x33);
    EXPECT_EQ(page[3 * ledOf(a) + 1], 0x66);
    EXPECT_EQ(page[3 * ledOf(a) + 2], 0xCC);
    EXPECT_EQ(page[3 * ledOf(esc) + 2], 0xCC);
    EXPECT_EQ(page[3 * ledOf(65)], 0) << "keys not painted stay dark";
    // The brush off darkens a key again.
    cmd("click custom_off_color_btn");
    cmd("click key_0");
    EXPECT_EQ(board->colourPage(2)[3 * ledOf(esc) + 2], 0);
    EXPECT_EQ(board->colourPage(2)[3 * ledOf(a) + 2], 0xCC);
    // Select-all paints every key with the brush (off: dark).
    cmd("click custom_bright_color_btn");
    cmd("colour deng_Color_Pallet 0x010203");
    cmd("click kb_select_all_btn");
    for (int key : {0, 64, 108, 124})
        EXPECT_EQ(board->colourPage(2)[3 * ledOf(key) + 2], 0x03) << key;
    cmd("colour deng_Color_Pallet 0x3366CC");
    cmd("click key_64");
    // The picture shows the group.
    ASSERT_TRUE(waitFor([&] { return (kb->zoneColor(a) >> 8) == 0x3366CCu; }, 2000));
    // Read back from the keyboard after a restart, the five pages come into the profile.
    board->clearReceived();
    restartProgram();
    ASSERT_TRUE(waitFor([&] { return board->receivedCommands(0x0A).size() >= 5; }, 3000));
    kb = keyboard();
    const auto colours = kb->profile().GetKeyColors(2, CTarvenixKeyboardDevice::kKeys);
    EXPECT_EQ(colours[size_t(a)].blue, 0xCC);
    EXPECT_EQ(colours[size_t(esc)].blue, 0x03);
}

TEST_F(KeyboardPage, TheHostColourIsStreamedAsWholeFramesOnTheCableOnly)
{
    startWith("keyboard");
    showKeyboard();
    EXPECT_TRUE(board->hostLightControl()) << "host light control was switched on";
    cmd("click deng_Op_tab");
    cmd("value deng_light_slider 4");
    commitEffect(30);
    const int32_t colour[3] = {200, 100, 50};
    kb->setAudioAux(colour, 3);
    ASSERT_TRUE(waitFor([&] { return board->lightFrames() > 0 && board->lastLightFrame()[3 * kb->ledOf()[64]] == 200 * 255 / 256; }, 3000));
    const auto frame = board->lastLightFrame();
    ASSERT_EQ(frame.size(), 3 * board->keys().size());
    for (int key : {0, 64, 108}) {
        const size_t led = kb->ledOf()[size_t(key)];
        EXPECT_EQ(frame[3 * led + 1], 100 * 255 / 256) << key;
        EXPECT_EQ(frame[3 * led + 2], 50 * 255 / 256) << key;
    }
    // Switched off, nothing more is streamed.
    cmd("click control_light_status");
    const int sent = board->lightFrames();
    const int32_t other[3] = {1, 2, 3};
    kb->setAudioAux(other, 3);
    QTest::qWait(300);
    EXPECT_EQ(board->lightFrames(), sent);
}

// The preview thread streams frames while the window's own commands run: a frame never lands
// inside a configuration, and one that met a command or a pause is sent again, so the keyboard
// ends on the last colour whatever came between.
TEST_F(KeyboardPage, HostFramesStayOutOfConfigurationsAndTheLastOneArrives)
{
    startWith("keyboard");
    showKeyboard();
    cmd("click deng_Op_tab");
    commitEffect(30);
    board->setLatency(std::chrono::microseconds(300));
    const auto lit = [&](uint8_t red, uint8_t level) {
        const auto frame = board->lastLightFrame();
        const size_t at = 3 * size_t(kb->ledOf()[64]);
        return frame.size() > at && frame[at] == red * level / 256;
    };
    for (int i = 0; i < 12; ++i) {
        const int32_t colour[3] = {100 + 10 * i, 20, 30};
        kb->setAudioAux(colour, 3); // a new frame on the preview thread ...
        cmd(QStringLiteral("value deng_light_slider %1").arg(i % 4)); // ... while the record is written
    }
    cmd("value deng_light_slider 4");
    ASSERT_TRUE(waitFor([&] { return lit(210, 255); }, 5000)) << "the keyboard shows the last colour";
    EXPECT_EQ(board->frameChunksInTransaction(), 0);

    // Paused by the keyboard: the frame of a change made meanwhile goes out when it is back.
    ASSERT_TRUE(board->sendEvent(0x0404));
    ASSERT_TRUE(waitFor([&] { return kb->commandChannel().suspended(); }, 2000));
    const int32_t paused[3] = {40, 20, 30};
    kb->setAudioAux(paused, 3);
    QTest::qWait(100);
    EXPECT_FALSE(lit(40, 255)) << "nothing reaches a paused keyboard";
    ASSERT_TRUE(board->sendEvent(0x0405));
    EXPECT_TRUE(waitFor([&] { return lit(40, 255); }, 3000)) << "the frame owed goes out when the keyboard is back";
}

TEST_F(KeyboardPage, AKeyPressedOnTheKeyboardFlashesOnThePicture)
{
    startWith("keyboard");
    showKeyboard();
    cmd("click deng_Op_tab");
    cmd("item light_combo_modeSelect 7");
    const int a = 64;
    ASSERT_TRUE(waitFor([&] { return (kb->zoneColor(a) & 0xFF) == 0; }, 2000)) << "dark until a key is pressed";
    ASSERT_TRUE(board->pressKey(kb->deviceKeyOf()[a], true));
    ASSERT_TRUE(waitFor([&] { return (kb->zoneColor(a) & 0xFF) > 200; }, 3000));
    EXPECT_EQ(kb->zoneColor(65) & 0xFF, 0u) << "its neighbour stays dark";
    ASSERT_TRUE(board->pressKey(kb->deviceKeyOf()[a], false));
    ASSERT_TRUE(waitFor([&] { return (kb->zoneColor(a) & 0xFF) == 0; }, 5000)) << "let go, it fades out";
}

TEST_F(KeyboardPage, TheProfileBarWorksOnTheKeyboardPage)
{
    startWith("keyboard");
    showKeyboard();
    cmd("click deng_Op_tab");
    cmd("item light_combo_modeSelect 12");
    cmd("answer 1");
    cmd("click profile_fun_spread_btn");
    cmd("click device_add_btn");
    ASSERT_EQ(kb->profileList().Count(), 2);
    cmd("item device_profile_combo 1");
    cmd("item light_combo_modeSelect 4");
    ASSERT_TRUE(waitFor([&] { return record()[1] == 4; }, 2000));
    // Back to the first profile: its effect is shown and, once the user stops picking, written.
    cmd("item device_profile_combo 0");
    EXPECT_EQ(kb->lightEditor()->GetMode(), 12);
    ASSERT_TRUE(waitFor([&] { return record()[1] == 12; }, 3000));
}

TEST_F(KeyboardPage, TheAudioEffectsColoursAreKeptInTheProfileAndNotWritten)
{
    // The audio colours show with the audio effect only: the program renders them, the keyboard's
    // record does not hold them.
    startWith("keyboard");
    showKeyboard();
    cmd("click deng_Op_tab");
    cmd("item light_combo_modeSelect 29");
    board->clearReceived();
    cmd("select audio_FgColor_check");
    cmd("colour deng_audioColor_Pallet 0x204060");
    cmd("text deng_audioedit_R 999");
    cmd("killfocus deng_audioedit_R");
    CKeyboardProfiledata doc;
    doc.LoadDeviceSection(kb->profilePath());
    const AudioLightRecord a = doc.GetAudioLightInfo();
    EXPECT_EQ(a.colorType, 1);
    EXPECT_EQ(a.fgColorR, 255);
    EXPECT_EQ(a.fgColorG, 0x40);
    EXPECT_EQ(a.fgColorB, 0x60);
    EXPECT_EQ(ui::Window::findSubControlByName(kb, "deng_audioedit_R")->text(), "255");
    cmd("click Close_bkColor_btn");
    doc.LoadDeviceSection(kb->profilePath());
    EXPECT_EQ(doc.GetAudioLightInfo().bkColorR, 0);
    EXPECT_TRUE(board->receivedCommands(0x06).empty());
}

TEST_F(KeyboardPage, WithTheMouseTwoTabsAndOneEffectForBoth)
{
    startWith("mouse,keyboard");
    ASSERT_TRUE(synced());
    int shown = 0;
    for (auto* t : wnd->tabs())
        shown += t->tabVisible() ? 1 : 0;
    EXPECT_EQ(shown, 2);
    showKeyboard();
    cmd("click deng_Op_tab");
    cmd("item light_combo_modeSelect 6"); // static: steady on every device
    ASSERT_TRUE(ui::Window::findSubControlByName(kb, QStringLiteral("deng_same_mode"))->isVisibleTo(kb));
    cmd("colour deng_Color_Pallet 0x00FF80");
    cmd("click deng_same_mode");
    CTarvenixMouseDevice* m = wnd->mice()[0];
    EXPECT_TRUE(kb->syncDriven());
    EXPECT_TRUE(m->syncDriven());
    EXPECT_EQ(record()[1], 6);
    EXPECT_EQ(mouse->settingsMemory()[1], 0); // the mouse's steady effect
    EXPECT_EQ(mouse->settingsMemory()[7], 0xFF);
    // Both pictures show the shared colour, and the keyboard is sent it frame by frame.
    ASSERT_TRUE(waitFor([&] { return (kb->zoneColor(64) >> 8) == 0x00FF80u && (m->zoneColor(0) >> 8) == 0x00FF80u; }, 2000));
    ASSERT_TRUE(waitFor([&] { return board->lightFrames() > 0 && board->lastLightFrame()[3 * kb->ledOf()[64] + 1] == 0xFF * 255 / 256; }, 2000));
    // A change on the keyboard leaves the shared effect and the stream stops.
    cmd("value deng_light_slider 3");
    EXPECT_FALSE(kb->syncDriven());
    const int frames = board->lightFrames();
    QTest::qWait(400);
    EXPECT_EQ(board->lightFrames(), frames);
}

// A steady shared colour is painted once: with the window hidden the keyboard keeps it (its lights
// are frames) and neither device's preview thread is woken again for the same colour.
TEST_F(KeyboardPage, ASteadySharedColourIsPaintedOnceAndWakesNobodyWhileHidden)
{
    startWith("mouse,keyboard");
    ASSERT_TRUE(synced());
    showKeyboard();
    cmd("click deng_Op_tab");
    cmd("item light_combo_modeSelect 6");
    cmd("colour deng_Color_Pallet 0x00FF80");
    cmd("click deng_same_mode");
    CTarvenixMouseDevice* m = wnd->mice()[0];
    ASSERT_TRUE(kb->syncDriven() && m->syncDriven());
    cmd("click closebtn");
    ASSERT_TRUE(waitFor([&] { return !wnd->pictureShown(); }, 2000));
    ASSERT_TRUE(waitFor([&] { return board->lightFrames() > 0 && board->lastLightFrame()[3 * kb->ledOf()[64] + 1] == 0xFF * 255 / 256; }, 3000));
    EXPECT_TRUE(waitFor([&] {
        const int frames = board->lightFrames();
        const uint64_t kbPasses = kb->previewPasses(), mousePasses = m->previewPasses();
        QTest::qWait(400);
        return board->lightFrames() == frames && kb->previewPasses() <= kbPasses + 1 && m->previewPasses() <= mousePasses + 1;
    }, 5000)) << "keyboard passes " << kb->previewPasses() << ", mouse passes " << m->previewPasses();
    EXPECT_FALSE(wnd->syncLighting().running()) << "the shared effect's clock rests";
}

} // namespace
} // namespace q9
