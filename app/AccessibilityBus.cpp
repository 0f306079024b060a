// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "AccessibilityBus.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

#include <algorithm>
#include <iterator>

namespace Tekmira::AccessibilityBus {

namespace {

// Where Qt's bridge answers for every accessible object, and the name of
// its connection to the accessibility bus.
constexpr QLatin1StringView ObjectsPath("/org/a11y/atspi/accessible");
constexpr QLatin1StringView BridgeConnection("a11y");
constexpr QLatin1StringView TextInterface("org.a11y.atspi.Text");
constexpr QLatin1StringView EditableInterface("org.a11y.atspi.EditableText");
// AT-SPI's coordinates from the top-left of the window, not the screen.
constexpr uint WindowCoordinates = 1;

// The arguments of a call that are offsets into the text: one on its own,
// or a range from one to another. -1 where the call has none.
struct Offsets {
    QLatin1StringView member;
    int at = -1;
    int from = -1;
    int to = -1;
};

constexpr Offsets TextCalls[] = {
    {QLatin1StringView("GetRangeExtents"), -1, 0, 1},   {QLatin1StringView("GetText"), -1, 0, 1},
    {QLatin1StringView("AddSelection"), -1, 0, 1},      {QLatin1StringView("SetSelection"), -1, 1, 2},
    {QLatin1StringView("ScrollSubstringTo"), -1, 0, 1}, {QLatin1StringView("ScrollSubstringToPoint"), -1, 0, 1},
    {QLatin1StringView("SetCaretOffset"), 0},           {QLatin1StringView("GetCharacterExtents"), 0},
    {QLatin1StringView("GetCharacterAtOffset"), 0},     {QLatin1StringView("GetTextAtOffset"), 0},
    {QLatin1StringView("GetTextAfterOffset"), 0},       {QLatin1StringView("GetTextBeforeOffset"), 0},
    {QLatin1StringView("GetStringAtOffset"), 0},        {QLatin1StringView("GetAttributes"), 0},
    {QLatin1StringView("GetAttributeRun"), 0},          {QLatin1StringView("GetAttributeValue"), 0},
};
constexpr Offsets EditableCalls[] = {
    {QLatin1StringView("InsertText"), 0},        {QLatin1StringView("PasteText"), 0},
    {QLatin1StringView("DeleteText"), -1, 0, 1}, {QLatin1StringView("CutText"), -1, 0, 1},
    {QLatin1StringView("CopyText"), -1, 0, 1},
};

bool splitsPair(const QString& text, qsizetype at)
{
    return at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate();
}

// An offset inside text, moved off the middle of a pair: back to its
// start, or for the end of a range on past its end.
int fit(const QString& text, int offset, bool end)
{
    // -1 ends a range at the end of the text.
    qsizetype at = end && offset == -1 ? text.size() : std::clamp<qsizetype>(offset, 0, text.size());
    if (splitsPair(text, at))
        at += end ? 1 : -1;
    return int(at);
}

bool isInt(const QVariantList& arguments, int index)
{
    return index < 0 || (index < arguments.size() && arguments.at(index).typeId() == QMetaType::Int);
}

// The guard in front of Qt's bridge: it fits or refuses what it must and
// hands every call on to the bridge.
class Guard : public QDBusVirtualObject {
public:
    explicit Guard(QDBusVirtualObject* bridge) : bridge_(bridge) {}

    QDBusVirtualObject* bridge() const { return bridge_; }

