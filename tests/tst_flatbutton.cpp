// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "FlatButton.h"
#include "Look.h"

#include <QAccessible>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Tekmira;

namespace {

enum class State { Normal, Hover, Pressed, Disabled, KeyboardFocus };

// The flat look as a Qt style sheet states it. Qt's own style sheet
// renderer serves as the reference for every pixel FlatButton paints.
const QString FlatSheet
    = QStringLiteral("QAbstractButton { background-color: %1; border: 0px; color: black; }"
                     "QAbstractButton:hover { background-color: %2; }"
                     "QAbstractButton:pressed { background-color: %3; }"
                     "QAbstractButton:disabled { color: %4; }")
          .arg(Look::Silver.name(), Look::LightGray.name(), Look::Pressed.name(), Look::Gray.name());

// One button made in a window of the program's face, as the main window
// makes its buttons, and brought into the state.
template <class Button>
QImage drawn(State state, const QString& sheet = {})
{
    QWidget window;
    window.setFont(Look::tahoma(9.75));
    auto* button = new Button(&window);
    if (!sheet.isEmpty())
        button->setStyleSheet(sheet);
    button->setText(QStringLiteral("Oluştur"));
    button->setGeometry(10, 10, 75, 27);
    window.resize(200, 60);
    window.show();
    window.activateWindow();
    // The active window's colours: a focus frame is drawn in them.
    if (!QTest::qWaitForWindowActive(&window))
        return {};
    const QPoint centre = button->rect().center();
    switch (state) {
    case State::Normal:
        break;
    case State::Hover:
        QTest::mouseMove(button, centre);
        break;
    case State::Pressed:
        QTest::mouseMove(button, centre);
        QTest::mousePress(button, Qt::LeftButton, {}, centre);
        break;
    case State::Disabled:
        button->setEnabled(false);
        QTest::mouseMove(button, centre);
        break;
    case State::KeyboardFocus:
        button->setFocus(Qt::TabFocusReason);
        window.setAttribute(Qt::WA_KeyboardFocusChange);
        break;
    }
    QCoreApplication::processEvents();
    QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (state == State::Pressed)
        QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
    // The next window opens where this one was: not under the pointer.
    QTest::mouseMove(&window, QPoint(150, 50));
    return image;
}

} // namespace

class TestFlatButton : public QObject {
    Q_OBJECT
private slots:
    void looksAsItsSheetDraws_data();
    void looksAsItsSheetDraws();
    void disabledTextIsPlainGreyInEveryStyle();
    void pressedByAScreenReaderOnlyWhileEnabled();
};

void TestFlatButton::looksAsItsSheetDraws_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<QColor>("face");
    QTest::addColumn<QColor>("text");
    QTest::newRow("normal") << State::Normal << Look::Silver << QColor(Qt::black);
    QTest::newRow("under the pointer") << State::Hover << Look::LightGray << QColor(Qt::black);
    QTest::newRow("pressed") << State::Pressed << Look::Pressed << QColor(Qt::black);
    QTest::newRow("disabled, under the pointer") << State::Disabled << Look::Silver << Look::Gray;
    // The style's focus frame tints the whole face: no colour of our own to see.
    QTest::newRow("keyboard focus") << State::KeyboardFocus << QColor() << QColor();
}

void TestFlatButton::looksAsItsSheetDraws()
{
    QFETCH(State, state);
    QFETCH(QColor, face);
    QFETCH(QColor, text);

    // One window at a time: each is the active one and has the pointer.
    const QImage flat = drawn<FlatButton>(state);
    const QImage sheet = drawn<QPushButton>(state, FlatSheet);
    QVERIFY(!flat.isNull() && !sheet.isNull());
    QCOMPARE(flat, sheet);

    // In the program's own colours: the face at the middle of the left edge,
    // clear of the text, and the text's strokes in its colour. Anti-aliasing
    // (which differs between Qt releases) may keep every pixel a few steps
    // short of it, never as far as another colour.
    if (!face.isValid())
        return;
    QCOMPARE(flat.pixelColor(1, flat.height() / 2), face);
    int nearest = 255;
    for (int y = 0; y < flat.height(); ++y) {
        for (int x = 0; x < flat.width(); ++x) {
            const QColor pixel = flat.pixelColor(x, y);
            nearest = qMin(nearest, std::max({qAbs(pixel.red() - text.red()), qAbs(pixel.green() - text.green()),
                                              qAbs(pixel.blue() - text.blue())}));
        }
    }
    QVERIFY2(nearest <= 16, qPrintable(QStringLiteral("the text comes no nearer than %1 to its colour").arg(nearest)));
}

void TestFlatButton::disabledTextIsPlainGreyInEveryStyle()
{
    // Some styles etch or dither a disabled label; the flat look's grey text
    // stays plain: every pixel between the grey and the face, the darkest
    // (the text's strokes, anti-aliased) near the grey itself.
    const int grey = Look::Gray.lightness();
    for (const QString& name : QStyleFactory::keys()) {
        std::unique_ptr<QStyle> style(QStyleFactory::create(name));
        QWidget window;
        window.setFont(Look::tahoma(9.75));
        FlatButton button(&window);
        button.setStyle(style.get());
        button.setText(QStringLiteral("Kaydet"));
        button.setEnabled(false);
        button.resize(75, 27);
        const QImage image = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int darkest = 255, lightest = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int lightness = image.pixelColor(x, y).lightness();
                darkest = qMin(darkest, lightness);
                lightest = qMax(lightest, lightness);
            }
        }
        QVERIFY2(lightest <= Look::Silver.lightness(), qPrintable(name));
        QVERIFY2(darkest >= grey && darkest <= grey + 16, qPrintable(name));
    }
}

void TestFlatButton::pressedByAScreenReaderOnlyWhileEnabled()
{
    // As Qt's own buttons: a disabled one offers no press to a screen reader.
    FlatButton button;
    button.setText(QStringLiteral("Kaydet"));
    QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(&button)->actionInterface();
    QVERIFY(actions);
    const QString press = QAccessibleActionInterface::pressAction();
    QVERIFY(actions->actionNames().contains(press));
    button.setEnabled(false);
    QVERIFY(!actions->actionNames().contains(press));
    button.setEnabled(true);
    QVERIFY(actions->actionNames().contains(press));
}

QTEST_MAIN(TestFlatButton)
#include "tst_flatbutton.moc"
