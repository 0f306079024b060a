// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "AnaForm.h"
#include "Facts.h"
#include "Form.h"
#include "HakkindaForm.h"
#include "Look.h"
#include "WindowRegistry.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

#include <memory>

using namespace Tekmira;

namespace {

// Every control that draws a fixed text, by window and name; a text of its
// own where the control shows more than one. A label that grows to its text
// must still lie inside its fixed window.
struct Row {
    const char* window;
    const char* control;
    const QString* text = nullptr; // nullptr: the text it starts with
    bool grows = false;
};

const Row rows[] = {
    {"AnaForm", "Label1"},
    {"AnaForm", "DurumTxt"},
    {"AnaForm", "DurumTxt", &Facts::VeriBos},
    {"AnaForm", "DurumTxt", &Facts::HataOlustu},
    {"AnaForm", "Button1"},
    {"AnaForm", "KaydetBtn"},
    {"AnaForm", "HakkindaBtn"},
    {"AnaForm", "OlusturBtn"},
    {"AnaForm", "GroupBox1"},
    {"AnaForm", "GroupBox2"},
    {"Form", "Label1", nullptr, true},
    {"Form", "Label2", nullptr, true},
    {"HakkindaForm", "Label1", nullptr, true},
    {"HakkindaForm", "Label6", nullptr, true},
    {"HakkindaForm", "Label5"},
    {"HakkindaForm", "Label2", nullptr, true},
    {"HakkindaForm", "Label3", nullptr, true},
    {"HakkindaForm", "Label4", nullptr, true},
};

QWidget* makeWindow(WindowRegistry& forms, const QByteArray& name)
{
    if (name == "AnaForm")
        return forms.get<AnaForm>();
    if (name == "Form")
        return forms.get<Form>();
    if (name == "HakkindaForm")
        return forms.get<HakkindaForm>();
    return nullptr;
}

// Draws the whole window in the face, as on a machine where it is the one
// standing for Tahoma.
void useFace(QWidget* window, const Look::Face& face)
{
    window->setFont(Look::withFace(window->font(), face));
    for (QWidget* w : window->findChildren<QWidget*>())
        w->setFont(Look::withFace(w->font(), face));
}

struct Measure {
    QRect box;    // where the text may go
    QRect needed; // where the text goes, laid out as the control lays it out
};

// Measures with the control's own font metrics and style; nothing for a
// kind of control this does not know.
std::optional<Measure> measure(QWidget* control, const QString& text)
{
    const QFontMetrics metrics = control->fontMetrics();
    if (auto* label = qobject_cast<QLabel*>(control)) {
        const QRect box = label->contentsRect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        return Measure{box, metrics.boundingRect(box, flags, text)};
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        const QRect box = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        return Measure{box, metrics.boundingRect(box, Qt::AlignCenter | Qt::TextShowMnemonic, text)};
    }
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = text;
        option.lineWidth = 1;
        option.textAlignment = group->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        // The caption stays inside the box and above the controls it holds.
        QRect box = group->rect();
        for (QWidget* inside : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (inside->isVisibleTo(group))
                box.setBottom(std::min(box.bottom(), inside->geometry().top() - 1));
        return Measure{box,
                       group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group)};
    }
    return std::nullopt;
}

QString shownText(QWidget* control)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(control))
        return group->title();
    return {};
}

} // namespace

class TestFonts : public QObject {
    Q_OBJECT
private slots:
    void tahomaFaceHasTurkishLetters();
    void lettersStayInsideTheirLines_data();
    void lettersStayInsideTheirLines();
    void fixedTextsFitTheirBoxes_data();
    void fixedTextsFitTheirBoxes();
};

void TestFonts::tahomaFaceHasTurkishLetters()
{
    for (const Look::Face& face : {Look::tahomaFace(), Look::fallbackFace()}) {
        const QFontMetrics metrics(Look::withFace(Look::tahoma(9.75), face));
        for (QChar letter : QStringLiteral("çğıİöşüÇĞÖŞÜ"))
            QVERIFY2(metrics.inFont(letter), qPrintable(face.family + u' ' + letter));
    }
}

