// The mouse pad as a user meets it: its tab comes and goes with the cable, its page has only the
// lighting, what the user sets reaches its light record byte for byte, a change made on the pad
// itself is read back, and the picture runs the pad's effects.
#include "controls/KeyControls.h"
#include "device/pad/MousePadDevice.h"
#include "editors/LightEditor.h"
#include "sim/MousePadEmulator.h"
#include "ui/Label.h"

#include "ShellFixture.h"

namespace q9 {
namespace {

// Fixture for the pad's page. Tests that start the program themselves must set board before
// calling record() or other helpers that use it; startWithPad sets it.
class MousePadPage : public test::Shell {
protected:
    // The pad on the bus, made the first time.
    sim::MousePadEmulator* emulator()
    {
        // Returns a pad already among the simulation's devices, so the one that start("mousepad")
        // created is reused and a second pad is never put on the bus.
        for (auto& d : simulation->devices)
            if (auto* p = dynamic_cast<sim::MousePadEmulator*>(d.get()))
                return p;
        // The simulation's device list owns the new emulator through its unique_ptr; the raw
        // pointer returned stays valid while that entry remains.
        auto p = std::make_unique<sim::MousePadEmulator>(simulation->bus);
        auto* raw = p.get();
        simulation->devices.push_back(std::move(p));
        return raw;
    }
    // Null until the pad's page has been made. The first test checks this before the cable is ever
    // plugged.
    CTarvenixMousePadDevice* pad()
    {
        for (auto* t : wnd->tabs())
            if (auto* p = dynamic_cast<CTarvenixMousePadDevice*>(t->device()))
                return p;
        return nullptr;
    }
    // Each helper looks the pad up again. With no pad, padTab is null and padTabShown is false, so
    // neither dereferences null.
    app::CDeviceOptionUI* padTab() { return pad() ? static_cast<app::CDeviceOptionUI*>(pad()->tab()) : nullptr; }
    bool padTabShown() { return padTab() && padTab()->tabVisible(); }
    // Started with the pad plugged: its page is made and read.
    void startWithPad(const std::string& others = "")
    {
        // Extra devices go first, so "mouse" becomes "mouse,mousepad".
        start(others.empty() ? "mousepad" : others + ",mousepad");
        board = emulator();
        // Waits up to 3000 ms for any command with code 0x05 to reach the emulator; the test takes
        // that as the pad having been read.
        ASSERT_TRUE(waitFor([&] { return !board->receivedCommands(0x05).empty(); }, 3000)) << "the pad was read";
        ASSERT_NE(pad(), nullptr);
        auto all = wnd->tabs();
        // Selects the pad's tab by its index in the window's tab list. The check that follows
        // confirms the pad became the current device.
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i]->device() == pad())
                wnd->ShowTab(int(i), true, true);
        ASSERT_EQ(wnd->currentDevice(), pad());
    }
    std::vector<uint8_t> record() const
    {
        // Takes bytes 0 to 20 of the emulator's settings memory, which is profile 0's light record
        // at address 0. Profile 1's record starts at 64, as a later test shows.
        const auto m = board->settingsMemory();
        return {m.begin(), m.begin() + 21};
    }
    ui::Control* control(const char* name) { return ui::Window::findSubControlByName(pad(), QString::fromLatin1(name)); }

    sim::MousePadEmulator* board = nullptr;
};

