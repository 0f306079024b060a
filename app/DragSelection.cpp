// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "DragSelection.h"

#include "Xcb.h"

#include <QApplication>
#include <QByteArray>
#include <QDrag>
#include <QMimeData>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstring>
#include <vector>

namespace Tekmira {

namespace {

QByteArray atomName(xcb_connection_t* x, xcb_atom_t atom)
{
    const Xcb::Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(x, xcb_get_atom_name(x, atom), nullptr));
    if (!reply)
        return {};
    return {xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get())};
}

// The atoms of a property of type ATOM; none where the window has none.
std::vector<xcb_atom_t> atomList(xcb_connection_t* x, xcb_window_t window, xcb_atom_t property)
{
    const Xcb::Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return {};
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t)};
}

// The newest of the program's drags that Qt still keeps (it keeps each a
// while after its drop, for the bytes asked late): the one that took the
// selection last.
const QMimeData* newestDrag()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const QList<QDrag*> drags = window->findChildren<QDrag*>();
        for (qsizetype i = drags.size() - 1; i >= 0; --i) {
            if (drags.at(i)->mimeData())
                return drags.at(i)->mimeData();
        }
    }
    return nullptr;
}

// Tells the requestor its property holds the answer (or, with none, that
// there is none).
void notify(xcb_connection_t* x, const xcb_selection_request_event_t& request, xcb_atom_t property)
{
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    // Every event sent is 32 bytes long.
    char sent[32] = {};
    static_assert(sizeof(notify) <= sizeof(sent));
    std::memcpy(sent, &notify, sizeof(notify));
    xcb_send_event(x, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, sent);
    xcb_flush(x);
}

} // namespace

void DragSelection::install()
{
    if (!Xcb::qtConnection())
        return;
    // Lives as long as the program: Qt holds it till the application ends.
    static DragSelection filter;
    qGuiApp->installNativeEventFilter(&filter);
}

bool DragSelection::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
        return false;
    xcb_connection_t* x = Xcb::qtConnection();
    if (!x)
        return false;
    if (!atoms_) {
        selection_ = Xcb::atom(x, "XdndSelection");
        targets_ = Xcb::atom(x, "TARGETS");
        typeList_ = Xcb::atom(x, "XdndTypeList");
        atoms_ = true;
    }
    const auto& request = *reinterpret_cast<const xcb_selection_request_event_t*>(event);
    if (request.selection != selection_ || selection_ == XCB_ATOM_NONE)
        return false;
    // A requestor that names no property is an old one: the target is the property.
    const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    if (request.target == targets_) {
        std::vector<xcb_atom_t> types = atomList(x, request.owner, typeList_);
        // A drag of three types or fewer lists them in XdndEnter alone.
        if (types.empty())
            return false;
        types.insert(types.begin(), targets_);
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(types.size()), types.data());
        notify(x, request, property);
        return true;
    }
    const QMimeData* drag = newestDrag();
    const QString type = QString::fromLatin1(atomName(x, request.target));
    if (!drag || type.isEmpty() || !drag->formats().contains(type))
        return false;
    const QByteArray bytes = drag->data(type);
    // What does not fit in one request is Qt's to send in parts.
    if (bytes.size() + 64 > qsizetype(xcb_get_maximum_request_length(x)) * 4)
        return false;
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                        static_cast<uint32_t>(bytes.size()), bytes.constData());
    notify(x, request, property);
    return true;
}

} // namespace Tekmira