    QString introspect(const QString& path) const override { return bridge_ ? bridge_->introspect(path) : QString(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (!bridge_)
            return false;
        const QString interface = message.interface();
        if (interface != TextInterface && interface != EditableInterface)
            return bridge_->handleMessage(message, connection);
        const std::optional<QVariantList> arguments
            = fitted(interface, message.member(), message.arguments(), textAt(message.path()));
        if (!arguments) {
            connection.send(message.createErrorReply(QDBusError::NotSupported,
                                                     QStringLiteral("%1 is not offered").arg(message.member())));
            return true;
        }
        // Qt's bridge answers nothing at the caret's offset, the text's
        // end, and says so on standard error at each asking.
        if (interface == TextInterface && message.member() == QLatin1StringView("GetCharacterExtents")) {
            if (const std::optional<QRect> caret = caretAt(message.path(), arguments->at(0).toInt(),
                                                           arguments->size() > 1 ? arguments->at(1).toUInt() : 0)) {
                connection.send(
                    message.createReply(QVariantList{caret->x(), caret->y(), caret->width(), caret->height()}));
                return true;
            }
        }
        if (*arguments == message.arguments())
            return bridge_->handleMessage(message, connection);
        QDBusMessage call = message;
        call.setArguments(*arguments);
        return bridge_->handleMessage(call, connection);
    }

private:
    // The whole text of the object that the path names, as the bridge
    // counts it.
    static QString textAt(const QString& path)
    {
        QAccessibleInterface* object = objectAt(path);
        QAccessibleTextInterface* text = object ? object->textInterface() : nullptr;
        return text ? text->text(0, text->characterCount()) : QString();
    }

    // Where the caret stands at offset when that is the end of the text of
    // the object the path names, in the bridge's coordinates: the screen's,
    // or the window's (coordinates 1); nothing at any other offset.
    static std::optional<QRect> caretAt(const QString& path, int offset, uint coordinates)
    {
        QAccessibleInterface* object = objectAt(path);
        QAccessibleTextInterface* text = object ? object->textInterface() : nullptr;
        if (!text || offset != text->characterCount())
            return std::nullopt;
        QRect caret;
        if (auto* edit = qobject_cast<QPlainTextEdit*>(object->object())) {
            QTextCursor end(edit->document());
            end.movePosition(QTextCursor::End);
            const QRect inView = edit->cursorRect(end);
            caret = QRect(edit->viewport()->mapToGlobal(inView.topLeft()), inView.size());
        } else if (offset > 0) {
            const QRect last = text->characterRect(offset - 1);
            caret = QRect(last.left() + last.width(), last.top(), 0, last.height());
        } else {
            caret = QRect(object->rect().topLeft(), QSize(0, object->rect().height()));
        }
        if (coordinates == WindowCoordinates) {
            // As the bridge counts window coordinates: from the accessible window above.
            QAccessibleInterface* window = object;
            while (window && window->role() != QAccessible::Window)
                window = window->parent();
            if (window)
                caret.translate(-window->rect().topLeft());
        }
        return caret;
    }

    static QAccessibleInterface* objectAt(const QString& path)
    {
        bool number = false;
        const auto id = QStringView(path).mid(ObjectsPath.size() + 1).toUInt(&number);
        QAccessibleInterface* object = number ? QAccessible::accessibleInterface(id) : nullptr;
        return object && object->isValid() ? object : nullptr;
    }

    QPointer<QDBusVirtualObject> bridge_;
};

// Puts the guard in front of the bridge that Qt has just put on the bus.
void guardBridge()
{
    static Guard* guard = nullptr;
    QDBusConnection bus(BridgeConnection);
    if (!bus.isConnected())
        return;
    auto* bridge = qobject_cast<QDBusVirtualObject*>(bus.objectRegisteredAt(ObjectsPath));
    if (!bridge || bridge == guard)
        return;
    if (!guard || guard->bridge() != bridge) {
        delete guard;
        guard = new Guard(bridge);
    }
    bus.unregisterObject(ObjectsPath);
    if (!bus.registerVirtualObject(ObjectsPath, guard, QDBusConnection::SubPath))
        bus.registerVirtualObject(ObjectsPath, bridge, QDBusConnection::SubPath);
}

// Qt puts its bridge on the bus just after it says accessibility is on;
// the guard follows as soon as the event loop comes round.
class BridgeWatch : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (active)
            QMetaObject::invokeMethod(QCoreApplication::instance(), &guardBridge, Qt::QueuedConnection);
    }
};

} // namespace

std::optional<QVariantList> fitted(const QString& interface, const QString& member, const QVariantList& arguments,
                                   const QString& text)
{
    const bool editable = interface == EditableInterface;
    if (!editable && interface != TextInterface)
        return arguments;
    // Qt never sends an answer to this one.
    if (!editable && member == QLatin1StringView("GetBoundedRanges"))
        return std::nullopt;
    const auto* calls = editable ? std::begin(EditableCalls) : std::begin(TextCalls);
    const auto* last = editable ? std::end(EditableCalls) : std::end(TextCalls);
    const auto* call = std::find_if(calls, last, [&](const Offsets& c) { return c.member == member; });
    if (call == last)
        return arguments;
    // Qt reads the arguments without looking: a call without them is no call.
    const bool insert = member == QLatin1StringView("InsertText");
    if (!isInt(arguments, call->at) || !isInt(arguments, call->from) || !isInt(arguments, call->to)
        || (insert && (!isInt(arguments, 2) || arguments.at(1).typeId() != QMetaType::QString)))
        return std::nullopt;
    QVariantList fits = arguments;
    if (call->at >= 0)
        fits[call->at] = fit(text, arguments.at(call->at).toInt(), false);
    if (call->from >= 0) {
        fits[call->from] = fit(text, arguments.at(call->from).toInt(), false);
        fits[call->to] = fit(text, arguments.at(call->to).toInt(), true);
    }
    if (insert) {
        // Qt keeps as much of the inserted text as the length says.
        const QString inserted = arguments.at(1).toString();
        fits[2] = fit(inserted, arguments.at(2).toInt(), true);
    }
    return fits;
}

void install()
{
    static BridgeWatch watch;
    static const bool installed = [] {
        QAccessible::installActivationObserver(&watch);
        // Qt turns its bridge on once the bus has answered, after this; one
        // that is on already gets the guard as soon as the event loop runs.
        if (QAccessible::isActive())
            QMetaObject::invokeMethod(QCoreApplication::instance(), &guardBridge, Qt::QueuedConnection);
        return true;
    }();
    (void)installed;
}

} // namespace Tekmira::AccessibilityBus