// Plugs and unplugs twice, with the round number in the trace, so that both the first arrival and
// a return of the same pad are checked.
TEST_F(MousePadPage, ItsTabComesAndGoesWithTheCableOnOnePage)
{
    start("mouse");
    ASSERT_TRUE(synced());
    EXPECT_EQ(pad(), nullptr) << "the pad's page is made when the pad first arrives";
    // Counted before the first plug. After each plug the count must be exactly one more, which
    // shows the page made in round 0 is reused in round 1.
    const size_t tabsBefore = wnd->tabs().size();
    board = emulator();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Clears what was received at the start of each round, so the 0x03 wait sees only this
        // round's synchronisation.
        board->clearReceived();
        board->plugCable();
        ASSERT_TRUE(waitFor([&] { return padTabShown(); }, 2000));
        EXPECT_EQ(wnd->tabs().size(), tabsBefore + 1) << "one page, made once";
        EXPECT_TRUE(mouseTab()->tabVisible());
        EXPECT_EQ(wnd->currentDevice(), wnd->mice()[0]) << "the pad's arrival does not take the mouse's place";
        ASSERT_TRUE(waitFor([&] { return !board->receivedCommands(0x03).empty(); }, 3000)) << "synchronised";
        EXPECT_TRUE(pad()->commandChannel().isOpen());
        EXPECT_TRUE(pad()->readerRunning(false)) << "its event interface is read";
        board->unplugCable();
        ASSERT_TRUE(waitFor([&] { return !padTabShown(); }, 2000));
        EXPECT_FALSE(pad()->commandChannel().isOpen());
        EXPECT_TRUE(mouseTab()->tabVisible());
    }
    // Counted over both rounds.
    EXPECT_EQ(board->framingErrors(), 0);
}

TEST_F(MousePadPage, AloneItsTabIsTheCurrentOneAndItsPageHasOnlyTheLighting)
{
    start();
    EXPECT_TRUE(overlayShown());
    board = emulator();
    board->plugCable();
    ASSERT_TRUE(waitFor([&] { return padTabShown(); }, 2000));
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(wnd->currentDevice(), pad());
    for (const char* hidden : {"key_Op_tab", "macro_Op_tab", "system_Op_tab", "cursor_Op_tab"})
        EXPECT_FALSE(control(hidden)->isVisibleTo(pad())) << hidden;
    auto* lighting = qobject_cast<ui::Option*>(control("deng_Op_tab"));
    ASSERT_NE(lighting, nullptr);
    EXPECT_TRUE(lighting->isVisibleTo(pad()));
    EXPECT_TRUE(lighting->isSelected());
    // Each existing button that shows its light layer adds 1 (a bool converted to int). The 15
    // expected matches the 15 zones the picture test walks.
    int bound = 0;
    for (auto* b : pad()->lightButtons())
        bound += b && b->lightLayerShown();
    EXPECT_EQ(bound, 15);
    EXPECT_TRUE(pad()->keyButtons().empty());
    ASSERT_NE(pad()->lightEditor(), nullptr);
    EXPECT_EQ(pad()->lightEditor()->lightKind(), int(KindMousePad));
    board->unplugCable();
    ASSERT_TRUE(waitFor([&] { return !padTabShown(); }, 2000));
    EXPECT_TRUE(overlayShown());
    EXPECT_EQ(wnd->currentDevice(), nullptr);
}

TEST_F(MousePadPage, TheDefaultProfileReachesTheRecordByteForByteAndThePadsOwnBytesStay)
{
    startWithPad();
    const std::vector<uint8_t> before = record();
    board->clearReceived();
    cmd("answer 1");
    cmd("click profile_fun_spread_btn");
    cmd("click device_reset_btn");
    CBasicProfiledata defaults;
    defaults.LoadDeviceSection(pad()->defaultProfilePath());
    const LightInfoRecord d = defaults.GetLightInfo();
    ASSERT_LT(d.selectItem, pad()->effectCodes().size());
    // Bytes 1 to 8 are built from the default profile. Byte 1 is effectCodes[selectItem]. Byte 3
    // is 4 - speed, so speed 4 gives 0 and speed 1 gives 3. Byte 5 is multiColor, and bytes 6 to 8
    // are red, green and blue.
    std::vector<uint8_t> expected = before; // byte 0, byte 4 and bytes 9-20 as the pad had them
    expected[1] = uint8_t(pad()->effectCodes()[d.selectItem]);
    expected[2] = d.light;
    expected[3] = uint8_t(4 - d.speed);
    expected[5] = d.multiColor;
    expected[6] = d.red, expected[7] = d.green, expected[8] = d.blue;
    EXPECT_NE(expected, before) << "the default profile differs from the pad's factory light";
    EXPECT_EQ(record(), expected);
    // One transaction around one 21-byte write at address 0.
    const auto writes = board->receivedCommands(0x06);
    ASSERT_EQ(writes.size(), 1u);
    // bytes[4] is the write's length. bytes[5] and bytes[6] form the address, low byte first, so
    // address 64 would read 0x40, 0x00.
    EXPECT_EQ(writes[0].bytes[4], 21);
    EXPECT_EQ(writes[0].bytes[5] | writes[0].bytes[6] << 8, 0);
    // Once the write is done, no transaction may be left open, and no write may have been sent
    // outside one.
    EXPECT_FALSE(board->inTransaction());
    EXPECT_EQ(board->writesOutsideTransaction(), 0);
}

