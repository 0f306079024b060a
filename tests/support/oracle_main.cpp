// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// tekmira_oracle HEADER MODULE: writes the program's facts the tests check
// it against, from the program's own values: the name of its files, its
// status texts, the data box's limit, where the code picture's description
// is cut, the sizes and the version. HEADER is for the QtTest suite, MODULE
// (Python) for the end-to-end suite; a changed value in the program changes
// both at the next build.
#include "AnaForm.h"
#include "DurumMetinleri.h"
#include "KareKod.h"
#include "KodKaydet.h"
#include "KodSurukle.h"

#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <utility>

using namespace Tekmira;

namespace {

const QString Version = QStringLiteral(TEKMIRA_VERSION);

// The texts, each with its name in the header and in the module.
struct Text {
    const char* cpp;
    const char* python;
    const QString& value;
};

const Text Texts[] = {
    {"KodAdiKoku", "NAME_STEM", KodAdiKoku},
    {"KayitAdiKalibi", "SAVE_NAME_PATTERN", KayitAdiKalibi},
    {"SurukleDosyaAdi", "DRAG_FILE_NAME", SurukleDosyaAdi},
    {"Hazir", "READY", DurumMetni::Hazir},
    {"VeriBos", "EMPTY_DATA", DurumMetni::VeriBos},
    {"ResimBos", "NO_CODE", DurumMetni::ResimBos},
    {"HataOlustu", "ERROR", DurumMetni::HataOlustu},
    {"KaydetmeBasarili", "SAVED_PATTERN", DurumMetni::KaydetmeBasarili},
    {"KaydetmeBasarisiz", "SAVE_FAILED", DurumMetni::KaydetmeBasarisiz},
    {"VeriAlinamadi", "TEXT_WITHHELD", DurumMetni::VeriAlinamadi},
    {"Surum", "VERSION", Version},
};

// A C++ string literal of text's UTF-8: quotes, backslashes and control
// characters escaped (octal, which no following digit can extend past three).
QByteArray cppLiteral(const QString& text)
{
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\')
            out += '\\' + QByteArray(1, c);
        else if (byte < 0x20 || byte == 0x7f)
            out += QStringLiteral("\\%1").arg(byte, 3, 8, QLatin1Char('0')).toLatin1();
        else
            out += c;
    }
    return out + '"';
}

// A Python string literal of text: quotes, backslashes and anything not
// printable escaped by its code point.
QByteArray pythonLiteral(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const char32_t c : text.toUcs4()) {
        if (c == U'"' || c == U'\\')
            out += u'\\' + QString::fromUcs4(&c, 1);
        else if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            out += QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
        else
            out += QString::fromUcs4(&c, 1);
    }
    return (out + u'"').toUtf8();
}

QByteArray header()
{
    QByteArray out = "// Written by tekmira_oracle from the program's own values; the tests\n"
                     "// check the program against these. Not to be edited.\n"
                     "#pragma once\n\n"
                     "#include <QString>\n#include <QStringList>\n\n#include <array>\n#include <initializer_list>\n\n"
                     "namespace Tekmira::Oracle {\n\n";
    for (const Text& text : Texts)
        out += "inline const QString " + QByteArray(text.cpp) + " = QStringLiteral(" + cppLiteral(text.value) + ");\n";
    out += "inline constexpr int VeriSiniri = " + QByteArray::number(AnaForm::VeriSiniri) + ";\n";
    out += "inline constexpr int AciklamaSiniri = " + QByteArray::number(AnaForm::AciklamaSiniri) + ";\n\n";
    out += "struct BoyutSatiri {\n    QString etiket;\n    int surum;\n};\n";
    out += "inline const std::array<BoyutSatiri, " + QByteArray::number(qsizetype(BoyutTablosu.size()))
           + "> Boyutlar{{\n";
    for (const BoyutSatiri& row : BoyutTablosu)
        out += "    {QStringLiteral(" + cppLiteral(row.etiket) + "), " + QByteArray::number(row.surum) + "},\n";
    out += "}};\n\n"
           "// A save's name for number n, and the names for several.\n"
           "inline QString kayitAdi(int n) { return KayitAdiKalibi.arg(n); }\n"
           "inline QStringList kayitAdlari(std::initializer_list<int> numbers)\n{\n"
           "    QStringList names;\n    for (const int n : numbers)\n        names.append(kayitAdi(n));\n"
           "    return names;\n}\n"
           "// The status line after a save into klasor.\n"
           "inline QString kaydetmeBasarili(const QString& klasor) { return KaydetmeBasarili.arg(klasor); }\n\n"
           "} // namespace Tekmira::Oracle\n";
    return out;
}

QByteArray module()
{
    QByteArray out = "# Written by tekmira_oracle from the program's own values; the end-to-end\n"
                     "# suite checks the program against these (through facts.py). Not to be edited.\n";
    for (const Text& text : Texts)
        out += QByteArray(text.python) + " = " + pythonLiteral(text.value) + "\n";
    out += "LIMIT = " + QByteArray::number(AnaForm::VeriSiniri) + "\n";
    out += "DESCRIPTION_LIMIT = " + QByteArray::number(AnaForm::AciklamaSiniri) + "\n";
    out += "SIZES = [\n";
    for (const BoyutSatiri& row : BoyutTablosu)
        out += "    (" + pythonLiteral(row.etiket) + ", " + QByteArray::number(row.surum) + "),\n";
    return out + "]\n";
}

bool write(const char* path, const QByteArray& contents)
{
    QSaveFile file(QString::fromLocal8Bit(path));
    if (file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.commit())
        return true;
    std::fprintf(stderr, "tekmira_oracle: cannot write %s\n", path);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tekmira_oracle HEADER MODULE\n");
        return 2;
    }
    return write(argv[1], header()) && write(argv[2], module()) ? 0 : 1;
}