void TestFonts::lettersStayInsideTheirLines_data()
{
    QTest::addColumn<qreal>("points");
    QTest::addColumn<bool>("bold");
    for (qreal points : {9.0, 9.75, 11.25}) {
        QTest::addRow("%gpt", points) << points << false;
        QTest::addRow("%gpt bold", points) << points << true;
    }
}

void TestFonts::lettersStayInsideTheirLines()
{
    // A label sized to its text is one line box high: a face whose letters
    // reach below it loses their descenders, and its wrapped lines touch.
    QFETCH(qreal, points);
    QFETCH(bool, bold);
    for (const Look::Face& face : {Look::tahomaFace(), Look::fallbackFace()}) {
        const QFontMetrics metrics(Look::withFace(Look::tahoma(points, bold), face));
        const QRect letters = metrics.tightBoundingRect(QStringLiteral("gjpqyşçğ"));
        QVERIFY2(letters.bottom() <= metrics.descent(), qPrintable(face.family));
        QVERIFY2(metrics.lineSpacing() >= metrics.height(), qPrintable(face.family));
    }
}

void TestFonts::fixedTextsFitTheirBoxes_data()
{
    QTest::addColumn<QByteArray>("window");
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("stretch");
    QTest::addColumn<bool>("grows");

    // The face in use and the one a machine without any Tahoma gets (the
    // same one where this machine has no Tahoma).
    QList<Look::Face> faces{Look::tahomaFace()};
    const Look::Face fallback = Look::fallbackFace();
    if (fallback.family != faces.first().family || fallback.stretch != faces.first().stretch)
        faces << fallback;
    for (const Look::Face& face : faces) {
        for (const Row& row : rows) {
            const QString text = row.text ? *row.text : QString();
            QTest::addRow("%s.%s %s %s %d", row.window, row.control, qPrintable(text), qPrintable(face.family),
                          face.stretch)
                << QByteArray(row.window) << QByteArray(row.control) << text << face.family << face.stretch
                << row.grows;
        }
    }
}

void TestFonts::fixedTextsFitTheirBoxes()
{
    QFETCH(QByteArray, window);
    QFETCH(QByteArray, control);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(int, stretch);
    QFETCH(bool, grows);

    WindowRegistry forms;
    QWidget* const top = makeWindow(forms, window);
    QVERIFY2(top, "no such window");
    useFace(top, {family, stretch});
    top->show();
    QVERIFY(QTest::qWaitForWindowExposed(top));

    QWidget* shown = top->findChild<QWidget*>(QString::fromLatin1(control));
    QVERIFY2(shown, "no such control");
    QCOMPARE(QFontInfo(shown->font()).family(), family);
    if (text.isEmpty())
        text = shownText(shown);
    QVERIFY(!text.isEmpty());

    std::optional<Measure> m;
    if (grows) {
        // Laid out again in this face, the label must stay inside the window.
        auto* label = qobject_cast<QLabel*>(shown);
        QVERIFY2(label, "only labels grow to their text");
        label->adjustSize();
        m = Measure{top->rect(), label->geometry()};
    } else {
        m = measure(shown, text);
    }
    QVERIFY2(m, "no measure for this kind of control");
    QVERIFY2(m->box.contains(m->needed), qPrintable(QStringLiteral("text needs %1,%2 %3x%4 in a box of %5,%6 %7x%8")
                                                        .arg(m->needed.x())
                                                        .arg(m->needed.y())
                                                        .arg(m->needed.width())
                                                        .arg(m->needed.height())
                                                        .arg(m->box.x())
                                                        .arg(m->box.y())
                                                        .arg(m->box.width())
                                                        .arg(m->box.height())));
}

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
