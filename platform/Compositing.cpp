/*
 * Tells whether an X11 desktop has a compositing manager running, by asking the X server whether
 * anyone owns the manager selection for the default screen.
 */
#include "platform/Compositing.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

#include <string>

namespace q9 {

bool desktopComposites()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    // Without a Qt X11 connection (another platform, or no application object) the answer is true.
    if (!display)
        return true;
    // A compositing manager owns the selection _NET_WM_CM_S<screen> (EWMH).
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), True);
    return selection != None && XGetSelectionOwner(display, selection) != None;
}

} // namespace q9
