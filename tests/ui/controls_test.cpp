// The standard controls as a user drives them: real mouse and key events on a shown window, and the
// notifications the window gets.
#include "UiFixture.h"

#include "ui/ColorPalette.h"
#include "ui/Combo.h"
#include "ui/Containers.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/List.h"
#include "ui/Slider.h"

#include "platform/SettingsStore.h"
#include "ui/Menu.h"

#include <QComboBox>
#include <QListView>
#include <QPointer>

#include <functional>
#include <QMenu>
#include <QTimer>
#include <QLineEdit>
#include <QTest>

namespace q9 {
namespace {

using test::RecordingWindow;

// Builds c.xml, a 400 by 400 window holding one of each standard control, and shows it. Once it is
// exposed, the notifications seen while creating and showing are cleared, so each test sees only
// its own.
class Controls : public test::SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        write("c.xml", R"(<Window size="400,400"><VerticalLayout name="root">
          <HorizontalLayout height="40">
            <Button name="btn" width="80"/>
            <Option name="opt_1" group="g" width="60"/>
            <Option name="opt_2" group="g" width="60" selected="true"/>
            <CheckBox name="chk" width="90"/>
          </HorizontalLayout>
          <Slider name="sld" height="30" min="0" max="100" value="10"/>
          <Edit name="edt" height="30"/>
          <Combo name="cmb" height="30"><ListLabelElement text="a" userdata="7"/><ListLabelElement text="b" userdata="9"/></Combo>
          <List name="lst" height="90"><ListLabelElement name="row0" height="30" text="r0"/><ListLabelElement name="row1" height="30" text="r1"/></List>
          <ColorPalette name="pal" height="100"/>
          <Control/>
        </VerticalLayout></Window>)");
        ASSERT_TRUE(w.create({}, "c.xml"));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.seen.clear();
    }
    ui::Control* c(const char* name) { return w.findControl(name); }
    // Left click at at, or at the control's centre when at is null; QPoint(0,0) counts as null, so
    // a corner click must be given as some other point.
    void click(const char* name, QPoint at = {})
    {
        ui::Control* ctl = c(name);
        QTest::mouseClick(ctl, Qt::LeftButton, {}, at.isNull() ? ctl->rect().center() : at);
    }
    RecordingWindow w;
};

// Trace: the button is 80 wide in a 40 high row, so opt_1 starts at x 80. lst's top is the 40 row
// plus slider, edit and combo at 30 each, 130. The root fills the full 400 height.
TEST_F(Controls, LayoutGivesFixedSizesAndSharesTheRest)
{
    EXPECT_EQ(c("btn")->width(), 80);
    EXPECT_EQ(c("btn")->height(), 40);
    EXPECT_EQ(c("sld")->height(), 30);
    EXPECT_EQ(c("opt_1")->x(), 80);
    EXPECT_EQ(c("lst")->y(), 40 + 30 + 30 + 30);
    EXPECT_EQ(c("root")->height(), 400);
}

