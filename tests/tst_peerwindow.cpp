// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// The benchmark's same-look window stands for the main window: the same
// controls, of the same kinds, with the same texts, in the same places.
#include "AnaForm.h"
#include "PeerWindow.h"
#include "PictureBox.h"
#include "WindowRegistry.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace Tekmira;

Q_DECLARE_METATYPE(Tekmira::Peers::Dress)

namespace {

// The toolkit class a control is, or is made from.
QByteArray toolkitKind(const QWidget* control)
{
    const QMetaObject* kind = control->metaObject();
    while (!QByteArray(kind->className()).startsWith('Q'))
        kind = kind->superClass();
    return kind->className();
}

// What the peer uses for each control: the toolkit's picture is a label.
QByteArray standIn(const QWidget* control)
{
    return qobject_cast<const PictureBox*>(control) ? QByteArray("QLabel") : toolkitKind(control);
}

QString textOf(const QWidget* control)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(control))
        return edit->toPlainText();
    if (const auto* list = qobject_cast<const QComboBox*>(control)) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items.join(u'|');
    }
    return {};
}

// The controls laid out on the window and in its group boxes, by name, each
// as "kind, parent, text, geometry".
QMap<QString, QString> controlsOf(const QWidget& window, QByteArray (*kind)(const QWidget*))
{
    QMap<QString, QString> found;
    QList<const QWidget*> parents{&window};
    for (const auto* group : window.findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly))
        parents << group;
    for (const QWidget* parent : parents) {
        for (const auto* control : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // What is drawn nowhere (a label only a screen reader reads) is
            // no control of the window's face.
            if (!control->isVisibleTo(&window))
                continue;
            const QRect g = control->geometry();
            found[control->objectName()]
                = QStringLiteral("%1 in %2, \"%3\", %4,%5 %6x%7")
                      .arg(QString::fromLatin1(kind(control)), parent->objectName(), textOf(control))
                      .arg(g.x())
                      .arg(g.y())
                      .arg(g.width())
                      .arg(g.height());
        }
    }
    return found;
}

} // namespace

class TestPeerWindow : public QObject {
    Q_OBJECT
private slots:
    void hasTheMainWindowsControls_data();
    void hasTheMainWindowsControls();
};

void TestPeerWindow::hasTheMainWindowsControls_data()
{
    QTest::addColumn<Peers::Dress>("dress");
    QTest::addRow("toolkit defaults") << Peers::Dress::Toolkit;
    QTest::addRow("the program's look") << Peers::Dress::Program;
}

void TestPeerWindow::hasTheMainWindowsControls()
{
    QFETCH(Peers::Dress, dress);
    WindowRegistry forms;
    AnaForm real(forms);
    QWidget peer;
    peer.setObjectName(real.objectName());
    Peers::addMainWindowControls(peer, dress);
    peer.resize(Peers::MainWindowSize);

    QCOMPARE(peer.size(), real.size());
    const QMap<QString, QString> expected = controlsOf(real, standIn);
    // The controls inside the group boxes are found too.
    QVERIFY(expected.contains(QStringLiteral("VeriTxt")) && expected.contains(QStringLiteral("Boyut")));
    QCOMPARE(controlsOf(peer, toolkitKind), expected);
    if (dress == Peers::Dress::Program)
        QCOMPARE(peer.font(), real.font());
}

QTEST_MAIN(TestPeerWindow)
#include "tst_peerwindow.moc"
