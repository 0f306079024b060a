// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// Making a code, next to the encoders a user could pick instead, as ratios
// measured in one run.
//
//   tekmira_bench_encoders [Google Benchmark flags]
//
// KareKodOlustur (encode + picture) at versions 1, 5 and 10 with a text that
// fills the version, against libqrencode's bare encode of the same bytes (our
// layer's cost) and against zxing-cpp's writer and nayuki's qrcodegen where
// they are installed. Every encoder is first checked to give a symbol of the
// same version for the text.
#include "Facts.h"
#include "KareKod.h"
#include "QRCodeEncoder.h"
#include "QrencodeHandles.h"

#include <benchmark/benchmark.h>
#ifdef TEKMIRA_BENCH_ZXING
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#endif
#ifdef TEKMIRA_BENCH_QRCODEGEN
#include <qrcodegen.hpp>
#endif

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace Tekmira;

namespace {

constexpr int Versions[] = {1, 5, 10};

int capacity(int version)
{
    return Facts::kapasite(version);
}

// Turkish text cut to exactly the version's capacity in UTF-8 bytes (the
// cut falls between characters: each letter below is one or two bytes).
QString fullText(int version)
{
    const QString pattern = QStringLiteral("Kare kod: ğüşıöç İĞÜŞÖÇ https://örnek.example/");
    QString text;
    for (int i = 0;; ++i) {
        const QString longer = text + pattern.at(i % pattern.size());
        if (longer.toUtf8().size() > capacity(version))
            break;
        text = longer;
    }
    while (text.toUtf8().size() < capacity(version))
        text += u'.';
    return text;
}

std::vector<unsigned char> bytesOf(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return {utf8.begin(), utf8.end()};
}

// ---- the encoders, each asked for one symbol of the text's bytes ----------

// Modules a side of libqrencode's symbol; nothing when it fails.
std::optional<int> qrencodeBare(const std::vector<unsigned char>& bytes, int version)
{
    QRinputPtr input(QRinput_new2(version, QR_ECLEVEL_L));
    if (!input || QRinput_append(input.get(), QR_MODE_8, int(bytes.size()), bytes.data()) != 0)
        return std::nullopt;
    QRcodePtr code(QRcode_encodeInput(input.get()));
    if (!code)
        return std::nullopt;
    return code->width;
}

std::optional<int> karekod(const QString& text, int version)
{
    const QImage picture = KareKodOlustur(text, version);
    if (picture.isNull())
        return std::nullopt;
    return (picture.width() - 1) / QRCodeEncoder::PixelsPerModule;
}

#ifdef TEKMIRA_BENCH_ZXING
// zxing-cpp picks the smallest version that holds the text at the level,
// which for a full text is the version itself. Left at its default
// character set (QR's own, ISO-8859-1) each byte goes in as itself; naming
// that set explicitly would add an ECI header and outgrow the version.
std::optional<int> zxingWriter(const std::wstring& latin1)
{
    try {
        const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                            .setEccLevel(1) // 0 to 2 of its 0-8 scale are level L
                                            .setMargin(0)
                                            .encode(latin1, 0, 0);
        return matrix.width();
    } catch (...) {
        return std::nullopt;
    }
}
#endif

#ifdef TEKMIRA_BENCH_QRCODEGEN
std::optional<int> qrcodegenSegments(const std::vector<std::uint8_t>& bytes, int version)
{
    try {
        const auto code = qrcodegen::QrCode::encodeSegments({qrcodegen::QrSegment::makeBytes(bytes)},
                                                            qrcodegen::QrCode::Ecc::LOW, version, version, -1, false);
        return code.getSize();
    } catch (...) {
        return std::nullopt;
    }
}
#endif

// ---- Google Benchmark cases ------------------------------------------------

void reportSide(benchmark::State& state, std::optional<int> modules, int version)
{
    if (modules != 17 + 4 * version)
        state.SkipWithError("not a symbol of the version asked for");
}

void BM_KareKodOlustur(benchmark::State& state)
{
    const int version = int(state.range(0));
    const QString text = fullText(version);
    reportSide(state, karekod(text, version), version);
    for (auto _ : state)
        benchmark::DoNotOptimize(KareKodOlustur(text, version));
}

void BM_libqrencode(benchmark::State& state)
{
    const int version = int(state.range(0));
    const auto bytes = bytesOf(fullText(version));
    reportSide(state, qrencodeBare(bytes, version), version);
    for (auto _ : state)
        benchmark::DoNotOptimize(qrencodeBare(bytes, version));
}

#ifdef TEKMIRA_BENCH_ZXING
void BM_zxing(benchmark::State& state)
{
    const int version = int(state.range(0));
    const auto bytes = bytesOf(fullText(version));
    const std::wstring latin1(bytes.begin(), bytes.end());
    reportSide(state, zxingWriter(latin1), version);
    for (auto _ : state)
        benchmark::DoNotOptimize(zxingWriter(latin1));
}
#endif

#ifdef TEKMIRA_BENCH_QRCODEGEN
void BM_qrcodegen(benchmark::State& state)
{
    const int version = int(state.range(0));
    const auto raw = bytesOf(fullText(version));
    const std::vector<std::uint8_t> bytes(raw.begin(), raw.end());
    reportSide(state, qrcodegenSegments(bytes, version), version);
    for (auto _ : state)
        benchmark::DoNotOptimize(qrcodegenSegments(bytes, version));
}
#endif

void registerAll()
{
    for (int version : Versions) {
        benchmark::RegisterBenchmark("KareKodOlustur", BM_KareKodOlustur)->Arg(version);
        benchmark::RegisterBenchmark("libqrencode", BM_libqrencode)->Arg(version);
#ifdef TEKMIRA_BENCH_ZXING
        benchmark::RegisterBenchmark("zxing", BM_zxing)->Arg(version);
#endif
#ifdef TEKMIRA_BENCH_QRCODEGEN
        benchmark::RegisterBenchmark("qrcodegen", BM_qrcodegen)->Arg(version);
#endif
    }
}

// Benchmark 1.8 replaced a run's error_occurred with skipped, which also
// counts a run the case skipped on purpose; either way it has no time.
template <class Run>
bool failedOrSkipped(const Run& run)
{
    if constexpr (requires { run.skipped; })
        return bool(run.skipped);
    else
        return run.error_occurred;
}

// Keeps each case's time per call (the median when repeated) for the table.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds; // "name/version" -> seconds a call

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (failedOrSkipped(run) || run.iterations == 0)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration && run.repetitions > 1)
                continue;
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            std::string name = run.run_name.function_name + "/" + run.run_name.args;
            seconds[name] = run.real_accumulated_time / double(run.iterations);
        }
    }
};