TEST_F(Controls, ButtonClickRaisesClickFromItself)
{
    click("btn");
    ASSERT_EQ(w.seen.size(), 1u);
    EXPECT_EQ(w.seen[0].type, "click");
    EXPECT_EQ(w.seen[0].sender, "btn");
    // Press inside, release outside: no click.
    QTest::mousePress(c("btn"), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(c("btn"), Qt::LeftButton, {}, QPoint(200, 5));
    EXPECT_EQ(w.seen.size(), 1u);
}

TEST_F(Controls, OptionsOfAGroupAreExclusiveAndOnlyTheNewOneNotifies)
{
    auto* o1 = static_cast<ui::Option*>(c("opt_1"));
    auto* o2 = static_cast<ui::Option*>(c("opt_2"));
    auto types = [&] {
        QStringList t;
        for (const auto& s : w.seen)
            t << s.type + ":" + s.sender;
        return t;
    };
    click("opt_1");
    EXPECT_TRUE(o1->isSelected());
    EXPECT_FALSE(o2->isSelected());
    // An option is clicked, then its selection changes; the option it replaced says nothing.
    EXPECT_EQ(types(), QStringList({"click:opt_1", "selectchanged:opt_1"}));
    click("opt_1"); // already selected: the click only
    EXPECT_EQ(types().size(), 3);
    EXPECT_EQ(types().last(), "click:opt_1");
    // Selected by the program with notification off: the group moves its selection, and neither
    // option sends anything.
    o2->selected(true, false);
    EXPECT_FALSE(o1->isSelected());
    EXPECT_EQ(types().size(), 3);

    w.seen.clear();
    // A CheckBox toggles on every click and notifies each time, so two clicks leave it unselected
    // with two pairs of messages.
    click("chk");
    click("chk");
    EXPECT_FALSE(static_cast<ui::Option*>(c("chk"))->isSelected());
    EXPECT_EQ(types(), QStringList({"click:chk", "selectchanged:chk", "click:chk", "selectchanged:chk"}));
}

// Dragging from near the left edge to the middle of a 0 to 100 slider gives about 50. Moves report
// movevaluechanged first, and the release reports valuechanged last.
TEST_F(Controls, SliderDragMovesThenReportsTheValue)
{
    auto* s = static_cast<ui::Slider*>(c("sld"));
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(8, 15));
    QTest::mouseMove(s, QPoint(s->width() / 2, 15));
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(s->width() / 2, 15));
    EXPECT_NEAR(s->value(), 50, 2);
    std::vector<QString> types;
    for (const auto& seen : w.seen)
        if (seen.sender == "sld")
            types.push_back(seen.type);
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types.front(), "movevaluechanged");
    EXPECT_EQ(types.back(), "valuechanged");
    s->setValue(500); // clamped to the range, silently
    EXPECT_EQ(s->value(), 100);
}

TEST_F(Controls, EditReportsFocusTypingAndReturn)
{
    auto* e = static_cast<ui::Edit*>(c("edt"));
    // Focus is parked on the button first, so giving it to the edit is a real change that raises
    // setfocus, and moving it back raises killfocus.
    c("btn")->setFocusPolicy(Qt::StrongFocus);
    c("btn")->setFocus();
    w.seen.clear();
    e->lineEdit()->setFocus();
    QTest::keyClicks(e->lineEdit(), "12");
    QTest::keyClick(e->lineEdit(), Qt::Key_Return);
    c("btn")->setFocus();
    EXPECT_EQ(e->text(), "12");
    EXPECT_TRUE(w.saw("setfocus", "edt"));
    EXPECT_TRUE(w.saw("textchanged", "edt"));
    EXPECT_TRUE(w.saw("return", "edt"));
    EXPECT_TRUE(w.saw("killfocus", "edt"));
    // A text set by the program must reach the inner line edit.
    e->setText("set by program");
    EXPECT_EQ(e->lineEdit()->text(), "set by program");
}

// selectItem(1, false) selects silently, while the default form sends one itemselect. An index out
// of range fails and keeps the current selection.
TEST_F(Controls, ComboItemsAndSelection)
{
    auto* cb = static_cast<ui::Combo*>(c("cmb"));
    ASSERT_EQ(cb->count(), 2);
    EXPECT_EQ(cb->itemUserData(1), "9");
    EXPECT_EQ(cb->findUserData("9"), 1);
    EXPECT_EQ(cb->findUserData("8"), -1);
    EXPECT_TRUE(cb->selectItem(1, false));
    EXPECT_TRUE(w.seen.empty());
    EXPECT_TRUE(cb->selectItem(0));
    ASSERT_EQ(w.seen.size(), 1u);
    EXPECT_EQ(w.seen[0].type, "itemselect");
    EXPECT_EQ(w.seen[0].sender, "cmb");
    EXPECT_FALSE(cb->selectItem(5));
    EXPECT_EQ(cb->curSel(), 0);
    // A user's pick.
    emit cb->comboBox()->activated(1);
    EXPECT_EQ(w.seen.back().type, "itemselect");
}

