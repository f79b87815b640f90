/*
 * Builds trees of UI controls from XML skin files and tells whether a skin declares a given name.
 * Each build runs a Context over one file: parseFile reads an optional Window header (window
 * attributes, fonts, named styles, per-class defaults) and hands each control element to
 * parseControl. parseControl recurses through children, follows Include elements into nested
 * Contexts and records every control it keeps. Classes are looked up in a fixed built-in table,
 * then through the caller's BuilderCallback, then in the ControlFactory registry. The entry points
 * build a whole tree, only its root, or the root's children into an existing control, and call
 * doInit on the recorded controls only after parsing ends.
 */
#include "ui/Builder.h"

#include "platform/Trace.h"
#include "ui/ColorPalette.h"
#include "ui/Combo.h"
#include "ui/Containers.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/List.h"
#include "ui/Resources.h"
#include "ui/Slider.h"
#include "ui/Window.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

namespace q9::ui {

namespace {

// Here an Include is refused at 8 and declaresNameAt stops past 8, so both read files at Include
// depths 0 through 8, and a file that includes itself is read nine times, then stops.
constexpr int kMaxIncludeDepth = 8;

using Attributes = QList<std::pair<QString, QString>>;

// Copies attributes in document order, leaving out the one named skip, so a Style's name or a
// Default's class is never later applied to a control.
Attributes toList(const QXmlStreamAttributes& a, const char* skip = nullptr)
{
    Attributes out;
    for (const QXmlStreamAttribute& x : a)
        if (!skip || x.name() != QLatin1String(skip))
            out.push_back({x.name().toString(), x.value().toString()});
    return out;
}

// Built-in classes are matched case-insensitively by lowering the element name, so Button and
// button both make a Button; an unknown name gives null.
Control* createBuiltin(const QString& cls)
{
    using Make = Control* (*)();
    static const QHash<QString, Make> builtins = {
        {"control", [] { return new Control; }},
        {"container", []() -> Control* { return new Container; }},
        {"verticallayout", []() -> Control* { return new VerticalLayout; }},
        {"horizontallayout", []() -> Control* { return new HorizontalLayout; }},
        {"tablayout", []() -> Control* { return new TabLayout; }},
        {"label", []() -> Control* { return new Label; }},
        {"text", []() -> Control* { return new Text; }},
        {"button", []() -> Control* { return new Button; }},
        {"option", []() -> Control* { return new Option; }},
        {"checkbox", []() -> Control* { return new CheckBox; }},
        {"edit", []() -> Control* { return new Edit; }},
        {"richedit", []() -> Control* { return new RichEdit; }},
        {"combo", []() -> Control* { return new Combo; }},
        {"list", []() -> Control* { return new List; }},
        {"listlabelelement", []() -> Control* { return new ListLabelElement; }},
        {"listcontainerelement", []() -> Control* { return new ListContainerElement; }},
        {"slider", []() -> Control* { return new Slider; }},
        {"progress", []() -> Control* { return new Progress; }},
        {"colorpalette", []() -> Control* { return new ColorPalette; }},
    };
    const auto it = builtins.constFind(cls.toLower());
    return it == builtins.constEnd() ? nullptr : it.value()();
}

} // namespace

ControlFactory& ControlFactory::instance()
{
    static ControlFactory f;
    return f;
}

// Names are unique without regard to case: registering Foo after foo replaces foo's creator in
// place and keeps its position; otherwise the pair is appended.
void ControlFactory::registerControl(const QString& name, Creator creator)
{
    for (auto& c : creators_)
        if (c.first.compare(name, Qt::CaseInsensitive) == 0) {
            c.second = std::move(creator);
            return;
        }
    creators_.push_back({name, std::move(creator)});
}

Control* ControlFactory::create(const QString& className) const
{
    // A class matches an entry named the same, C plus the name, or C plus the name plus UI, all
    // case-insensitively: for Chart, entries Chart, CChart and CChartUI all match, and the first
    // in registration order wins.
    const QString decorated = QLatin1Char('C') + className + QLatin1String("UI");
    for (const auto& [name, creator] : creators_)
        if (name.compare(className, Qt::CaseInsensitive) == 0 || name.compare(decorated, Qt::CaseInsensitive) == 0
            || name.compare(QLatin1Char('C') + className, Qt::CaseInsensitive) == 0)
            return creator();
    return nullptr;
}

QStringList ControlFactory::registeredNames() const
{
    QStringList out;
    for (const auto& c : creators_)
        out.push_back(c.first);
    return out;
}

// State of one parse of one file; built collects each control that is kept, children before their
// parent, for the doInit pass that follows.
struct DialogBuilder::Context {
    QString file;
    BuilderCallback* callback = nullptr;
    Window* manager = nullptr;
    QHash<QString, Attributes> styles;
    QHash<QString, Attributes> defaults;
    QList<Control*> built;
    // includeDepth counts Include nesting across files, while depth counts control nesting inside
    // the current file's tree and is 0 at its root.
    int includeDepth = 0;
    // Which part of the file's tree is built: all of it, its root control alone, or the root's
    // children into a control made before from the same file.
    enum class Part { Whole, RootOnly, ChildrenInto } part = Part::Whole;
    // Receives the root's children when part is ChildrenInto.
    Control* into = nullptr;
    int depth = 0;
    // Set once the root is handled in a two-step build, so parseFile reads no further top-level
    // elements.
    bool rootDone = false;