void printEncodeTable(const Collector& results)
{
    std::printf("\n| version | bytes | KareKodOlustur ÷ libqrencode | KareKodOlustur ÷ zxing-cpp "
                "| KareKodOlustur ÷ qrcodegen | zxing-cpp ÷ libqrencode | qrcodegen ÷ libqrencode |\n"
                "|---|---|---|---|---|---|---|\n");
    for (int version : Versions) {
        const std::string v = std::to_string(version);
        auto time = [&](const char* name) -> std::optional<double> {
            const auto it = results.seconds.find(std::string(name) + "/" + v);
            if (it == results.seconds.end())
                return std::nullopt;
            return it->second;
        };
        auto ratio = [&](const char* a, const char* b) {
            const auto ta = time(a), tb = time(b);
            return ta && tb ? QString::number(*ta / *tb, 'f', 2) : QStringLiteral("–");
        };
        std::printf("| %d | %d | %s | %s | %s | %s | %s |\n", version, capacity(version),
                    qPrintable(ratio("KareKodOlustur", "libqrencode")), qPrintable(ratio("KareKodOlustur", "zxing")),
                    qPrintable(ratio("KareKodOlustur", "qrcodegen")), qPrintable(ratio("zxing", "libqrencode")),
                    qPrintable(ratio("qrcodegen", "libqrencode")));
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    registerAll();
    Collector results;
    benchmark::RunSpecifiedBenchmarks(&results);
    benchmark::Shutdown();
    printEncodeTable(results);
    return 0;
}