// The open list is made when it first opens: rows hidden before keep hidden in it, rows shown
// again show, and a list filled anew forgets the old rows' state.
TEST_F(Controls, ComboRowsHiddenBeforeTheListFirstOpensStayHidden)
{
    // Row 2 is hidden and shown again before the popup exists, so when it first opens only row 0
    // is hidden.
    auto* cb = static_cast<ui::Combo*>(c("cmb"));
    cb->addItem(QStringLiteral("c"));
    cb->setItemVisible(0, false);
    cb->setItemVisible(2, false);
    cb->setItemVisible(2, true);
    cb->comboBox()->showPopup();
    auto* list = qobject_cast<QListView*>(cb->comboBox()->view());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isRowHidden(0));
    EXPECT_FALSE(list->isRowHidden(1));
    EXPECT_FALSE(list->isRowHidden(2));
    cb->comboBox()->hidePopup();
    // After removeAll the new rows start visible, even where an old row at the same index was
    // hidden.
    cb->removeAll();
    cb->addItem(QStringLiteral("x"));
    cb->addItem(QStringLiteral("y"));
    EXPECT_FALSE(list->isRowHidden(0)) << "a new row is not the old row 0";
    EXPECT_TRUE(cb->itemVisible(0));
}

// A click selects the row and sends itemselect from the list and itemclick from the row. A double
// click sends itemactivate from the row and selects it.
TEST_F(Controls, ListRowClickSelectsAndNotifies)
{
    auto* list = static_cast<ui::List*>(c("lst"));
    click("row1");
    EXPECT_EQ(list->curSel(), 1);
    EXPECT_TRUE(w.saw("itemselect", "lst"));
    EXPECT_TRUE(w.saw("itemclick", "row1"));
    QTest::mouseDClick(c("row0"), Qt::LeftButton);
    EXPECT_TRUE(w.saw("itemactivate", "row0"));
    EXPECT_EQ(list->curSel(), 0);
    // removeAll leaves no selection, -1, and its rows are found by no look-up.
    list->removeAll();
    EXPECT_EQ(list->curSel(), -1);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(w.findControl("row0"), nullptr);
}

TEST_F(Controls, PaletteReportsThePickedColour)
{
    auto* pal = static_cast<ui::ColorPalette*>(c("pal"));
    // (1,1) rather than (0,0), which click() would treat as null and replace with the centre.
    click("pal", QPoint(1, 1)); // top left: red at full saturation
    ASSERT_TRUE(w.saw("colorchanged", "pal"));
    const QColor picked = QColor::fromRgba(pal->getSelectColor());
    EXPECT_GT(picked.red(), 230);
    EXPECT_LT(picked.green(), 40);
    // The notification's wParam carries the same colour as getSelectColor.
    EXPECT_EQ(w.seen.back().wParam, pal->getSelectColor());
    pal->setSelectColor(0xFF00FF00);
    EXPECT_EQ(QColor::fromRgba(pal->getSelectColor()).green(), 255);
}

// Ticker stops its own timer 7 from inside its third tick; the wait allows up to 2000 ms for that.
TEST_F(Controls, TimersRepeatUntilKilledAndTheWindowInitOnce)
{
    // Counts only ticks of timer 7 and kills that timer from its own handler on the third.
    struct Ticker : ui::Control {
        int ticks = 0;
        void doEvent(ui::UiEvent& e) override
        {
            if (e.type == ui::EventType::Timer && e.timerId == 7 && ++ticks == 3)
                killUiTimer(7);
        }
    };
    auto* t = new Ticker;
    static_cast<ui::Container*>(w.root())->add(t);
    // Timer id 7 with a 5 ms period.
    t->setUiTimer(7, 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return t->ticks >= 3; }, 2000));
    EXPECT_FALSE(t->uiTimerActive(7));
    QTest::qWait(40); // eight periods more: a killed timer does not tick again
    EXPECT_EQ(t->ticks, 3);
}

// Showing, hiding and showing again must raise windowinit exactly once, sent from the root
// control.
TEST(WindowInit, ArrivesOnceWithTheRootAsSender)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("w.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"(<Window size="100,100"><VerticalLayout name="root"/></Window>)");
    f.close();
    // With no SkinTest fixture here, the resource path is pointed at this test's own temporary
    // folder.
    ui::Resources::instance().setResourcePath(dir.path());
    test::RecordingWindow w;
    ASSERT_TRUE(w.create({}, "w.xml"));
    w.show();
    QTest::qWait(20);
    w.hide();
    w.show();
    QTest::qWait(20);
    int inits = 0;
    for (const auto& s : w.seen)
        inits += s.type == "windowinit" && s.sender == "root";
    EXPECT_EQ(inits, 1);
}

} // namespace
} // namespace q9

