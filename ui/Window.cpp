/*
 * Implements a frameless top-level window that hosts a root Control built from a skin. Sizes are
 * kept in units and multiplied by scale(). Controls report through sendNotify, which passes each
 * notification to their Control ancestors and then to notify. Close buttons, platform close
 * requests and the custom close message all end in close, which either ends the modal loop of
 * showModal or calls onFinalMessage.
 */
#include "ui/Window.h"

#include "platform/Compositing.h"
#include "platform/Trace.h"
#include "ui/Builder.h"
#include "ui/Containers.h"
#include "ui/Control.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QWindow>

namespace q9::ui {

Window::Window(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), seeThrough_(desktopComposites())
{
    // Rounded corners: see-through where a compositor shows what is behind them; elsewhere the
    // window is cut to its shape (a window with an alpha channel would show black corners there,
    // and costs the desktop more to map).
    if (seeThrough_)
        QWidget::setAttribute(Qt::WA_TranslucentBackground);
}

Window::~Window() = default;

// An empty skin uses skinFile(). If the build fails, false is returned and no root is set. The
// size comes from sizeUnits_, e.g. 400,300 at scale 1.5 gives 600x450.
bool Window::create(const QString& title, const QString& skin)
{
    DialogBuilder builder;
    Control* built = builder.create(skin.isEmpty() ? skinFile() : skin, this, this, nullptr);
    if (!built)
        return false;
    setRoot(built);
    if (!title.isEmpty())
        setWindowTitle(title);
    resize(QSize(qRound(sizeUnits_.width() * scale()), qRound(sizeUnits_.height() * scale())));
    initWindow();
    return true;
}

// A null root is accepted. The root takes the whole client area and stays hidden when
// hideWhenAttached says so.
void Window::setRoot(Control* root)
{
    root_ = root;
    if (!root_)
        return;
    root_->setParent(this);
    root_->setGeometry(rect());
    if (!root_->hideWhenAttached())
        root_->show();
}

// Names match case-insensitively and values are comma-separated. A known name with the wrong
// number of values falls through to false. Caption uses only its fourth value, as the draggable
// height.
bool Window::setWindowAttribute(const QString& name, const QString& value)
{
    const QString n = name.toLower();
    const QStringList v = value.split(',');
    if (n == QLatin1String("size") && v.size() == 2)
        sizeUnits_ = QSize(v[0].toInt(), v[1].toInt());
    else if (n == QLatin1String("mininfo") && v.size() == 2)
        minUnits_ = QSize(v[0].toInt(), v[1].toInt());
    else if (n == QLatin1String("caption") && v.size() == 4)
        captionHeight_ = v[3].toInt();
    else if (n == QLatin1String("title"))
        setWindowTitle(value);
    else if (n == QLatin1String("roundcorner") || n == QLatin1String("sizebox") || n == QLatin1String("showdirty")) {
        // corners are the root's "borderround"; the windows are not resizable by their border
    } else
        return false;
    return true;
}

void Window::notify(TNotify& msg) { defaultNotify(msg); }

void Window::defaultNotify(TNotify& msg)
{
    // Reacts only to clicks from a named sender; the close button closes with result 0.
    if (msg.type != notify::Click || !msg.sender)
        return;
    const QString n = msg.sender->objectName();
    if (n == QLatin1String("closebtn"))
        close(0);
    else if (n == QLatin1String("minbtn"))
        showMinimized();
    else if (n == QLatin1String("maxbtn"))
        showMaximized();
    else if (n == QLatin1String("restorebtn"))
        showNormal();
}

// Handles nothing by default, so handleMessage falls back to its own cases.
intptr_t Window::handleCustomMessage(uint32_t, uint64_t, int64_t, const CopyData*, bool& handled)
{
    handled = false;
    return 0;
}

intptr_t Window::handleMessage(uint32_t msg, uint64_t wParam, int64_t lParam, const CopyData* copy)
{
    // Starts as true, so an override that never touches handled counts as having handled the
    // message.
    bool handled = true;
    const intptr_t r = handleCustomMessage(msg, wParam, lParam, copy, handled);
    if (handled)
        return r;
    // The close message's wParam becomes the result that showModal returns.
    if (msg == WM_CLOSE_MSG)
        close(int(wParam));
    return 0;
}

void Window::sendNotify(Control* sender, const QString& type, uint64_t wParam, int64_t lParam)
{
    TNotify msg{type, sender, wParam, lParam, QDateTime::currentMSecsSinceEpoch()};
    const Control::DeliveryScope delivering;
    // Ancestors are visited from the innermost outward, stopping at the window; a null sender
    // reaches only notify.
    for (QWidget* w = sender ? sender->parentWidget() : nullptr; w && w != this; w = w->parentWidget())
        if (auto* c = qobject_cast<Control*>(w))
            c->childNotify(msg);
    notify(msg);
}

Control* Window::findControl(const QString& name) const { return findSubControlByName(root_, name); }

Control* Window::findSubControlByName(Control* parent, const QString& name)
{
    if (!parent || name.isEmpty())
        return nullptr;
    // The starting control itself is matched first, so findControl can return the root. An empty
    // name never matches.
    if (parent->objectName() == name)
        return parent;
    // Tree order: children before grandchildren of later siblings, as a depth-first walk finds them.
    for (QObject* child : parent->children())
        if (auto* c = qobject_cast<Control*>(child))
            if (Control* found = findSubControlByName(c, name))
                return found;
    return nullptr;
}

int Window::showModal()
{
    // A second call while the window is already modal returns -1 without showing anything.
    if (loop_)
        return -1;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    loop_ = &loop;
    // Returns when close quits the loop; result_ holds the value close was given.
    loop.exec();
    loop_ = nullptr;
    return result_;
}

// Hides rather than destroys. onFinalMessage runs only when no modal loop is waiting.
void Window::close(int result)
{
    result_ = result;
    hide();
    if (loop_)
        loop_->quit();
    else
        onFinalMessage();
}

void Window::closeEvent(QCloseEvent* e)
{
    // A close asked for by the platform (window manager) goes through the same path as "closebtn".
    e->ignore();
    handleMessage(WM_CLOSE_MSG, 0, 0, nullptr);
}

void Window::centerWindow(QWidget* over)
{
    QRect area;
    // The other widget is used only while visible; otherwise the window's screen, or the primary
    // screen, is used. With no screen the area stays invalid and the window does not move.
    if (over && over->isVisible())
        area = over->frameGeometry();
    else if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void Window::setDpi(int dpi)
{
    // Non-positive or unchanged values are ignored. Every descendant Control then gets
    // textIdsChanged, and only a Container root is laid out again.
    if (dpi <= 0 || dpi == dpi_)
        return;
    dpi_ = dpi;
    resize(QSize(qRound(sizeUnits_.width() * scale()), qRound(sizeUnits_.height() * scale())));
    for (Control* c : findChildren<Control*>())
        c->textIdsChanged();
    if (auto* container = qobject_cast<Container*>(root_))
        container->relayout();
}

void Window::resizeEvent(QResizeEvent*)
{
    if (root_)
        root_->setGeometry(rect());
    // The mask is used only without a compositor. The radius is in units, e.g. 6 at scale 1.5 cuts
    // 9-pixel corners, and the polygon is rounded to whole pixels.
    if (!seeThrough_ && root_ && root_->borderRound() > 0) {
        const double r = root_->borderRound() * scale();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), r, r);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    // No WindowSize notification is sent before the first show.
    if (root_ && initNotified_)
        sendNotify(root_, notify::WindowSize);
}

void Window::showEvent(QShowEvent*)
{
    // Only the first show counts. The queued call runs once control returns to the event loop.
    if (initNotified_)
        return;
    initNotified_ = true;
    // After the first layout, as the program expects: once, with the root as sender.
    QMetaObject::invokeMethod(this, [this] { sendNotify(root_, notify::WindowInit); }, Qt::QueuedConnection);
}

void Window::mousePressEvent(QMouseEvent* e)
{
    // The caption height is in units, e.g. 30 at scale 2 lets a press in the top 60 pixels move
    // the window.
    if (e->button() == Qt::LeftButton && e->position().y() < captionHeight_ * scale() && windowHandle())
        windowHandle()->startSystemMove();
}

} // namespace q9::ui
