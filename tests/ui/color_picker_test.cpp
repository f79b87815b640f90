// The colour picker: typed components, presets, favourites that persist in the user's colour
// options file, and the stage colour it hands to the mouse.
#include "app/ColorSelect.h"
#include "app/DialogService.h"
#include "app/MainWnd.h"
#include "app/Startup.h"
#include "device/mouse/MouseDevice.h"
#include "profile/JsonAccess.h"
#include "profile/JsonFile.h"
#include "sim/MouseEmulator.h"
#include "sim/Simulation.h"
#include "ui/ColorPalette.h"
#include "ui/Label.h"
#include "ui/Resources.h"

#include "support/SimulatedProgram.h"

#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace q9 {
namespace {

// Each test gets its own temporary folder, named through Q9ZEN_DATA_DIR, and a freshly loaded
// application skin.
class Picker : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        qputenv("Q9ZEN_DATA_DIR", data.path().toUtf8());
        // Drops resources an earlier test loaded before the application skin is set up.
        ui::Resources::instance().release();
        app::setupSkinResources(QStringLiteral(Q9_APP_DIR "/skin/"));
    }
    void TearDown() override
    {
        // The picker goes first, while the resources it was built from are still loaded.
        picker.reset();
        ui::Resources::instance().release();
        qunsetenv("Q9ZEN_DATA_DIR");
    }
    // Replaces any picker already open with a new one on the PalletDialog layout; the default
    // colour is 0xFF102030.
    void open(QRgb colour = 0xFF102030)
    {
        picker = std::make_unique<app::CColorSelectWnd>();
        picker->ShowColour(colour); // before creation: the colour the window opens with
        ASSERT_TRUE(picker->create(QStringLiteral("PalletDialog")));
        // Given again once the window's controls exist.
        picker->ShowColour(colour);
    }
    // Sends a notification as if from the named control. For a SelectChanged from an Option, the
    // option is first selected without a notification of its own, as a user's click would have
    // left it.
    void send(const QString& type, const QString& control)
    {
        ui::TNotify m{type, picker->findControl(control), 0, 0, 0};
        ASSERT_NE(m.sender, nullptr) << control.toStdString();
        if (auto* o = qobject_cast<ui::Option*>(m.sender); o && type == ui::notify::SelectChanged)
            o->selected(true, false);
        picker->notify(m);
    }
    // Typing is mimicked by setting the text and then sending KillFocus, the point at which the
    // picker reads the field.
    void type(const char* edit, const QString& text)
    {
        picker->findControl(QString::fromLatin1(edit))->setText(text);
        send(ui::notify::KillFocus, QString::fromLatin1(edit));
    }
    // Reads the favourites array from the options file on disk, so the tests see what was saved,
    // not what the window holds.
    Json::Value favourites() const
    {
        const Json::Value file = ReadJsonFile(app::CColorSelectWnd::optionsPath());
        return Member(Member(file, "coloroptioninfo"), "palletDialogcollectcoloroption");
    }

    QTemporaryDir data;
    std::unique_ptr<app::CColorSelectWnd> picker;
};

// Trace of the first case: r 10, g 300, b 20. g is held to 255, giving 0xFF0AFF14, and the field
// is rewritten as 255. In the second case an empty g reads as 0 and is shown as 0.
TEST_F(Picker, TypedComponentsAreHeldTo255AndEmptyReadsZero)
{
    open();
    struct Case {
        const char* r;
        const char* g;
        const char* b;
        QRgb colour;
        const char* shownG;
    };
    const Case cases[] = {{"10", "300", "20", 0xFF0AFF14, "255"}, {"1", "", "2", 0xFF010002, "0"}, {"255", "128", "0", 0xFFFF8000, "128"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.g);
        picker->findControl("color_edit_r")->setText(c.r);
        picker->findControl("color_edit_b")->setText(c.b);
        type("color_edit_g", c.g);
        EXPECT_EQ(picker->currentColour(), c.colour);
        EXPECT_EQ(picker->findControl("color_edit_g")->text(), c.shownG);
        EXPECT_EQ(picker->findControl("color_show_btn")->bkColor(), c.colour);
    }
}