    void complain(qint64 line, const QString& what) const
    {
        trace(QStringLiteral("皮肤文件 %1:%2: %3").arg(file).arg(line).arg(what).toStdString());
    }

    // Built-in classes come first, so neither the callback nor the factory can replace them; the
    // callback is asked next, the factory last.
    Control* make(const QString& cls) const
    {
        if (Control* c = createBuiltin(cls))
            return c;
        if (callback)
            if (Control* c = callback->createControl(cls))
                return c;
        return ControlFactory::instance().create(cls);
    }

    void apply(Control* c, const Attributes& attrs, qint64 line) const
    {
        for (const auto& [name, value] : attrs)
            if (!c->setAttribute(name, value))
                complain(line, QStringLiteral("%1 没有属性 %2").arg(c->getClass(), name));
    }

    Control* parseControl(QXmlStreamReader& xml, Control* parent);
    Control* parseFile(const QString& skin, Control* parent, bool windowFile);
};

Control* DialogBuilder::Context::parseControl(QXmlStreamReader& xml, Control* parent)
{
    const QString cls = xml.name().toString();
    const qint64 line = xml.lineNumber();
    const QXmlStreamAttributes attrs = xml.attributes();

    // The included file is read by a fresh Context holding copies of this one's styles and
    // defaults and a Whole part, so styles it defines stay inside it; only its built controls are
    // merged back here.
    if (cls == QLatin1String("Include")) {
        const QString source = attrs.value(QLatin1String("source")).toString();
        xml.skipCurrentElement();
        if (depth == 0 && part != Part::Whole) {
            // A tree built in two steps needs its root in its own file.
            complain(line, QStringLiteral("分步构建的根不能是 Include: %1").arg(source));
            rootDone = true;
            return nullptr;
        }
        if (includeDepth >= kMaxIncludeDepth) {
            complain(line, QStringLiteral("Include 嵌套过深: %1").arg(source));
            return nullptr;
        }
        Context inner{source, callback, manager, styles, defaults, {}, includeDepth + 1};
        Control* c = inner.parseFile(source, parent, false);
        built.append(inner.built);
        return c;
    }
    // Items written inside a combo are its rows.
    if (auto* combo = qobject_cast<Combo*>(parent)) {
        if (cls.compare(QLatin1String("ListLabelElement"), Qt::CaseInsensitive) == 0) {
            const QString id = attrs.value(QLatin1String("textid")).toString();
            // A textid that is neither empty nor false marks the text as an id: textid true takes
            // it from the text attribute, any other value is the id itself; with no textid the
            // text attribute is plain text.
            const bool isId = !id.isEmpty() && id != QLatin1String("false");
            const QString text = isId && id != QLatin1String("true") ? id : attrs.value(QLatin1String("text")).toString();
            combo->addItem(text, attrs.value(QLatin1String("userdata")).toString(), isId);
            if (attrs.value(QLatin1String("selected")) == QLatin1String("true"))
                combo->selectItem(combo->count() - 1, false);
        } else {
            complain(line, QStringLiteral("Combo 只能包含 ListLabelElement，不能包含 %1").arg(cls));
        }
        // Rows and rejected children are skipped whole, so nothing below them is built.
        xml.skipCurrentElement();
        return nullptr;
    }

    const bool atRoot = depth == 0;
    // In a fill the root element is not built: its children go straight into into, the root's own
    // attributes are ignored, and into is never added to built, so it gets no second doInit.
    if (atRoot && part == Part::ChildrenInto) {
        ++depth;
        while (xml.readNextStartElement())
            parseControl(xml, into);
        --depth;
        rootDone = true; // only the root's children: a second root of the file is not the page's
        return into;
    }
    Control* c = make(cls);
    if (!c) {
        complain(line, QStringLiteral("未知的控件类 %1").arg(cls));
        xml.skipCurrentElement();
        return nullptr;
    }
    // A child is added to its parent before its attributes are set; under a non-container parent
    // the child and its whole subtree are discarded.
    if (parent) {
        auto* container = qobject_cast<Container*>(parent);
        if (!container) {
            complain(line, QStringLiteral("%1 不能包含子控件 %2").arg(parent->getClass(), cls));
            delete c;
            xml.skipCurrentElement();
            return nullptr;
        }
        container->add(c);
    }
    // Attributes apply in layers, each after the last: the class's Default entry, then each style
    // named in style and class in written order, then the element's own attributes.
    apply(c, defaults.value(cls.toLower()), line);
    for (const QString& key : {QStringLiteral("style"), QStringLiteral("class")}) {
        const QString style = attrs.value(key).toString();
        if (style.isEmpty())
            continue;
        for (const QString& one : style.split(' ', Qt::SkipEmptyParts)) {
            // An unknown style is reported and then applied as an empty list, so it changes
            // nothing.
            if (!styles.contains(one))
                complain(line, QStringLiteral("未知的样式 %1").arg(one));
            apply(c, styles.value(one), line);
        }
    }
    apply(c, toList(attrs), line);
    // createRoot stops at the root: its children are not read, and rootDone makes parseFile stop
    // as well.
    if (atRoot && part == Part::RootOnly) {
        rootDone = true; // the rest of the file is not read
    } else {
        ++depth;
        while (xml.readNextStartElement())
            parseControl(xml, c);
        --depth;
    }
    // Pushed after the children are parsed, so built lists each control after all of its
    // descendants.
    built.push_back(c);
    return c;
}

Control* DialogBuilder::Context::parseFile(const QString& skin, Control* parent, bool windowFile)
{
    QByteArray bytes;
    // The skin name is resolved through Resources before reading; an unreadable file yields null
    // and leaves built empty.
    if (!readSkinFile(Resources::instance().resolve(skin), &bytes)) {
        complain(0, QStringLiteral("无法打开"));
        return nullptr;
    }
    QXmlStreamReader xml(bytes);
    Control* root = nullptr;
    if (xml.readNextStartElement()) {
        // Window attributes reach the manager only for a window file, which create and createRoot
        // mean by a null parent; fill never sets them.
        if (xml.name() == QLatin1String("Window")) {
            if (windowFile && manager)
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (!manager->setWindowAttribute(a.name().toString(), a.value().toString()))
                        complain(xml.lineNumber(), QStringLiteral("Window 没有属性 %1").arg(a.name()));
            while (xml.readNextStartElement()) {
                const auto a = xml.attributes();
                if (xml.name() == QLatin1String("Font")) {
                    FontSpec style;
                    style.family = a.value(QLatin1String("name")).toString();
                    // A missing or non-numeric size reads as 0 and is raised to 1.
                    style.pixelSize = std::max(1, a.value(QLatin1String("size")).toInt());
                    style.bold = a.value(QLatin1String("bold")) == QLatin1String("true");
                    style.italic = a.value(QLatin1String("italic")) == QLatin1String("true");
                    style.underline = a.value(QLatin1String("underline")) == QLatin1String("true");
                    Resources::instance().addFont(a.value(QLatin1String("id")).toInt(), style,
                                                  a.value(QLatin1String("default")) == QLatin1String("true"));
                    xml.skipCurrentElement();
                } else if (xml.name() == QLatin1String("Style")) {
                    // A later Style of the same name replaces the earlier one, as a later Default
                    // for the same class does.
                    styles.insert(a.value(QLatin1String("name")).toString(), toList(a, "name"));
                    xml.skipCurrentElement();
                } else if (xml.name() == QLatin1String("Default")) {
                    defaults.insert(a.value(QLatin1String("class")).toString().toLower(), toList(a, "class"));
                    xml.skipCurrentElement();
                } else {
                    // Any other element under Window is a control; the first that is built becomes
                    // the returned root, and in a two-step build reading stops after the root is
                    // handled.
                    Control* c = parseControl(xml, parent);
                    if (!root)
                        root = c;
                    if (rootDone)
                        break;
                }
            }
        } else {
            // A file whose top element is not Window is read as a single control tree and defines
            // no fonts, styles or defaults of its own.
            root = parseControl(xml, parent);
        }
    }
    // An XML error is reported, but whatever was built before it is still returned and
    // initialised.
    if (xml.hasError())
        complain(xml.lineNumber(), QStringLiteral("XML 错误: %1").arg(xml.errorString()));
    return root;
}

Control* DialogBuilder::create(const QString& skin, BuilderCallback* callback, Window* manager, Container* parent)
{
    Context ctx{skin, callback, manager, {}, {}, {}, 0};
    Control* root = ctx.parseFile(skin, parent, parent == nullptr);
    // Controls that were dropped with a broken parent are gone; initialise those that remain.
    for (Control* c : std::as_const(ctx.built))
        c->doInit();
    return root;
}

Control* DialogBuilder::createRoot(const QString& skin, BuilderCallback* callback, Window* manager, Container* parent)
{
    Context ctx{skin, callback, manager, {}, {}, {}, 0};
    // Only the root is built and initialised here; fill later adds its children from the same
    // file.
    ctx.part = Context::Part::RootOnly;
    Control* root = ctx.parseFile(skin, parent, parent == nullptr);
    for (Control* c : std::as_const(ctx.built))
        c->doInit();
    return root;
}

void DialogBuilder::fill(const QString& skin, BuilderCallback* callback, Window* manager, Control* root)
{
    if (!root)
        return;
    Context ctx{skin, callback, manager, {}, {}, {}, 0};
    ctx.part = Context::Part::ChildrenInto;
    ctx.into = root;
    // parent is null, so children are attached only to into.
    ctx.parseFile(skin, nullptr, false);
    for (Control* c : std::as_const(ctx.built))
        c->doInit();
}

namespace {

// Scans every element at any depth, following Includes, for a name attribute equal to name; Style
// elements are passed over because their name names a style, and an unreadable or too-deep file
// counts as not declaring it.
bool declaresNameAt(const QString& skin, const QString& name, int depth)
{
    QByteArray bytes;
    if (depth > kMaxIncludeDepth || !readSkinFile(Resources::instance().resolve(skin), &bytes))
        return false;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attrs = xml.attributes();
        if (xml.name() == QLatin1String("Include")) {
            if (declaresNameAt(attrs.value(QLatin1String("source")).toString(), name, depth + 1))
                return true;
        } else if (xml.name() != QLatin1String("Style") && attrs.value(QLatin1String("name")) == name) {
            return true;
        }
    }
    return false;
}

} // namespace

bool DialogBuilder::declaresName(const QString& skin, const QString& name) { return declaresNameAt(skin, name, 0); }

} // namespace q9::ui
