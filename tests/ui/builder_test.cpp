/*
 * Tests for the XML dialog builder, run through a RecordingWindow on files written with write().
 * The builds cover styles, includes, hidden controls, a registry of classes and a window factory
 * callback. Errors are traced with file and line while the rest of the file still builds, and
 * missing or empty files build nothing. A subtree can be built into a parent with no callback. A
 * root can be made alone and filled later, including content made on first show. Each test writes
 * its XML first, then creates a window or calls DialogBuilder directly, and looks controls up by
 * name.
 */
#include "UiFixture.h"

#include "controls/Registration.h"
#include "ui/Builder.h"
#include "ui/Containers.h"
#include "ui/Label.h"

#include <QCoreApplication>

namespace q9 {
namespace {

using test::RecordingWindow;

// Empty fixture: the skin setup and the write and traced helpers the tests use are taken from
// SkinTest.
class Builder : public test::SkinTest {};

// A program control class the UI layer does not know.
class ProgramWidget : public ui::Label {
public:
    // Its own class name rather than the one inherited from Label.
    QString getClass() const override { return QStringLiteral("ProgramWidget"); }
    // Set only by doInit, so a test can tell whether the builder initialised the control it got
    // from the window's factory.
    bool inited = false;
    void doInit() override { inited = true; }
};

// One build through the resource index. The id XML_T maps to t.xml. The tag RegisteredThing is
// expected to resolve to the class registered as CRegisteredThingUI. ProgramWidget comes only from
// the factory. The Include adds part.xml's controls to the same tree.
TEST_F(Builder, BuildsLayoutsWithCallbackRegistryStylesAndIncludes)
{
    // Registered in the CRegisteredThingUI form while the XML below uses the bare RegisteredThing
    // tag; the test expects that tag to find this registration.
    ui::RegistControl(QStringLiteral("CRegisteredThingUI"), [] { return new ui::Label; });
    // The index maps the layout id XML_T to t.xml, and create() below is given the id, not a file
    // name.
    write("res.xml", R"(<Res><Layout id="XML_T" file="t.xml"/></Res>)");
    // Written with a forward slash while t.xml's Include names it with a backslash; the include
    // must still be found.
    write("XML/part.xml", R"(<Window><HorizontalLayout name="included"><Label name="inside"/></HorizontalLayout></Window>)");
    // The style gives height 40 and text colour 0xFF112233, and the Label using it keeps its own
    // text attribute.
    write("t.xml", R"(<Window size="300,200">
      <Style name="big" height="40" textcolor="#FF112233"/>
      <VerticalLayout name="root">
        <Label name="styled" style="big" text="hello"/>
        <ProgramWidget name="mine"/>
        <RegisteredThing name="registered"/>
        <Include source="XML\part.xml"/>
        <Label name="hidden" visible="false"/>
      </VerticalLayout></Window>)");
    // Reads res.xml so that XML_T can be looked up; if that fails, nothing below can work.
    ASSERT_TRUE(ui::Resources::instance().loadResourceIndex());
    RecordingWindow w;
    // Asked for each class by its tag name; nullptr leaves the class to the builder's own
    // registry, which is how RegisteredThing still gets built while only ProgramWidget comes from
    // here.
    w.factory = [](const QString& cls) -> ui::Control* {
        return cls.compare("programwidget", Qt::CaseInsensitive) == 0 ? new ProgramWidget : nullptr;
    };
    ASSERT_TRUE(w.create({}, "XML_T"));
    // The Window size attribute 300,200 is kept as the initial size in units.
    EXPECT_EQ(w.initialSizeUnits(), QSize(300, 200));
    auto* styled = w.findControl("styled");
    ASSERT_NE(styled, nullptr);
    EXPECT_EQ(styled->fixedHeight(), 40);
    EXPECT_EQ(styled->textColor(), 0xFF112233u);
    EXPECT_EQ(styled->text(), "hello");
    auto* mine = dynamic_cast<ProgramWidget*>(w.findControl("mine"));
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->inited); // initialised once the whole tree was built
    EXPECT_NE(w.findControl("registered"), nullptr);
    EXPECT_NE(w.findControl("inside"), nullptr);
    // visible="false" still builds the control, only hidden.
    EXPECT_TRUE(w.findControl("hidden")->isHidden());
    EXPECT_EQ(w.findControl("missing"), nullptr);
    // Searches below a given control only; a null start yields null rather than failing.
    EXPECT_EQ(ui::Window::findSubControlByName(w.findControl("included"), "inside")->name(), "inside");
    EXPECT_EQ(ui::Window::findSubControlByName(nullptr, "inside"), nullptr);
}

TEST_F(Builder, ReportsFileAndLineAndBuildsWhatItCan)
{
    write("bad.xml", "<Window>\n<VerticalLayout name=\"root\">\n<Label name=\"ok\" colour=\"red\"/>\n"
                     "<Gizmo name=\"nope\"><Label name=\"lost\"/></Gizmo>\n<Label name=\"after\"/>\n"
                     "<Label name=\"ok2\">\n</VerticalLayout>");
    RecordingWindow w;
    // create still succeeds, because everything before the XML error was built.
    ASSERT_TRUE(w.create({}, "bad.xml"));
    EXPECT_NE(w.findControl("ok"), nullptr);
    EXPECT_NE(w.findControl("after"), nullptr);
    EXPECT_EQ(w.findControl("nope"), nullptr);
    EXPECT_EQ(w.findControl("lost"), nullptr); // the unknown class's subtree is skipped
    // traced matches whole messages of the form file:line: text, exactly as the builder writes
    // them.
    EXPECT_TRUE(traced("bad.xml:3: Label 没有属性 colour"));
    EXPECT_TRUE(traced("bad.xml:4: 未知的控件类 Gizmo"));
    EXPECT_TRUE(traced("bad.xml:7: XML 错误"));
}

// A missing file and an empty file both make create fail and leave no root, so every look-up finds
// nothing.
TEST_F(Builder, MissingOrEmptyFilesBuildNothing)
{
    RecordingWindow w;
    EXPECT_FALSE(w.create({}, "none.xml"));
    write("empty.xml", "");
    EXPECT_FALSE(w.create({}, "empty.xml"));
    EXPECT_EQ(w.root(), nullptr);
    EXPECT_EQ(w.findControl("root"), nullptr);
}

// Builds into a given parent with no window and no factory. DeviceKeyButton comes from
// registerCustomControls. ProgramWidget has no registration, so the builder leaves it out.
TEST_F(Builder, SubTreeWithoutCallbackUsesOnlyRegisteredClasses)
{
    controls::registerCustomControls();
    write("sub.xml", R"(<HorizontalLayout name="row"><DeviceKeyButton name="key_1"/><ProgramWidget name="x"/></HorizontalLayout>)");
    ui::DialogBuilder b;
    auto* parent = new ui::VerticalLayout;
    // Returns the file's root, which is also added to parent as its first item.
    ui::Control* row = b.create("sub.xml", nullptr, nullptr, parent);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(parent->getItemAt(0), row);
    EXPECT_NE(ui::Window::findSubControlByName(row, "key_1"), nullptr);
    EXPECT_EQ(ui::Window::findSubControlByName(row, "x"), nullptr);
    delete parent;
}

// A tree built in two steps (a page made when first needed) is the tree built at once: the root
// with its own attributes first, its children later, with the file's styles, includes and the
// callback's classes, each initialised once.
// Content made when first needed: on the first show (not while a parent hides it), once; steps
// given before run after it in order, steps given after run at once; content that the content
// holds pending is reached by ensureContentBelow; declaresName reads the file (and its includes)
// without building it.
TEST_F(Builder, DeferredContentIsMadeOnceWhenFirstShownOrAskedFor)
{
    write("XML/leaf.xml", R"(<Window><Label name="leaf_label"/></Window>)");
    write("XML/part.xml", R"(<Window><Style name="hidden_style" height="1"/><VerticalLayout name="part_root">
      <Label name="part_label"/><Include source="XML\leaf.xml"/></VerticalLayout></Window>)");
    // declaresName only reads the file and its includes. A Style's name does not count, and a
    // missing file answers false.
    EXPECT_TRUE(ui::DialogBuilder::declaresName("XML/part.xml", "part_label"));
    EXPECT_TRUE(ui::DialogBuilder::declaresName("XML/part.xml", "leaf_label")) << "through the include";
    EXPECT_FALSE(ui::DialogBuilder::declaresName("XML/part.xml", "hidden_style")) << "a style is no control";
    EXPECT_FALSE(ui::DialogBuilder::declaresName("XML/part.xml", "nowhere"));
    EXPECT_FALSE(ui::DialogBuilder::declaresName("XML/missing.xml", "part_label"));

    RecordingWindow w;
    auto* outer = new ui::VerticalLayout;
    w.setRoot(outer);
    ui::DialogBuilder b;
    // createRoot makes only part_root with its own attributes; its children are left for fill().
    ui::Control* part = b.createRoot("XML/part.xml", nullptr, &w, nullptr);
    ASSERT_NE(part, nullptr);
    std::vector<std::string> log;
    // The first lambda builds the content; the second answers pendingContentHolds without
    // building, here by reading the file.
    part->setDeferredContent(
        [&] {
            log.push_back("build");
            b.fill("XML/part.xml", nullptr, &w, part);
            part->ensureContent(); // asking again while building does nothing
        },
        [](const QString& name) { return ui::DialogBuilder::declaresName("XML/part.xml", name); });
    // Queued before any build, so they run after it, in this order.
    part->whenContentBuilt([&] { log.push_back("first step"); });
    part->whenContentBuilt([&] { log.push_back("second step"); });
    EXPECT_TRUE(part->pendingContentHolds("leaf_label"));
    EXPECT_FALSE(part->pendingContentHolds("nowhere"));

    auto* hider = new ui::VerticalLayout;
    // A hidden ancestor: showing the window must not count as the first show of part.
    hider->setVisible(false);
    outer->add(hider);
    hider->add(part);
    w.show();
    // Lets queued show handling run before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(part->contentPending()) << "a control under a hidden parent is not shown";
    EXPECT_TRUE(log.empty());

    hider->setVisible(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(part->contentPending());
    EXPECT_EQ(log, (std::vector<std::string>{"build", "first step", "second step"}));
    ASSERT_NE(ui::Window::findSubControlByName(part, "leaf_label"), nullptr);
    EXPECT_TRUE(ui::Window::findSubControlByName(part, "part_label")->isVisible()) << "made while shown, shown";
    EXPECT_FALSE(part->pendingContentHolds("leaf_label")) << "nothing pending any more";

    // Content already built, so this step is expected to run at once; hiding and showing again
    // must not build a second time.
    part->whenContentBuilt([&] { log.push_back("late step"); });
    hider->setVisible(false);
    hider->setVisible(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"build", "first step", "second step", "late step"})) << "built once";

