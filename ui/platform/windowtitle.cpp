// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/windowtitle.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace estlab {

namespace {

// Writes a one-space title straight into the X11 properties of an untitled top-level window, past
// the toolkit; without an X11 connection nothing is done. Each atom lookup waits for the server's
// reply, then both title properties are set.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    // xcb leaves the reply, allocated with malloc, to its caller.
    std::free(reply);
    return a;
}

}  // namespace

void ShowBlankTitle(QWidget& window) {
    if (!window.windowTitle().isEmpty() || !window.isWindow()) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* c = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t name = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    // A blank, not an empty name: window managers show a name of their own
    // ("Unnamed Window") for an empty one.
    static const char blank[] = " ";
    if (name != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, name, utf8, 8, 1, blank);
    }
    // The older property also serves when an atom lookup above failed.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 1, blank);
    // xcb buffers requests, so the change might otherwise stay unsent.
    xcb_flush(c);
}

}  // namespace estlab