TEST_F(MousePadPage, TheLightingEditorWritesTheRecordAndTheHeldRecordKeepsTheRow)
{
    startWithPad();
    struct Step {
        const char* command;
        std::vector<std::pair<int, int>> bytes; // (byte, value) afterwards
    };
    // After each command, the bytes listed are checked. Pairs after the first re-check bytes set
    // by earlier steps: for example, the light step confirms that bytes 1 and 3 kept 4 and 4. The
    // colour 0x102030 splits into red 0x10, green 0x20 and blue 0x30, and multiColor drops to 0.
    const Step steps[] = {
        {"item light_combo_modeSelect 4", {{1, 4}}},
        {"value deng_speed_slider 0", {{3, 4}, {1, 4}}},    // speed 0 goes as 4; the code stays
        {"value deng_light_slider 1", {{2, 1}, {1, 4}, {3, 4}}},
        {"colour deng_Color_Pallet 0x102030", {{6, 0x10}, {7, 0x20}, {8, 0x30}, {5, 0}}},
        {"value deng_speed_slider 4", {{3, 0}}},
        {"item light_combo_modeSelect 8", {{1, 8}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        ASSERT_TRUE(cmd(QString::fromLatin1(s.command)));
        const auto r = record();
        for (auto [at, value] : s.bytes)
            EXPECT_EQ(r[size_t(at)], value) << "byte " << at;
    }
    // The row the pad holds and the profile on disk both show item 8. The profile keeps speed 4 as
    // set on the slider, while record byte 3 holds its inverse, 0.
    EXPECT_EQ(pad()->record()[1], 8) << "held as the row";
    CBasicProfiledata doc;
    doc.LoadDeviceSection(pad()->profilePath());
    EXPECT_EQ(doc.GetLightInfo().selectItem, 8);
    EXPECT_EQ(doc.GetLightInfo().speed, 4);
}

TEST_F(MousePadPage, AChangeMadeOnThePadIsReadBackAndShown)
{
    startWithPad();
    cmd("item light_combo_modeSelect 2");
    ASSERT_EQ(record()[1], 2);
    // The pad's own button: the next effect, at speed byte 0, and the event that tells the host.
    board->setSettingsBytes(3, {0});
    board->clearReceived();
    ASSERT_TRUE(board->pressLightButton());
    ASSERT_TRUE(waitFor([&] { return pad()->lightEditor()->GetMode() == 3; }, 3000));
    EXPECT_EQ(pad()->lightEditor()->GetSpeed(), 4);
    EXPECT_EQ(pad()->lightState().selectItem, 3);
    // A record that was read must cause no 0x06 write.
    EXPECT_TRUE(board->receivedCommands(0x06).empty()) << "what was read is not written back";
    CBasicProfiledata doc;
    doc.LoadDeviceSection(pad()->profilePath());
    EXPECT_EQ(doc.GetLightInfo().selectItem, 3) << "kept in the profile";
    // Another event code changes nothing.
    board->clearReceived();
    // A different event code. The test waits a fixed 700 ms because nothing should happen, then
    // checks that no 0x05 read followed.
    ASSERT_TRUE(board->sendEvent(0x0404));
    QTest::qWait(700);
    EXPECT_TRUE(board->receivedCommands(0x05).empty());
}

// On its on-board profile 1 the pad's record is read from, and written to, profile 1's place:
// profile 0's record is neither shown nor overwritten.
TEST_F(MousePadPage, OnProfileOneThePadsRecordIsReadAndWrittenAtProfileOnesPlace)
{
    startWithPad();
    const auto memory = [&] { return board->settingsMemory(); };
    // Profile 1's record as laid out at 64: effect code 5, colour 0x11, 0x22, 0x33, then 0xA9 to
    // 0xB4 in bytes 9 to 20.
    std::vector<uint8_t> second = {1, 5, 4, 2, 0x07, 0, 0x11, 0x22, 0x33};
    for (uint8_t b = 9; b < 21; ++b)
        second.push_back(uint8_t(0xA0 + b)); // the pad's own bytes
    board->setSettingsBytes(64, second);
    board->setCurrentProfile(1);
    const std::vector<uint8_t> before = memory();
    // Snapshot of profile 0's bytes 1 to 20, taken before anything on profile 1 changes.
    const std::vector<uint8_t> first(before.begin() + 1, before.begin() + 21);
    ASSERT_TRUE(board->pressLightButton()); // the pad's button on profile 1: effect 5 to 6
    ASSERT_TRUE(waitFor([&] { return pad()->lightState().red == 0x11; }, 3000)) << "profile 1's record is read";
    EXPECT_EQ(pad()->lightState().green, 0x22);
    EXPECT_EQ(pad()->lightState().blue, 0x33);
    EXPECT_EQ(int(pad()->effectCodes().at(pad()->lightState().selectItem)), 6);

    board->clearReceived();
    ASSERT_TRUE(cmd("item light_combo_modeSelect 4"));
    const auto writes = board->receivedCommands(0x06);
    ASSERT_EQ(writes.size(), 1u);
    // The write address is 64, the same place the record was read from.
    EXPECT_EQ(writes[0].bytes[5] | writes[0].bytes[6] << 8, 64) << "written where it was read";
    const auto after = memory();
    // Byte 65 is byte 1 of profile 1's record, the effect code for combo item 4.
    EXPECT_EQ(after[65], 4);
    // Bytes 73 to 84 are the twelve bytes 9 to 20 of profile 1's record. They must equal 0xA9 to
    // 0xB4 as planted.
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + 73, after.begin() + 85), std::vector<uint8_t>(second.begin() + 9, second.end()))
        << "the pad's own bytes stay";
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + 1, after.begin() + 21), first) << "profile 0's record is untouched";
}