namespace q9 {
namespace {

class WindowKinds : public test::SkinTest {};

// 144 DPI is 1.5 times 96, so the 200 by 100 window becomes 300 by 150, and the 80 wide button
// becomes 120.
TEST_F(WindowKinds, DpiScalesTheWholeLayout)
{
    write("d.xml", R"(<Window size="200,100"><HorizontalLayout name="root"><Button name="b" width="80"/></HorizontalLayout></Window>)");
    test::RecordingWindow w;
    ASSERT_TRUE(w.create({}, "d.xml"));
    w.show();
    QTest::qWait(10);
    EXPECT_EQ(w.findControl("b")->width(), 80);
    w.setDpi(144);
    QTest::qWait(10);
    EXPECT_EQ(w.size(), QSize(300, 150));
    EXPECT_EQ(w.findControl("b")->width(), 120);
    EXPECT_DOUBLE_EQ(w.findControl("b")->scale(), 1.5);
}

// Three ways to end a modal run. close(5) returns 5. A click on the control named closebtn returns
// 0. A posted WM_CLOSE_MSG returns its first parameter, 3. Each run hides the window again.
TEST_F(WindowKinds, ModalRunReturnsWhatCloseWasGiven)
{
    write("m.xml", R"(<Window size="120,80"><VerticalLayout name="root"><Button name="closebtn" height="20"/></VerticalLayout></Window>)");
    test::RecordingWindow w;
    ASSERT_TRUE(w.create({}, "m.xml"));
    QTimer::singleShot(20, &w, [&] { w.close(5); });
    EXPECT_EQ(w.showModal(), 5);
    EXPECT_FALSE(w.isVisible());
    // The title-bar close button ends a modal run with 0 through the default handling.
    QTimer::singleShot(20, &w, [&] { QTest::mouseClick(w.findControl("closebtn"), Qt::LeftButton); });
    EXPECT_EQ(w.showModal(), 0);
    // A window message asks the same.
    QTimer::singleShot(20, &w, [&] { w.post(WM_CLOSE_MSG, 3, 0); });
    EXPECT_EQ(w.showModal(), 3);
}

// With textid="true", text is a key looked up in the loaded language; without it the text is shown
// as written. Separators are skipped when collecting names and texts.
TEST_F(WindowKinds, MenusCarryTheNamesAndTranslatedTexts)
{
    write("lan.xml", R"(<Language name="x"><Text id="exit_menu_text">退出</Text></Language>)");
    write("menu.xml", R"(<Menu><MenuElement name="about_menu" text="About"/><Separator/>
        <MenuElement name="exit" text="exit_menu_text" textid="true"/><MenuElement name="off" text="x" enabled="false"/></Menu>)");
    ASSERT_TRUE(ui::Resources::instance().loadLanguage("lan.xml"));
    std::unique_ptr<QMenu> menu(ui::Menu::build("menu.xml", nullptr));
    QStringList names, texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) {
            names << a->objectName();
            texts << a->text();
        }
    EXPECT_EQ(names, QStringList({"about_menu", "exit", "off"}));
    EXPECT_EQ(texts, QStringList({"About", "退出", "x"}));
    EXPECT_FALSE(menu->actions().last()->isEnabled());
}

// Q9ZEN_CONFIG_DIR points the store at a temporary folder, so an unset value reads as the given
// default, -1.
TEST(SettingsStore, KeepsValuesUnderTheProductKey)
{
    QTemporaryDir dir;
    qputenv("Q9ZEN_CONFIG_DIR", dir.path().toUtf8());
    EXPECT_EQ(settings::readInt(settings::productKey(), "LANGUAGE", -1), -1);
    settings::writeInt(settings::productKey(), "LANGUAGE", 2);
    EXPECT_EQ(settings::readInt(settings::productKey(), "LANGUAGE", -1), 2);
    EXPECT_EQ(settings::productKey(), "SOFTWARE/Q9 Zen 1K Gaming Mouse");
    qunsetenv("Q9ZEN_CONFIG_DIR");
}

} // namespace
} // namespace q9

