/*
 * Control is the base widget for the skin's controls. It reads layout attributes into its fields
 * and paints in a fixed order (background colour, image, status image, fore colour, text, border),
 * cut to the exposed area where it can be. It turns Qt mouse, key and timer events into UiEvents
 * for doEvent and sends notifications to the owning Window. Removal goes through dispose: it marks
 * the subtree detached so it stops notifying, and while a notification is being delivered it parks
 * the control in a graveyard that a zero-time sweep deletes after the outermost delivery ends.
 * Deferred content is built the first time the control is shown or ensureContent is called,
 * followed by any queued steps.
 */
#include "ui/Control.h"

#include "ui/Image.h"
#include "ui/Resources.h"
#include "ui/Window.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <utility>

#include <cmath>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPath>
#include <QTimerEvent>

namespace q9::ui {

namespace {

// Accepts "true" in any case or "1"; anything else is false.
bool isTrue(const QString& v) { return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1"); }

// Empty parts are skipped, so "1,,2" gives [1, 2]. A part that is not a number reads as 0.
QList<int> numbers(const QString& v)
{
    QList<int> out;
    for (const QString& part : v.split(',', Qt::SkipEmptyParts))
        out.push_back(part.trimmed().toInt());
    return out;
}

// Names are looked up in lower case, and an unknown name gives the arrow cursor.
Qt::CursorShape cursorNamed(const QString& name)
{
    static const QHash<QString, Qt::CursorShape> shapes = {
        {"arrow", Qt::ArrowCursor}, {"ibeam", Qt::IBeamCursor}, {"wait", Qt::WaitCursor},
        {"cross", Qt::CrossCursor}, {"uparrow", Qt::UpArrowCursor}, {"size", Qt::SizeAllCursor},
        {"icon", Qt::ArrowCursor}, {"sizenwse", Qt::SizeFDiagCursor}, {"sizenesw", Qt::SizeBDiagCursor},
        {"sizewe", Qt::SizeHorCursor}, {"sizens", Qt::SizeVerCursor}, {"sizeall", Qt::SizeAllCursor},
        {"no", Qt::ForbiddenCursor}, {"hand", Qt::PointingHandCursor},
    };
    return shapes.value(name.toLower(), Qt::ArrowCursor);
}

} // namespace

// A leading '#' or "0x" is dropped. Six digits get full alpha, so "#336699" gives 0xFF336699.
// Eight digits are taken as written with alpha first. Any other length, or a non-hex digit,
// returns false and leaves out unchanged.
bool parseColor(const QString& text, QRgb& out)
{
    QString t = text.trimmed();
    if (t.startsWith('#'))
        t = t.mid(1);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    bool ok = false;
    const uint v = t.toUInt(&ok, 16);
    if (!ok || (t.size() != 6 && t.size() != 8))
        return false;
    out = t.size() == 6 ? (0xFF000000u | v) : v;
    return true;
}

namespace {
// The counter is raised by noteLookChanged and by look changes on controls that have children, and
// it is read through layoutLookGeneration.
unsigned lookGeneration = 0;
int deliveryDepth = 0; // UI thread only
// Controls taken away during a delivery, deleted once no delivery is on the stack.
QList<QPointer<Control>> graveyard;
// At most one sweep timer is pending at a time.
bool sweepQueued = false;

void sweep()
{
    // The flag is lowered first, so a delivery that ends later can queue a new sweep.
    sweepQueued = false;
    if (deliveryDepth > 0)
        return; // a handler runs a nested loop: the next delivery to end queues the sweep again
    // The graveyard is swapped out before deleting. A control that is already gone reads as null
    // through its QPointer, and deleting null does nothing.
    const QList<QPointer<Control>> gone = std::exchange(graveyard, {});
    for (const QPointer<Control>& c : gone)
        delete c.data();
}
} // namespace

unsigned Control::layoutLookGeneration() { return lookGeneration; }
void Control::noteLookChanged() { ++lookGeneration; }

// Each DeliveryScope raises the depth for its lifetime, and deliveringNotification reports whether
// any is alive.
Control::DeliveryScope::DeliveryScope() { ++deliveryDepth; }

Control::DeliveryScope::~DeliveryScope()
{
    // Not deleteLater(): a nested loop that a handler opened (a box, a menu) would run the deletion
    // while the event that raised the notification is still on the stack.
    if (--deliveryDepth == 0 && !graveyard.isEmpty() && !sweepQueued && QCoreApplication::instance()) {
        sweepQueued = true;
        // A zero-time timer fires only once control returns to the event loop, after the event
        // that raised the notification has finished.
        QTimer::singleShot(0, QCoreApplication::instance(), sweep);
    }
}

bool Control::deliveringNotification() { return deliveryDepth > 0; }

// Deletion happens either now or after the delivery in progress. Until then the control stays
// alive because code up the stack may still use it.
void Control::dispose(Control* control)
{
    if (!control)
        return;
    // From now on the control and everything in it notify nobody: taking the focus away from an
    // edit inside must not save (and rebuild) what is being taken away.
    control->detached_ = true;
    for (Control* c : control->findChildren<Control*>())
        c->detached_ = true;
    // Hiding a part that holds the keyboard focus would hand it to the next control in the chain
    // (the next row's edit), which would then lose it in turn: the focus goes nowhere instead.
    if (QWidget* f = QApplication::focusWidget(); f && (f == control || control->isAncestorOf(f)))
        f->clearFocus();
    // With no delivery on the stack, nothing can still be using the control, so it is deleted at
    // once.
    if (!deliveringNotification()) {
        delete control;
        return;
    }
    // It is hidden and unparented, so it leaves the tree now and its old parent's destruction does
    // not delete it too. The graveyard's QPointer copes with it being deleted some other way
    // first.
    control->hide();
    control->setParent(nullptr);
    graveyard.push_back(control);
}

Control::Control(QWidget* parent) : QWidget(parent)
{
    // Hover repaints are off by default. Subclasses that react to hovering turn them on, as
    // ListCombo does.
    setAttribute(Qt::WA_Hover, false);
}

Control::~Control() = default;

void Control::setDeferredContent(std::function<void()> build, std::function<bool(const QString&)> holds)
{
    // An empty build is ignored. A second call replaces build and holds but keeps the steps
    // already queued.
    if (!build)
        return;
    if (!deferred_)
        deferred_ = std::make_unique<Deferred>();
    deferred_->build = std::move(build);
    deferred_->holds = std::move(holds);
}

void Control::ensureContent()
{
    if (!deferred_)
        return;
    // Taken first: whatever the steps do (show this control, ask again) finds nothing pending.
    const std::unique_ptr<Deferred> d = std::move(deferred_);
    if (d->build)
        d->build();
    for (const auto& step : d->after)
        step();
}

void Control::whenContentBuilt(std::function<void()> step)
{
    if (!step)
        return;
    // Steps wait in order while content is pending, and they run at once when nothing is pending.
    if (deferred_)
        deferred_->after.push_back(std::move(step));
    else
        step();
}

void Control::ensureContentBelow(QWidget* root)
{
    if (!root)
        return;
    // The descendants found here are visited. Content that a build adds is reached by recursing
    // into each pending control, which lists its own descendants again.
    if (auto* c = qobject_cast<Control*>(root))
        c->ensureContent();
    // A copy: building adds children.
    const QList<Control*> below = root->findChildren<Control*>();
    for (Control* c : below)
        if (c->contentPending())
            ensureContentBelow(c);
}

void Control::showEvent(QShowEvent* e)
{
    ensureContent(); // nothing is ever shown of a tree that is not there
    QWidget::showEvent(e);
}

Control* Control::getInterface(const QString& className)
{
    // The base answers only to "Control", in any case. Subclasses check their own name first and
    // then defer here.
    return className.compare(QLatin1String("Control"), Qt::CaseInsensitive) == 0 ? this : nullptr;
}

// Id text is resolved at each read, so it follows the current resource texts.
QString Control::text() const { return textIsId_ ? Resources::instance().text(text_) : text_; }

void Control::setText(const QString& text)
{
    if (text_ == text)
        return;
    text_ = text;
    update();
}

void Control::setTextIsId(bool isId)
{
    if (textIsId_ == isId)
        return;
    textIsId_ = isId;
    // Switching between id and literal text changes what the tooltip resolves to, so the dependent
    // texts are refreshed.
    textIdsChanged();
}

void Control::setToolTipText(const QString& text)
{
    toolTip_ = text;
    // The tooltip is resolved as an id when either the text or the tooltip is marked as id. An
    // empty text stays empty.
    setToolTip((textIsId_ || toolTipIsId_) && !text.isEmpty() ? Resources::instance().text(text) : text);
}

void Control::textIdsChanged()
{
    if (!toolTip_.isEmpty())
        setToolTip(textIsId_ || toolTipIsId_ ? Resources::instance().text(toolTip_) : toolTip_);
    update();
}

void Control::setBkColor(QRgb argb)
{
    if (changeBkColor(argb))
        update();
}

// It returns whether anything changed and leaves the repaint to the caller. The generation rises
// only for controls that have children.
bool Control::changeBkColor(QRgb argb)
{
    if (bkColor_ == argb)
        return false;
    bkColor_ = argb;
    if (!children().isEmpty())
        ++lookGeneration;
    return true;
}

void Control::setBkImage(const QString& image)
{
    if (bkImage_ == image)
        return;
    bkImage_ = image;
    if (!children().isEmpty())
        ++lookGeneration;
    update();
}

void Control::setTextColor(QRgb argb)
{
    if (textColor_ == argb)
        return;
    textColor_ = argb;
    update();
}

void Control::setFontId(int id)
{
    if (fontId_ == id)
        return;
    fontId_ = id;
    update();
}

void Control::setFixedSizeUnits(int width, int height)
{
    // A value of -1 means no fixed size, since layouts test for >= 0 before using one.
    fixedWidth_ = width;
    fixedHeight_ = height;
    needParentUpdate();
}

void Control::setFloatPos(const QRect& pos)
{
    float_ = true;
    pos_ = pos;
    needParentUpdate();
}

// relayout is called by name through the meta-object, so it runs only on a parent that declares it
// invokable.
void Control::needParentUpdate()
{
    if (auto* parent = qobject_cast<Control*>(parentWidget()))
        QMetaObject::invokeMethod(parent, "relayout", Qt::DirectConnection);
}

bool Control::setAttribute(const QString& name, const QString& value)
{
    const QString n = name.toLower();
    // The generation is raised before the name is matched, even for an attribute that is then
    // rejected.
    if (!children().isEmpty())
        ++lookGeneration;
    QRgb c = 0;
    if (n == QLatin1String("name")) setName(value);
    else if (n == QLatin1String("text")) setText(value);
    else if (n == QLatin1String("textid")) {
        // "true" and "false" only switch the id flag. Any other value is itself the id, which is
        // stored as the text with the flag set.
        if (isTrue(value) || value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            setTextIsId(isTrue(value));
        else {
            setText(value);
            setTextIsId(true);
        }
    } else if (n == QLatin1String("tooltip")) setToolTipText(value);
    else if (n == QLatin1String("tooltipid")) {
        toolTipIsId_ = true;
        setToolTipText(value);
    }
    else if (n == QLatin1String("visible")) {
        // Before the control has a parent, visibility is kept for Container::attach, because
        // setting a parent hides a widget anyway.
        if (parentWidget())
            setVisible(isTrue(value));
        else
            hideWhenAttached_ = !isTrue(value);
    } else if (n == QLatin1String("enabled")) setEnabled(isTrue(value));
    else if (n == QLatin1String("bkcolor") && parseColor(value, c)) setBkColor(c);
    else if (n == QLatin1String("bkcolor2") && parseColor(value, c)) bkColor2_ = c;
    else if (n == QLatin1String("bordercolor") && parseColor(value, c)) borderColor_ = c;
    else if (n == QLatin1String("bordersize")) borderSize_ = value.toInt();
    else if (n == QLatin1String("borderround")) borderRound_ = numbers(value).value(0);
    else if (n == QLatin1String("bkimage")) setBkImage(value);
    else if (n == QLatin1String("textcolor") && parseColor(value, c)) setTextColor(c);
    else if (n == QLatin1String("disabledtextcolor") && parseColor(value, c)) disabledTextColor_ = c;
    else if (n == QLatin1String("disabledopacity")) disabledOpacity_ = std::clamp(value.toDouble(), 0.0, 1.0);
    else if (n == QLatin1String("userdata")) setUserData(value);
    else if (n == QLatin1String("tag")) setTag(value.toULongLong());
    else if (n == QLatin1String("font")) setFontId(value.toInt());
    else if (n == QLatin1String("width")) setFixedSizeUnits(value.toInt(), fixedHeight_);
    else if (n == QLatin1String("height")) setFixedSizeUnits(fixedWidth_, value.toInt());
    else if (n == QLatin1String("size")) {
        const auto v = numbers(value);
        // Missing parts become -1, so "40" fixes the width only.
        setFixedSizeUnits(v.value(0, -1), v.value(1, -1));
    } else if (n == QLatin1String("minwidth")) minSize_.setWidth(value.toInt());
    else if (n == QLatin1String("minheight")) minSize_.setHeight(value.toInt());
    else if (n == QLatin1String("maxwidth")) maxSize_.setWidth(value.toInt());
    else if (n == QLatin1String("maxheight")) maxSize_.setHeight(value.toInt());
    else if (n == QLatin1String("float")) float_ = isTrue(value);
    else if (n == QLatin1String("pos")) {
        const auto v = numbers(value);
        // The right and bottom values are exclusive: "0,0,100,30" gives a rectangle 100 by 30,
        // since QRect's corner form is inclusive.
        if (v.size() == 4)
            pos_ = QRect(QPoint(v[0], v[1]), QPoint(v[2] - 1, v[3] - 1));
        // pos supplies a fixed size only where none has been set. The parent relays out in either
        // case.
        if (fixedWidth_ < 0 && pos_.width() > 0)
            fixedWidth_ = pos_.width();
        if (fixedHeight_ < 0 && pos_.height() > 0)
            fixedHeight_ = pos_.height();
        needParentUpdate();
    } else if (n == QLatin1String("padding")) {
        const auto v = numbers(value);
        if (v.size() == 4)
            padding_ = QMargins(v[0], v[1], v[2], v[3]);
    } else if (n == QLatin1String("textpadding")) {
        const auto v = numbers(value);
        if (v.size() == 4)
            textPadding_ = QMargins(v[0], v[1], v[2], v[3]);
    } else if (n == QLatin1String("align")) {
        // The horizontal bits are cleared before the new ones are set. An unknown value means
        // left, and for valign it means vertical centre.
        textFlags_ &= ~Qt::AlignHorizontal_Mask;
        textFlags_ |= value == QLatin1String("center") ? Qt::AlignHCenter
                    : value == QLatin1String("right") ? Qt::AlignRight : Qt::AlignLeft;
    } else if (n == QLatin1String("valign")) {
        textFlags_ &= ~Qt::AlignVertical_Mask;
        textFlags_ |= value == QLatin1String("top") ? Qt::AlignTop
                    : value == QLatin1String("bottom") ? Qt::AlignBottom : Qt::AlignVCenter;
    } else if (n == QLatin1String("wordbreak")) {
        if (isTrue(value))
            textFlags_ |= Qt::TextWordWrap;
        else
            textFlags_ &= ~Qt::TextWordWrap;
    } else if (n == QLatin1String("cursor")) setCursor(cursorNamed(value));
    else if (n == QLatin1String("mouse")) wantsMouse_ = isTrue(value);
    else if (n == QLatin1String("style") || n == QLatin1String("class")) {
        // applied by the builder
    } else return false;
    return true;
}

void Control::setUiTimer(int id, int milliseconds)
{
    // Setting an id again restarts its timer. The interval is at least 1 ms, and if startTimer
    // returns 0 no entry is kept.
    killUiTimer(id);
    const int qtId = startTimer(std::max(1, milliseconds));
    if (qtId)
        timers_.insert(id, qtId);
}

void Control::killUiTimer(int id)
{
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    killTimer(it.value());
    timers_.erase(it);
}

void Control::timerEvent(QTimerEvent* e)
{
    // The program's own ids are mapped to Qt's ids by a linear search. A Qt timer that is not
    // listed goes to QWidget.
    for (auto it = timers_.cbegin(); it != timers_.cend(); ++it)
        if (it.value() == e->timerId()) {
            UiEvent ev;
            ev.type = EventType::Timer;
            ev.timerId = it.key();
            doEvent(ev);
            return;
        }
    QWidget::timerEvent(e);
}

void Control::sendNotify(const QString& type, uint64_t wParam, int64_t lParam)
{
    // Detached controls, marked by dispose, stay silent, so a subtree being removed cannot trigger
    // saves or rebuilds.
    if (detached_)
        return;
    if (Window* w = manager())
        w->sendNotify(this, type, wParam, lParam);
}

Window* Control::manager() const { return qobject_cast<Window*>(window()); }

double Control::scale() const
{
    const Window* w = manager();
    // Outside a Window the scale is 1.
    return w ? w->scale() : 1.0;
}

QFont Control::makeFont(int id) const
{
    // A negative id means the default font. The pixel size is scaled and is at least 1, so 12 px
    // at scale 1.5 gives 18.
    const FontSpec style = id >= 0 ? Resources::instance().font(id) : Resources::instance().defaultFont();
    QFont f;
    if (!style.family.isEmpty())
        // Chinese text falls back to the program's Chinese font (a plain TrueType font: the large
        // CJK collections cost several megabytes of memory once a few glyphs are drawn).
        f.setFamilies({style.family, QStringLiteral("Droid Sans Fallback")});
    // Pixel sizes keep text the same size in device pixels, whatever the screen's DPI.
    f.setPixelSize(std::max(1, qRound(style.pixelSize * scale())));
    f.setBold(style.bold);
    f.setItalic(style.italic);
    f.setUnderline(style.underline);
    return f;
}

void Control::doEvent(UiEvent& e)
{
    // The base keeps only the hot and pushed flags, repainting on each change. Subclasses call
    // this before their own handling.
    switch (e.type) {
    case EventType::MouseEnter:
        hot_ = true;
        update();
        break;
    case EventType::MouseLeave:
        hot_ = false;
        update();
        break;
    case EventType::ButtonDown:
        pushed_ = true;
        update();
        break;
    case EventType::ButtonUp:
        pushed_ = false;
        update();
        break;
    default:
        break;
    }
}

QRect Control::textRect() const
{
    const double s = scale();
    // textPadding is in units and each side is scaled and rounded separately.
    const QMargins m(qRound(textPadding_.left() * s), qRound(textPadding_.top() * s), qRound(textPadding_.right() * s),
                     qRound(textPadding_.bottom() * s));
    return rect().marginsRemoved(m);
}

QPainterPath Control::clipPath() const
{
    QPainterPath path;
    const double r = borderRound_ * scale();
    if (r > 0)
        path.addRoundedRect(QRectF(rect()), r, r);
    else
        path.addRect(QRectF(rect()));
    return path;
}

void Control::drawImageString(QPainter& p, const QString& image, const QRect& target)
{
    if (!image.isEmpty())
        drawImage(p, image, target, scale());
}

void Control::paintEvent(QPaintEvent* e)
{
    if (!paintsAnything())
        return;
    QPainter p(this);
    // Pictures are cut to the exposed rectangles before they are blended.
    const ExposedRegion exposed(&e->region());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The opacity covers everything painted below, not just the text.
    if (!isEnabled() && disabledOpacity_ < 1.0)
        p.setOpacity(disabledOpacity_);
    doPaint(p);
}

void Control::doPaint(QPainter& p)
{
    paintBkColor(p);
    paintBkImage(p);
    paintStatusImage(p);
    paintForeColor(p);
    paintText(p);
    paintBorder(p);
}

QRect Control::exposedRect() const
{
    const QRegion* exposed = ExposedRegion::current();
    return exposed ? exposed->boundingRect() & rect() : rect();
}

void Control::paintBkColor(QPainter& p)
{
    // A colour value of 0 means no background. A second colour turns the fill into a vertical
    // gradient from top to bottom.
    if (!bkColor_)
        return;
    QBrush brush{QColor::fromRgba(bkColor_)};
    if (bkColor2_) {
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor::fromRgba(bkColor_));
        g.setColorAt(1, QColor::fromRgba(bkColor2_));
        brush = QBrush(g);
    }
    // Away from the rounded corners the fill is a plain rectangle: a small exposed area inside a
    // large rounded background is filled without rasterising the whole shape.
    const QRect exposed = exposedRect();
    const int r = int(std::ceil(borderRound_ * scale()));
    // Example: for a 200x100 control with r=8, an exposed area inside x 8..192 lies clear of the
    // corners and is filled as a plain rectangle. Only an area that touches a corner fills the
    // rounded path.
    if (r <= 0 || rect().adjusted(r, 0, -r, 0).contains(exposed) || rect().adjusted(0, r, 0, -r).contains(exposed)) {
        p.fillRect(r <= 0 ? rect() : exposed, brush);
        return;
    }
    p.fillPath(clipPath(), brush);
}

void Control::paintBkImage(QPainter& p) { drawImageString(p, bkImage_, rect()); }

void Control::paintText(QPainter& p)
{
    const QString t = text();
    if (t.isEmpty())
        return;
    p.setFont(makeFont(fontId_));
    p.setPen(QColor::fromRgba(isEnabled() ? textColor_ : disabledTextColor_));
    p.drawText(textRect(), textFlags_, t);
}

void Control::paintBorder(QPainter& p)
{
    // A border needs both a colour and a positive size.
    if (!borderColor_ || borderSize_ <= 0)
        return;
    const double w = borderSize_ * scale();
    // An exposed area clear of the border band (and of the rounded corners) has no border in it.
    const int band = int(std::ceil(std::max(w, borderRound_ * scale()))) + 1;
    if (rect().adjusted(band, band, -band, -band).contains(exposedRect()))
        return;
    QPen pen{QColor::fromRgba(borderColor_)};
    pen.setWidthF(w);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Insetting by half the pen keeps the whole stroke inside the widget.
    const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    const double round = borderRound_ * scale();
    if (round > 0)
        p.drawRoundedRect(r, round, round);
    else
        p.drawRect(r);
}

void Control::mousePressEvent(QMouseEvent* e)
{
    // An ignored press goes on to the parent. Buttons other than the left one are accepted but do
    // nothing.
    if (!wantsMouse() || !isEnabled()) {
        e->ignore();
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    // captured_ makes sure only a release that follows a press taken here reaches doEvent.
    captured_ = true;
    UiEvent ev{EventType::ButtonDown, e->position().toPoint(), 0, e->modifiers(), 0};
    doEvent(ev);
}

void Control::mouseReleaseEvent(QMouseEvent* e)
{
    if (!captured_) {
        e->ignore();
        return;
    }
    captured_ = false;
    UiEvent ev{EventType::ButtonUp, e->position().toPoint(), 0, e->modifiers(), 0};
    doEvent(ev);
}

void Control::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!wantsMouse() || !isEnabled()) {
        e->ignore();
        return;
    }
    // A double click counts as a press, so the following release is delivered as ButtonUp.
    captured_ = true;
    UiEvent ev{EventType::DoubleClick, e->position().toPoint(), 0, e->modifiers(), 0};
    doEvent(ev);
}

void Control::mouseMoveEvent(QMouseEvent* e)
{
    // Moves always reach doEvent, even when the mouse is not wanted. They are then ignored so the
    // parent sees them too.
    UiEvent ev{EventType::MouseMove, e->position().toPoint(), 0, e->modifiers(), 0};
    doEvent(ev);
    if (!wantsMouse())
        e->ignore();
}

void Control::enterEvent(QEnterEvent*)
{
    UiEvent ev{EventType::MouseEnter, {}, 0, {}, 0};
    doEvent(ev);
}

void Control::leaveEvent(QEvent*)
{
    UiEvent ev{EventType::MouseLeave, {}, 0, {}, 0};
    doEvent(ev);
}

void Control::contextMenuEvent(QContextMenuEvent* e)
{
    UiEvent ev{EventType::ContextMenu, e->pos(), 0, e->modifiers(), 0};
    doEvent(ev);
}

void Control::keyPressEvent(QKeyEvent* e)
{
    UiEvent ev{EventType::KeyDown, {}, e->key(), e->modifiers(), 0};
    doEvent(ev);
    // After doEvent, the key goes to QWidget's default handling, which passes unhandled keys on to
    // the parent.
    QWidget::keyPressEvent(e);
}

} // namespace q9::ui
