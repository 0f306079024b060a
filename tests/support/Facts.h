// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

// The program's facts as tests/facts.txt states them by hand: the names of
// its files, its status texts, the data box's limit, the description's cut,
// the sizes with their versions and byte capacities, the windows' sizes and
// the version. The tests hold the program to these; nothing here comes from
// the program. The file is read once, as the test program starts; a file
// that cannot be read, or that lacks a fact or states one twice, ends the
// process with a message that names the file, the line and the fact.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>

#ifndef TEKMIRA_FACTS_FILE
#error "TEKMIRA_FACTS_FILE names tests/facts.txt (the tekmira_facts library sets it)"
#endif

namespace Tekmira::Facts {

// One size of the size list: its label, the QR version it stands for, and
// the most bytes that version holds in byte mode at level L.
struct BoyutSatiri {
    QString etiket;
    int surum;
    int kapasite;
};

namespace Detail {

[[noreturn]] inline void stop(const QString& why)
{
    std::fprintf(stderr, "FAIL! %s: %s\n", TEKMIRA_FACTS_FILE, why.toLocal8Bit().constData());
    std::fflush(stderr);
    std::exit(3);
}

struct File {
    QHash<QString, QString> values;
    QHash<QString, int> lines;
    QList<BoyutSatiri> boyutlar;
};

// The whole number text states, or none.
inline std::optional<int> number(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || text.startsWith(u'+'))
        return std::nullopt;
    return value;
}

// The facts that contents state, into facts; what is wrong with them, with
// its line, or nothing.
inline QString parse(const QByteArray& contents, File& facts)
{
    int lineNumber = 0;
    for (const QByteArray& raw : contents.split('\n')) {
        ++lineNumber;
        QString line = QString::fromUtf8(raw);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QString where = QStringLiteral("line %1").arg(lineNumber);
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        if (colon <= 0)
            return QStringLiteral("%1 is not \"name: value\": %2").arg(where, line);
        const QString name = line.left(colon);
        const QString value = line.mid(colon + 2);
        if (name == u"size") {
            const QStringList parts = value.split(u' ');
            const auto version = parts.size() == 3 ? number(parts[1]) : std::nullopt;
            const auto capacity = parts.size() == 3 ? number(parts[2]) : std::nullopt;
            if (!version || !capacity)
                return QStringLiteral("%1: a size is \"label version capacity\", not \"%2\"").arg(where, value);
            facts.boyutlar.append({parts[0], *version, *capacity});
            continue;
        }
        if (facts.lines.contains(name))
            return QStringLiteral("%1 states \"%2\" again (first on line %3)").arg(where, name).arg(facts.lines[name]);
        facts.values.insert(name, value);
        facts.lines.insert(name, lineNumber);
    }
    if (facts.boyutlar.isEmpty())
        return QStringLiteral("no size is stated");
    return {};
}

inline File read()
{
    QFile file(QStringLiteral(TEKMIRA_FACTS_FILE));
    if (!file.open(QIODevice::ReadOnly))
        stop(QStringLiteral("cannot be read: %1").arg(file.errorString()));
    File facts;
    if (const QString wrong = parse(file.readAll(), facts); !wrong.isEmpty())
        stop(wrong);
    return facts;
}

inline const File& file()
{
    static const File facts = read();
    return facts;
}

inline QString text(const char* name)
{
    const auto found = file().values.constFind(QString::fromUtf8(name));
    if (found == file().values.cend())
        stop(QStringLiteral("states no \"%1\"").arg(QString::fromUtf8(name)));
    return *found;
}

inline int number(const char* name)
{
    const QString value = text(name);
    const auto found = number(value);
    if (!found)
        stop(QStringLiteral("\"%1\" is a whole number, not \"%2\"").arg(QString::fromUtf8(name), value));
    return *found;
}

inline QSize size(const char* name)
{
    const QString value = text(name);
    const QStringList parts = value.split(u'x');
    const auto width = parts.size() == 2 ? number(parts[0]) : std::nullopt;
    const auto height = parts.size() == 2 ? number(parts[1]) : std::nullopt;
    if (!width || !height)
        stop(QStringLiteral("\"%1\" is \"WIDTHxHEIGHT\", not \"%2\"").arg(QString::fromUtf8(name), value));
    return {*width, *height};
}

} // namespace Detail

inline const QString KodAdiKoku = Detail::text("stem");
// {n}: the run's count of saves.
inline const QString KayitAdiKalibi = Detail::text("save name");
inline const QString SurukleDosyaAdi = Detail::text("drag name");

inline const QString Hazir = Detail::text("ready");
inline const QString VeriBos = Detail::text("empty data");
inline const QString ResimBos = Detail::text("no code");
inline const QString HataOlustu = Detail::text("error");
// {folder}: the folder the code was saved into.
inline const QString KaydetmeBasarili = Detail::text("saved");
inline const QString KaydetmeBasarisiz = Detail::text("save failed");
inline const QString VeriAlinamadi = Detail::text("text withheld");

inline const int VeriSiniri = Detail::number("data limit");
inline const int AciklamaSiniri = Detail::number("description cut");

inline const QList<BoyutSatiri>& Boyutlar = Detail::file().boyutlar;

// Client areas.
inline const QSize AnaFormBoyutu = Detail::size("main window");
inline const QSize FormBoyutu = Detail::size("capacity window");
inline const QSize HakkindaFormBoyutu = Detail::size("about window");

inline const QString Surum = Detail::text("version");

// A save's name for number n, and the names for several.
inline QString kayitAdi(int n)
{
    return QString(KayitAdiKalibi).replace(QStringLiteral("{n}"), QString::number(n));
}
inline QStringList kayitAdlari(std::initializer_list<int> numbers)
{
    QStringList names;
    for (const int n : numbers)
        names.append(kayitAdi(n));
    return names;
}
// The status line after a save into klasor.
inline QString kaydetmeBasarili(const QString& klasor)
{
    return QString(KaydetmeBasarili).replace(QStringLiteral("{folder}"), klasor);
}

// The size of QR version surum, or none when no size stands for it.
inline const BoyutSatiri* boyutBul(int surum)
{
    for (const BoyutSatiri& row : Boyutlar) {
        if (row.surum == surum)
            return &row;
    }
    return nullptr;
}
// The size of QR version surum. A version the facts have no size for ends
// the process, naming it: a table of the program's that outgrows the facts
// fails here, not as a read past the end.
inline const BoyutSatiri& boyut(int surum)
{
    if (const BoyutSatiri* row = boyutBul(surum))
        return *row;
    Detail::stop(QStringLiteral("has no size of QR version %1 (the sizes are versions %2 to %3)")
                     .arg(surum)
                     .arg(Boyutlar.front().surum)
                     .arg(Boyutlar.back().surum));
}
// The most bytes version surum holds in byte mode at level L.
inline int kapasite(int surum)
{
    return boyut(surum).kapasite;
}

} // namespace Tekmira::Facts