// A favourite slot picked by the user takes every colour chosen after; with none picked (just
// after opening) no slot changes; an empty slot changes nothing when picked; filled slots come
// back at the next opening.
TEST_F(Picker, FavouritesAreFilledOnlyWhenPickedAndSurviveARestart)
{
    open();
    send(ui::notify::SelectChanged, "color_option_4"); // a preset, no favourite picked
    // Slot 3 of the saved array; an empty UserData is the unfilled mark.
    EXPECT_TRUE(favourites()[3]["UserData"].asString().empty());
    const QRgb preset = picker->findControl("color_option_4")->bkColor();
    EXPECT_EQ(picker->currentColour(), preset);

    send(ui::notify::SelectChanged, "collect_color_option_5"); // empty: the colour stays
    EXPECT_EQ(picker->currentColour(), preset);
    // Picking an empty favourite must leave the options file unchanged byte for byte.
    const std::string before = ReadFileText(app::CColorSelectWnd::optionsPath());
    send(ui::notify::SelectChanged, "collect_color_option_3");
    EXPECT_EQ(ReadFileText(app::CColorSelectWnd::optionsPath()), before);
    type("color_edit_r", "0"); // now slot 3 takes the colour
    const QRgb typed = picker->currentColour();
    // UserData "1" marks a filled slot, and color holds the full ARGB value as hexadecimal text.
    EXPECT_EQ(favourites()[3]["UserData"].asString(), "1");
    EXPECT_EQ(QString::fromStdString(favourites()[3]["color"].asString()).toUInt(nullptr, 16), typed);

    open(0xFF000000); // the next opening
    ui::Control* slot = picker->findControl("collect_color_option_3");
    EXPECT_EQ(slot->bkColor(), typed);
    EXPECT_EQ(slot->userData(), "1");
    // Unfilled slots open white.
    EXPECT_EQ(picker->findControl("collect_color_option_5")->bkColor(), 0xFFFFFFFF);
    send(ui::notify::SelectChanged, "collect_color_option_3");
    EXPECT_EQ(picker->currentColour(), typed);
}

// A stored slot is restored only when its UserData is "1". Slot 1 has a colour but an empty mark,
// so it opens white.
TEST_F(Picker, AStoredSlotIsFilledOnlyWithItsMark)
{
    Json::Value file;
    file["coloroptioninfo"]["palletDialogcollectcoloroption"][0]["color"] = "FF00FF00";
    file["coloroptioninfo"]["palletDialogcollectcoloroption"][0]["UserData"] = "1";
    file["coloroptioninfo"]["palletDialogcollectcoloroption"][1]["color"] = "FF00FF00";
    file["coloroptioninfo"]["palletDialogcollectcoloroption"][1]["UserData"] = "";
    ASSERT_EQ(WriteJsonFile(app::CColorSelectWnd::optionsPath(), file), 0);
    open();
    EXPECT_EQ(picker->findControl("collect_color_option_0")->bkColor(), 0xFF00FF00);
    EXPECT_EQ(picker->findControl("collect_color_option_1")->bkColor(), 0xFFFFFFFF);
}

// Each button is clicked from a timer 30 ms into the modal run. Only okbtn returns 1, and then
// Result is the colour the picker opened with; closebtn and laterbtn return 0.
TEST_F(Picker, OkHandsBackThePreviewsColourAndCloseHandsBackNothing)
{
    for (const char* button : {"okbtn", "closebtn", "laterbtn"}) {
        SCOPED_TRACE(button);
        open(0xFF336699);
        QTimer::singleShot(30, [&] { send(ui::notify::Click, QString::fromLatin1(button)); });
        const int r = picker->showModal();
        EXPECT_EQ(r, std::string(button) == "okbtn" ? 1 : 0);
        if (r == 1) {
            EXPECT_EQ(picker->Result(), 0xFF336699);
        }
    }
}

// A look at the shown picker in English after 100 ms. The only check is that the grab is the
// window's size in device pixels; the image is saved to the temporary folder.
TEST_F(Picker, TheOpenPickerLooksFinished)
{
    ui::Resources::instance().loadLanguage("lan_en.xml");
    open(0xFF00C2FF);
    picker->show();
    QTest::qWait(100);
    const QImage shot = picker->grab().toImage();
    EXPECT_EQ(shot.size(), picker->size() * picker->devicePixelRatio());
    shot.save(QDir::temp().filePath("q9zen-colour-picker.png"));
}

} // namespace
} // namespace q9