namespace q9 {
namespace {

// A handler that rebuilds the list holding the control whose notification it handles: the sender
// must live until its own event has returned, and be gone from the window at once.
struct RebuildCase {
    const char* name;
    const char* rowXml;   // the control in the row, named "victim"
    const char* type;     // the notification whose handler rebuilds the list
    std::function<void(ui::Control* victim, ui::Control* elsewhere)> act;
};

// Shows each parameter in test output by its case name.
void PrintTo(const RebuildCase& c, std::ostream* os) { *os << c.name; }

// On the first trigger notification from victim, empties lst and adds one row named fresh. It then
// records whether the sender still exists and whether a look-up still finds it. rebuilds keeps it
// from rebuilding a second time.
class RebuildingWindow : public test::RecordingWindow {
public:
    QString trigger;
    // QPointer becomes null once the control is deleted, which is how the test sees when it goes.
    QPointer<ui::Control> senderSeen;
    bool senderAliveAfterRebuild = false;
    bool senderFoundAfterRebuild = true;
    int rebuilds = 0;

    void notify(ui::TNotify& msg) override
    {
        // Recorded first, so seen holds the notification even when this handler rebuilds the list.
        test::RecordingWindow::notify(msg);
        if (msg.type != trigger || !msg.sender || msg.sender->name() != QLatin1String("victim") || rebuilds > 0)
            return;
        ++rebuilds;
        senderSeen = msg.sender;
        auto* list = static_cast<ui::List*>(findControl("lst"));
        list->removeAll();
        auto* fresh = new ui::ListLabelElement;
        fresh->setName("fresh");
        list->add(fresh);
        senderAliveAfterRebuild = !senderSeen.isNull();
        senderFoundAfterRebuild = findControl("victim") != nullptr;
    }
};

class ControlLifetime : public test::SkinTest, public testing::WithParamInterface<RebuildCase> {};

TEST_P(ControlLifetime, AHandlerRebuildingTheListOfTheSenderLeavesTheSenderAliveUntilItsEventReturns)
{
    const RebuildCase& c = GetParam();
    write("r.xml", QByteArray(R"(<Window size="300,200"><VerticalLayout name="root">
          <Button name="elsewhere" height="30"/>
          <List name="lst" height="120"><ListContainerElement name="row" height="40">)")
                       + c.rowXml + R"(</ListContainerElement></List></VerticalLayout></Window>)");
    RebuildingWindow w;
    w.trigger = QString::fromLatin1(c.type);
    ASSERT_TRUE(w.create({}, "r.xml"));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ui::Control* victim = w.findControl("victim");
    ASSERT_NE(victim, nullptr);
    w.findControl("elsewhere")->setFocusPolicy(Qt::StrongFocus);

    // Drives victim with real input, so its notification arrives from inside its own event
    // handling.
    c.act(victim, w.findControl("elsewhere"));

    ASSERT_EQ(w.rebuilds, 1) << "the " << c.type << " notification came";
    EXPECT_TRUE(w.senderAliveAfterRebuild) << "deleted while its own event was still running";
    EXPECT_FALSE(w.senderFoundAfterRebuild) << "a control taken away is found by no look-up";
    ASSERT_FALSE(w.senderSeen.isNull());
    EXPECT_FALSE(w.senderSeen->isVisible());
    EXPECT_NE(w.senderSeen->window(), &w) << "detached from the window at once";
    auto* list = static_cast<ui::List*>(w.findControl("lst"));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->getItemAt(0)->name(), "fresh");
    // Once the event loop is back, the control is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.senderSeen.isNull(); }, 5000));
}

// The same centre default as Controls::click, for lambdas that have no fixture to call.
void clickAt(ui::Control* c, QPoint at = {}) { QTest::mouseClick(c, Qt::LeftButton, {}, at.isNull() ? c->rect().center() : at); }

// One case for each control kind that notifies from inside its own event. The cases are an edit
// losing focus and taking Return, a click on a button and on a check box, an option's selection, a
// slider on release and while dragging, and a combo pick.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ControlLifetime,
    testing::Values(
        RebuildCase{"EditLosingFocus", R"(<Edit name="victim" width="120"/>)", "killfocus",
                    [](ui::Control* v, ui::Control* elsewhere) {
                        auto* e = static_cast<ui::Edit*>(v);
                        e->lineEdit()->setFocus();
                        QTest::keyClicks(e->lineEdit(), "999999");
                        elsewhere->setFocus();
                    }},
        RebuildCase{"EditReturn", R"(<Edit name="victim" width="120"/>)", "return",
                    [](ui::Control* v, ui::Control*) {
                        auto* e = static_cast<ui::Edit*>(v);
                        e->lineEdit()->setFocus();
                        QTest::keyClick(e->lineEdit(), Qt::Key_Return);
                    }},
        RebuildCase{"ButtonClick", R"(<Button name="victim" width="80"/>)", "click",
                    [](ui::Control* v, ui::Control*) { clickAt(v); }},
        RebuildCase{"OptionSelection", R"(<Option name="victim" group="g" width="80"/>)", "selectchanged",
                    [](ui::Control* v, ui::Control*) { clickAt(v); }},
        RebuildCase{"CheckBoxClick", R"(<CheckBox name="victim" width="80"/>)", "click",
                    [](ui::Control* v, ui::Control*) { clickAt(v); }},
        RebuildCase{"SliderLetGo", R"(<Slider name="victim" width="200" min="0" max="100" value="10"/>)", "valuechanged",
                    [](ui::Control* v, ui::Control*) {
                        QTest::mousePress(v, Qt::LeftButton, {}, QPoint(8, 20));
                        QTest::mouseMove(v, QPoint(100, 20));
                        QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(100, 20));
                    }},
        RebuildCase{"SliderDrag", R"(<Slider name="victim" width="200" min="0" max="100" value="10"/>)", "movevaluechanged",
                    [](ui::Control* v, ui::Control*) {
                        // The same gesture as SliderLetGo, but here the move, not the release,
                        // triggers the rebuild.
                        QTest::mousePress(v, Qt::LeftButton, {}, QPoint(8, 20));
                        QTest::mouseMove(v, QPoint(100, 20));
                        QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(100, 20));
                    }},
        RebuildCase{"ComboPick",
                    R"(<Combo name="victim" width="120"><ListLabelElement text="a"/><ListLabelElement text="b"/></Combo>)",
                    "itemselect",
                    [](ui::Control* v, ui::Control*) { emit static_cast<ui::Combo*>(v)->comboBox()->activated(1); }}),
    [](const testing::TestParamInfo<RebuildCase>& i) { return std::string(i.param.name); });

// Also the contrast: removeAll outside any notification deletes its rows at once.
TEST_F(Controls, ARowRemovedByTheClickOnItselfOutlivesItsClick)
{
    // The row's own click (list rows are the commonest senders that their handlers rebuild).
    RebuildingWindow rw;
    write("l.xml", R"(<Window size="200,200"><VerticalLayout name="root">
          <List name="lst" height="120"><ListLabelElement name="victim" height="30" text="r0"/></List></VerticalLayout></Window>)");
    rw.trigger = "itemclick";
    ASSERT_TRUE(rw.create({}, "l.xml"));
    rw.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rw));
    QTest::mouseClick(rw.findControl("victim"), Qt::LeftButton);
    ASSERT_EQ(rw.rebuilds, 1);
    EXPECT_TRUE(rw.senderAliveAfterRebuild);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rw.senderSeen.isNull(); }, 5000));
    // Outside any notification a removal deletes at once.
    auto* list = static_cast<ui::List*>(rw.findControl("lst"));
    // Guards the fresh row so the test sees removeAll delete it without returning to the event
    // loop.
    QPointer<ui::Control> fresh = list->getItemAt(0);
    list->removeAll();
    EXPECT_TRUE(fresh.isNull());
}

} // namespace
} // namespace q9