TEST_F(MousePadPage, ThePictureRunsThePadsRunningLight)
{
    startWithPad();
    cmd("value deng_light_slider 4");
    cmd("value deng_speed_slider 4");
    cmd("item light_combo_modeSelect 6");
    // A zone counts as lit when the low 8 bits of its colour are non-zero.
    auto lit = [&](int zone) { return (pad()->zoneColor(zone) & 0xFF) > 0; };
    ASSERT_TRUE(waitFor([&] { return lit(0); }, 2000));
    // Zone 5 must light while zone 0 is dark, which shows the pulse moved rather than all zones
    // being lit at once.
    ASSERT_TRUE(waitFor([&] { return lit(5) && !lit(0); }, 3000)) << "the pulse moves on and zone 0 fades";
    // The picture's light buttons follow.
    ASSERT_TRUE(waitFor([&] { return pad()->lightButtons()[5]->lightBrightness() > 0; }, 2000));
    cmd("item light_combo_modeSelect 8");
    ASSERT_TRUE(waitFor([&] {
        // Item 8 must leave all 15 zones dark.
        for (int z = 0; z < 15; ++z)
            if (lit(z))
                return false;
        return true;
    }, 2000)) << "off";
}

TEST_F(MousePadPage, ThePowerReportNamesThePhoneOnTheCharger)
{
    startWithPad();
    auto* item = dynamic_cast<app::CMpDevicePowerUI*>(pad()->powerItem());
    ASSERT_NE(item, nullptr);
    ui::Control* phone = ui::Window::findSubControlByName(item, QStringLiteral("device_phone_type"));
    ASSERT_NE(phone, nullptr);
    // Type 9 has no image of its own and shows the same picture as 0. pollPower is called after
    // each setPhone, so the image reflects that type.
    const std::pair<uint8_t, const char*> cases[] = {
        {2, "Phone_type_samsung"}, {1, "Phone_type_iphone"}, {0, "Phone_type_no_device"}, {9, "Phone_type_no_device"}};
    for (auto [type, name] : cases) {
        board->setPhone(type);
        pad()->pollPower();
        EXPECT_EQ(phone->bkImage(), QStringLiteral("file='power/%1.png'").arg(QLatin1String(name))) << int(type);
    }
}

} // namespace
} // namespace q9
