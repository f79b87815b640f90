/*
 * Container holds an ordered list of child Controls and places them. Float children go to their
 * scaled pos, and the rest go through layoutItems. The base layoutItems gives each child the inner
 * rectangle, while VerticalLayout and HorizontalLayout line children up along one axis. relayout
 * is the single entry point, guarded against re-entry by inLayout_. It runs after attribute
 * changes, resizes, adds and removes, children shown or hidden (seen through an event filter) and
 * scroll changes. With vscrollbar, the extent that layoutItems returns drives scrollOffset_ and a
 * ScrollBar made on first need. TabLayout shows only the child at current_.
 */
#include "ui/Containers.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

namespace q9::ui {

// A thin scroll bar drawn over the right edge of a scrolling container.
class ScrollBar final : public Control {
public:
    explicit ScrollBar(Container* owner) : Control(owner), owner_(owner) {}
    QString getClass() const override { return QStringLiteral("ScrollBar"); }

protected:
    bool wantsMouse() const override { return true; }
    void doPaint(QPainter& p) override
    {
        const QRect t = thumb();
        p.setPen(Qt::NoPen);
        // The thumb is brighter while the pointer is over it or it is being dragged. The radius of
        // half the width rounds its ends.
        p.setBrush(QColor(255, 255, 255, hot_ || dragging_ ? 90 : 45));
        p.drawRoundedRect(QRectF(t).adjusted(1, 0, -1, 0), width() / 2.0, width() / 2.0);
    }
    void doEvent(UiEvent& e) override
    {
        Control::doEvent(e);
        // grabY_ is where inside the thumb the press landed. Subtracting it during the drag moves
        // the thumb with the pointer, so its top does not jump to the pointer.
        if (e.type == EventType::ButtonDown) {
            dragging_ = true;
            grabY_ = e.pt.y() - thumb().top();
        } else if (e.type == EventType::ButtonUp) {
            dragging_ = false;
        } else if (e.type == EventType::MouseMove && dragging_) {
            // This maps the thumb top from track pixels to content pixels. Take a bar 200 high
            // with a 50-high thumb and content of 600 in a 200 view: track=150 and range=400, so a
            // thumb top at 75 gives offset 75*400/150=200. setScrollOffset clamps the result.
            const int track = height() - thumb().height();
            const int range = owner_->contentExtent() - owner_->height();
            // track is 0 when the thumb fills the bar, and this check keeps it out of the
            // division.
            if (track > 0)
                owner_->setScrollOffset((e.pt.y() - grabY_) * range / track);
        }
    }

private:
    QRect thumb() const
    {
        const int view = owner_->height();
        // Content is raised to at least view+1, so the divisions below stay valid when everything
        // fits. With height 200, view 200 and content 800, h=50, and offset 300 puts the thumb at
        // 150*300/600=75. The thumb is never shorter than 24.
        const int content = std::max(owner_->contentExtent(), view + 1);
        const int h = std::max(24, height() * view / content);
        const int y = (height() - h) * owner_->scrollOffset() / std::max(1, content - view);
        return QRect(0, y, width(), h);
    }
    // The container being scrolled, which is also this bar's parent widget.
    Container* owner_;
    bool dragging_ = false;
    int grabY_ = 0;
};

namespace {

// Anything but exactly four comma-separated parts gives zero margins, and a part that is not a
// number reads as 0.
QMargins marginsFrom(const QString& v)
{
    const QStringList p = v.split(',');
    if (p.size() != 4)
        return {};
    return QMargins(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt());
}

// Only "true" in any case counts here. Control's own isTrue also accepts "1".
bool isTrue(const QString& v) { return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

} // namespace

Container::Container(QWidget* parent) : Control(parent) {}

Container::~Container()
{
    // The children go in QWidget's destructor, after this object's members: they must not call back.
    for (Control* c : std::as_const(items_)) {
        // Dropping the destroyed connection keeps each child's deletion from running the lambda,
        // which would edit items_ and relayout a container that is already being torn down.
        disconnect(c, nullptr, this, nullptr);
        c->removeEventFilter(this);
    }
    items_.clear();
}

Control* Container::getInterface(const QString& className)
{
    if (className.compare(QLatin1String("Container"), Qt::CaseInsensitive) == 0)
        return this;
    return Control::getInterface(className);
}

bool Container::setAttribute(const QString& name, const QString& value)
{
    // Keys are compared in lower case. childalign and childvalign share one field: 0 for start, 1
    // for centre, 2 for end, and 0 for any other value.
    const QString n = name.toLower();
    if (n == QLatin1String("inset"))
        inset_ = marginsFrom(value);
    else if (n == QLatin1String("childpadding"))
        childPadding_ = value.toInt();
    else if (n == QLatin1String("vscrollbar"))
        vscroll_ = isTrue(value);
    else if (n == QLatin1String("childalign") || n == QLatin1String("childvalign"))
        childAlign_ = (value == QLatin1String("center") || value == QLatin1String("vcenter")) ? 1
                    : (value == QLatin1String("right") || value == QLatin1String("bottom")) ? 2 : 0;
    else
        return Control::setAttribute(name, value);
    // Only attributes handled here relayout at once. Those passed to Control rely on its own
    // calls, such as needParentUpdate.
    relayout();
    return true;
}

void Container::attach(Control* child)
{
    // Changing a widget's parent hides it, so visibility is settled again below.
    if (child->parentWidget() != this)
        child->setParent(this);
    // hideWhenAttached records visible=false read while the control had no parent. Otherwise the
    // child is shown, unless it is hidden and WA_WState_ExplicitShowHide says hide() was called on
    // it.
    if (child->hideWhenAttached())
        child->hide();
    else if (!child->isHidden() || !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
        child->show();
    // The filter lets eventFilter see this child being shown or hidden and relayout.
    child->installEventFilter(this);
    // A child deleted elsewhere drops out of items_ here, so the list never keeps a dangling
    // pointer.
    connect(child, &QObject::destroyed, this, [this](QObject* gone) {
        // By now only the QObject part of `gone` is left: compare addresses, never cast it down.
        const qsizetype before = items_.size();
        items_.removeIf([gone](const Control* c) { return static_cast<const QObject*>(c) == gone; });
        if (items_.size() != before)
            relayout();
    });
    // The scroll bar is raised again so a newly attached child is not drawn over it.
    if (scrollBar_)
        scrollBar_->raise();
}

bool Container::add(Control* child) { return addAt(child, count()); }

bool Container::addAt(Control* child, int index)
{
    // A null child or one already held is rejected. The index is clamped, so -5 inserts first and
    // count()+3 appends.
    if (!child || items_.contains(child))
        return false;
    index = std::clamp(index, 0, count());
    items_.insert(index, child);
    attach(child);
    // Paint order follows item order, so later items are drawn over earlier ones.
    for (int i = index + 1; i < count(); ++i)
        items_[i]->raise();
    relayout();
    return true;
}

bool Container::remove(Control* child)
{
    // A child not held gives false. The filter and connection go before dispose, so its deletion
    // neither calls back into this container nor runs a second relayout.
    const int i = getItemIndex(child);
    if (i < 0)
        return false;
    items_.removeAt(i);
    child->removeEventFilter(this);
    disconnect(child, nullptr, this, nullptr);
    dispose(child);
    relayout();
    return true;
}

void Container::removeAll()
{
    // items_ is emptied before any child is disposed, so nothing reached during disposal finds
    // those children still listed.
    const QList<Control*> gone = items_;
    items_.clear();
    for (Control* c : gone) {
        c->removeEventFilter(this);
        disconnect(c, nullptr, this, nullptr);
        dispose(c);
    }
    // With the content gone, scrolling starts again from the top.
    scrollOffset_ = 0;
    relayout();
}

Control* Container::getItemAt(int index) const { return index >= 0 && index < count() ? items_[index] : nullptr; }

int Container::getItemIndex(Control* child) const { return int(items_.indexOf(child)); }

bool Container::eventFilter(QObject* watched, QEvent* event)
{
    // Outside a layout pass, a child appearing or vanishing changes which children take space, so
    // the container lays out again. During a pass this is skipped because relayout would return at
    // once anyway.
    if ((event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) && !inLayout_)
        relayout();
    return Control::eventFilter(watched, event);
}

void Container::resizeEvent(QResizeEvent*) { relayout(); }

void Container::setScrollOffset(int pixels)
{
    // The offset stays in 0..contentExtent_-height(). Content 500 in a 200-high container allows
    // 0..300, and content that fits allows only 0.
    const int max = std::max(0, contentExtent_ - height());
    pixels = std::clamp(pixels, 0, max);
    if (pixels == scrollOffset_)
        return;
    scrollOffset_ = pixels;
    relayout();
}

void Container::wheelEvent(QWheelEvent* e)
{
    // Ignoring the event lets the wheel go on to the parent when there is nothing to scroll here.
    if (!vscroll_ || contentExtent_ <= height()) {
        e->ignore();
        return;
    }
    // A usual wheel step of angleDelta 120 scrolls 60 pixels. Turning upward gives a positive
    // delta and lowers the offset.
    setScrollOffset(scrollOffset_ - e->angleDelta().y() / 2);
}

QRect Container::childRectIn(Control* child, const QRect& inner) const
{
    // Padding and fixed sizes are in units and are scaled by px(). A fixed size replaces the width
    // or height but keeps the top-left corner.
    const QMargins p = child->padding();
    QRect r = inner.adjusted(px(p.left()), px(p.top()), -px(p.right()), -px(p.bottom()));
    if (child->fixedWidth() >= 0)
        r.setWidth(px(child->fixedWidth()));
    if (child->fixedHeight() >= 0)
        r.setHeight(px(child->fixedHeight()));
    return r;
}

int Container::layoutItems(const QRect& inner)
{
    for (Control* c : items_)
        if (!c->isHidden() && !c->isFloat())
            c->setGeometry(childRectIn(c, inner));
    // The base layout reports the inner height as its extent, which never exceeds the container's
    // height unless the insets are negative.
    return inner.height();
}

// Lines the visible non-float children up along one axis: fixed sizes are kept, the rest shares
// what is left; across the axis a child takes the whole extent unless it has a fixed size.
int Container::layoutAlong(const QRect& inner, bool vertical)
{
    // These lambdas swap the axes, so one pass serves both vertical and horizontal lines.
    auto along = [vertical](const QSize& sz) { return vertical ? sz.height() : sz.width(); };
    auto fixedAlong = [vertical](Control* c) { return vertical ? c->fixedHeight() : c->fixedWidth(); };
    auto fixedAcross = [vertical](Control* c) { return vertical ? c->fixedWidth() : c->fixedHeight(); };
    auto before = [vertical](const QMargins& m) { return vertical ? m.top() : m.left(); };
    auto after = [vertical](const QMargins& m) { return vertical ? m.bottom() : m.right(); };
    auto sideBefore = [vertical](const QMargins& m) { return vertical ? m.left() : m.top(); };
    auto sideAfter = [vertical](const QMargins& m) { return vertical ? m.right() : m.bottom(); };

    QList<Control*> visible;
    for (Control* c : items_)
        if (!c->isHidden() && !c->isFloat())
            visible.push_back(c);
    // fixed adds up the paddings along the axis, the fixed sizes and the gaps, and stretch counts
    // the children without a fixed size.
    int fixed = 0, stretch = 0;
    for (Control* c : visible) {
        fixed += px(before(c->padding())) + px(after(c->padding()));
        if (fixedAlong(c) >= 0)
            fixed += px(fixedAlong(c));
        else
            ++stretch;
    }
    if (visible.size() > 1)
        fixed += px(childPadding_) * int(visible.size() - 1);
    const int length = vertical ? inner.height() : inner.width();
    // Example: an inner height of 300 with children fixed at 40, free and free, and childpadding
    // 10, gives fixed=40+20=60 and share=(300-60)/2=120.
    const int share = stretch ? std::max(0, length - fixed) / stretch : 0;
    const int offset = vertical ? scrollOffset_ : 0;
    int pos = (vertical ? inner.top() : inner.left()) - offset;
    for (Control* c : visible) {
        const QMargins p = c->padding();
        // A minimum may lift a child above its share and a maximum may cap it, so the line can
        // overrun or fall short of the inner length.
        int size = fixedAlong(c) >= 0 ? px(fixedAlong(c)) : std::max(share, px(along(c->minUnits())));
        if (fixedAlong(c) < 0 && along(c->maxUnits()) >= 0)
            size = std::min(size, px(along(c->maxUnits())));
        const int avail = (vertical ? inner.width() : inner.height()) - px(sideBefore(p)) - px(sideAfter(p));
        const int thickness = fixedAcross(c) >= 0 ? px(fixedAcross(c)) : avail;
        int side = (vertical ? inner.left() : inner.top()) + px(sideBefore(p));
        // With 200 available and a fixed thickness of 50, centring adds 75 and end alignment adds
        // 150.
        if (childAlign_ == 1)
            side += (avail - thickness) / 2;
        else if (childAlign_ == 2)
            side += avail - thickness;
        pos += px(before(p));
        c->setGeometry(vertical ? QRect(side, pos, thickness, size) : QRect(pos, side, size, thickness));
        pos += size + px(after(p)) + px(childPadding_);
    }
    // A horizontal line reports the inner height, so it never scrolls.
    if (!vertical)
        return inner.height();
    // The gap after the last child is removed. Adding the offset back and adding the insets gives
    // a full content height that can be compared with height().
    if (!visible.isEmpty())
        pos -= px(childPadding_);
    return pos + offset - inner.top() + px(inset_.top()) + px(inset_.bottom());
}

void Container::relayout()
{
    // Setting children's geometry can call back into relayout through needParentUpdate or the
    // event filter, and this guard makes those calls return.
    if (inLayout_)
        return;
    inLayout_ = true;
    const QRect inner = rect().adjusted(px(inset_.left()), px(inset_.top()), -px(inset_.right()), -px(inset_.bottom()));
    for (Control* c : items_) {
        if (c->isHidden() || !c->isFloat())
            continue;
        // Float children are placed from floatPos in scaled units. A fixed size, where one is set,
        // overrides the pos size.
        const QRect pos = c->floatPos();
        c->setGeometry(px(pos.left()), px(pos.top()), px(c->fixedWidth() >= 0 ? c->fixedWidth() : pos.width()),
                       px(c->fixedHeight() >= 0 ? c->fixedHeight() : pos.height()));
    }
    contentExtent_ = layoutItems(inner);
    if (vscroll_) {
        const bool needed = contentExtent_ > height();
        // The scroll bar is made the first time it is needed and kept afterwards, hidden while the
        // content fits.
        if (needed && !scrollBar_)
            scrollBar_ = new ScrollBar(this);
        if (scrollBar_) {
            scrollBar_->setVisible(needed);
            scrollBar_->setGeometry(width() - px(6), 0, px(6), height());
            scrollBar_->raise();
        }
        // When the content fits again, a non-zero offset is reset and a second pass lays out from
        // the top. The guard is lowered first, or the call would return at once.
        if (!needed && scrollOffset_ != 0) {
            scrollOffset_ = 0;
            inLayout_ = false;
            relayout();
            return;
        }
    }
    inLayout_ = false;
}

Control* VerticalLayout::getInterface(const QString& className)
{
    if (className.compare(QLatin1String("VerticalLayout"), Qt::CaseInsensitive) == 0)
        return this;
    return Container::getInterface(className);
}

int VerticalLayout::layoutItems(const QRect& inner) { return layoutAlong(inner, true); }

Control* HorizontalLayout::getInterface(const QString& className)
{
    if (className.compare(QLatin1String("HorizontalLayout"), Qt::CaseInsensitive) == 0)
        return this;
    return Container::getInterface(className);
}

int HorizontalLayout::layoutItems(const QRect& inner) { return layoutAlong(inner, false); }

Control* TabLayout::getInterface(const QString& className)
{
    if (className.compare(QLatin1String("TabLayout"), Qt::CaseInsensitive) == 0)
        return this;
    return Container::getInterface(className);
}

bool TabLayout::setAttribute(const QString& name, const QString& value)
{
    if (name.compare(QLatin1String("selectedid"), Qt::CaseInsensitive) == 0) {
        // The value is stored even when it is out of range, so a child added later at that index
        // is the one shown.
        current_ = value.toInt();
        selectItem(current_);
        return true;
    }
    return Container::setAttribute(name, value);
}

bool TabLayout::add(Control* child) { return addAt(child, count()); }

bool TabLayout::addAt(Control* child, int index)
{
    if (!Container::addAt(child, index))
        return false;
    // The index is taken after insertion, so only the child landing at current_ is visible.
    child->setVisible(getItemIndex(child) == current_);
    return true;
}

bool TabLayout::selectItem(int index)
{
    // A bad index is rejected and leaves the current tab unchanged.
    if (index < 0 || index >= count())
        return false;
    current_ = index;
    for (int i = 0; i < count(); ++i)
        items_[i]->setVisible(i == index);
    relayout();
    return true;
}

} // namespace q9::ui