    // Pending content inside pending content, all made by one call.
    auto* a = new ui::VerticalLayout;
    // a's content adds inner, whose own content is pending. One ensureContentBelow on outer must
    // make both, although a is hidden.
    auto* inner = new ui::VerticalLayout;
    a->setDeferredContent([&] { a->add(inner); });
    inner->setDeferredContent([&] { inner->add(new ui::Label); log.push_back("inner"); });
    outer->add(a);
    a->setVisible(false);
    ui::Control::ensureContentBelow(outer);
    EXPECT_FALSE(a->contentPending());
    EXPECT_FALSE(inner->contentPending());
    EXPECT_EQ(log.back(), "inner");
}

// Two-step build of page.xml. createRoot gives the HorizontalLayout with its width and background
// but no children and no factory calls. fill then adds three items: the styled Label, the
// factory's ProgramWidget and the included Label. The second top-level Label stays out.
TEST_F(Builder, ARootBuiltAloneTakesItsChildrenLaterAsIfBuiltAtOnce)
{
    write("XML/part.xml", R"(<Window><Label name="inside"/></Window>)");
    write("page.xml", R"(<Window>
      <Style name="big" height="40"/>
      <HorizontalLayout name="page" width="120" bkcolor="#FF010203">
        <Label name="styled" style="big"/>
        <ProgramWidget name="mine"/>
        <Include source="XML\part.xml"/>
      </HorizontalLayout>
      <Label name="second_root"/></Window>)");
    RecordingWindow w;
    int made = 0;
    // Counts factory calls so the test can show the root step made no ProgramWidget and fill made
    // exactly one.
    w.factory = [&made](const QString& cls) -> ui::Control* {
        if (cls.compare("programwidget", Qt::CaseInsensitive) != 0)
            return nullptr;
        ++made;
        return new ProgramWidget;
    };
    ui::DialogBuilder b;
    ui::Control* page = b.createRoot("page.xml", &w, &w, nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->name(), "page");
    EXPECT_EQ(page->fixedWidth(), 120);
    EXPECT_EQ(page->bkColor(), 0xFF010203u);
    auto* container = qobject_cast<ui::Container*>(page);
    ASSERT_NE(container, nullptr);
    // Zero items, and no factory call, prove the children were held back.
    EXPECT_EQ(container->count(), 0) << "nothing of the page but its root yet";
    EXPECT_EQ(made, 0);

    b.fill("page.xml", &w, &w, page);
    EXPECT_EQ(made, 1);
    // Three: styled, mine, and inside, taken from the include as a direct child.
    ASSERT_EQ(container->count(), 3);
    EXPECT_EQ(ui::Window::findSubControlByName(page, "styled")->fixedHeight(), 40);
    auto* mine = dynamic_cast<ProgramWidget*>(ui::Window::findSubControlByName(page, "mine"));
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->inited);
    EXPECT_NE(ui::Window::findSubControlByName(page, "inside"), nullptr);
    EXPECT_EQ(ui::Window::findSubControlByName(page, "second_root"), nullptr) << "only the root's children";
    EXPECT_EQ(page->name(), "page") << "the root keeps what it was made with";
    // page was made with no parent, so the test deletes it itself.
    delete page;

    // A root that is only an include cannot be built in two steps: said, and nothing built.
    write("included_root.xml", R"(<Window><Include source="XML\part.xml"/></Window>)");
    EXPECT_EQ(b.createRoot("included_root.xml", &w, &w, nullptr), nullptr);
    EXPECT_TRUE(traced("included_root.xml:1: 分步构建的根不能是 Include"));
}

} // namespace
} // namespace q9
