// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Anchoring.h"

#include <QTest>
#include <QWidget>

using namespace Tekmira;

// The anchoring layer on its own, for every kind of rule, including those no
// window of the program uses yet: a parent laid out at 200 x 100 grows by
// 40 x 20, then shrinks to nothing, past its children.
class TestAnchoring : public QObject {
    Q_OBJECT
private slots:
    void childrenFollowTheirEdges_data();
    void childrenFollowTheirEdges();
};

void TestAnchoring::childrenFollowTheirEdges_data()
{
    QTest::addColumn<int>("edges"); // Anchoring::Edges; 0 with docked
    QTest::addColumn<bool>("docked");
    QTest::addColumn<QRect>("grown");
    QTest::addColumn<QRect>("shrunk");

    const auto all = int(Anchoring::Top | Anchoring::Bottom | Anchoring::Left | Anchoring::Right);
    // The child is laid out at 20, 10, 60 x 30.
    QTest::addRow("top left stays") << int(Anchoring::Top | Anchoring::Left) << false << QRect(20, 10, 60, 30)
                                    << QRect(20, 10, 60, 30);
    QTest::addRow("bottom right moves") << int(Anchoring::Bottom | Anchoring::Right) << false << QRect(60, 30, 60, 30)
                                        << QRect(-180, -90, 60, 30);
    QTest::addRow("all four stretch, never below nothing")
        << all << false << QRect(20, 10, 100, 50) << QRect(20, 10, 0, 0);
    QTest::addRow("no edge keeps its place to the centre")
        << 0 << false << QRect(40, 20, 60, 30) << QRect(-80, -40, 60, 30);
    QTest::addRow("docked to the bottom spans the width") << 0 << true << QRect(0, 90, 240, 30) << QRect(0, -30, 0, 30);
}

void TestAnchoring::childrenFollowTheirEdges()
{
    QFETCH(int, edges);
    QFETCH(bool, docked);
    QFETCH(QRect, grown);
    QFETCH(QRect, shrunk);

    // The parent sits in a shown window, so it is told of every resize.
    QWidget window;
    window.resize(400, 300);
    QWidget parent(&window);
    parent.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* child = new QWidget(&parent);
    child->setGeometry(20, 10, 60, 30);
    auto* anchors = new Anchoring(&parent, parent.size());
    if (docked)
        anchors->dockBottom(child);
    else
        anchors->anchor(child, Anchoring::Edges(edges));
    const QRect laidOut = docked ? QRect(0, 70, 200, 30) : QRect(20, 10, 60, 30);
    QCOMPARE(child->geometry(), laidOut);

    parent.resize(240, 120);
    QCOMPARE(child->geometry(), grown);
    parent.resize(0, 0);
    QCOMPARE(child->geometry(), shrunk);
    // Back to the laid-out size, back to the laid-out place.
    parent.resize(200, 100);
    QCOMPARE(child->geometry(), laidOut);
}

QTEST_MAIN(TestAnchoring)
#include "tst_anchoring.moc"
