// Tekmira's speed next to its peers, as ratios measured in one run.
//
//   tekmira_bench [--startup-samples=N] [Google Benchmark flags]
//
// 1. Making a code: KareKodOlustur (encode + picture) at versions 1, 5 and
//    10 with a text that fills the version, against libqrencode's bare
//    encode of the same bytes (our layer's cost) and against zxing-cpp's
//    writer and nayuki's qrcodegen where they are installed. Every encoder
//    is first checked to give a symbol of the same version for the text.
// 2. Start-up: from MyApplication start to the first finished paint of
//    AnaForm, against a bare QWidget window of the same size (empty, and
//    with one label), and against bare windows with AnaForm's controls and
//    nothing of the program behind them (the same widget kinds, texts and
//    places): once as the toolkit gives them (no icon, no pictures, no
//    flat buttons, no font chosen), once in the look the window shows
//    (its font, colours, background, picture, flat buttons and scroll
//    bar); and the peak memory of each. Each sample is a fresh child
//    process (this binary run again with --startup-child), so no sample
//    profits from another's loaded libraries or caches beyond what the
//    system itself keeps.
#include "Capacity.h"
#include "FlatButton.h"
#include "KareKod.h"
#include "Look.h"
#include "MyApplication.h"
#include "QRCodeEncoder.h"
#include "QrencodeHandles.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>
#ifdef TEKMIRA_BENCH_ZXING
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#endif
#ifdef TEKMIRA_BENCH_QRCODEGEN
#include <qrcodegen.hpp>
#endif

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace Tekmira;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Versions[] = {1, 5, 10};

int capacity(int version)
{
    return Testing::ByteCapacityL[std::size_t(version - 1)];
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

// ---- start-up ---------------------------------------------------------------

Clock::time_point childStart;

// Watches for the first paint of the first top-level window and reports,
// once that paint cycle is over, the time since childStart and the peak
// memory, then ends the event loop the normal way.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow()) {
            seen_ = true;
            // Zero-time: runs once the whole window, children included, is painted.
            QTimer::singleShot(0, [] {
                const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - childStart);
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                const auto cpu = [](const timeval& t) { return t.tv_sec * 1000000LL + t.tv_usec; };
                std::printf("%lld %ld %lld\n", static_cast<long long>(elapsed.count()), usage.ru_maxrss,
                            cpu(usage.ru_utime) + cpu(usage.ru_stime));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

// Called from the QApplication constructor, so it sees every event.
void watchFirstPaint()
{
    QCoreApplication::instance()->installEventFilter(new FirstPaint);
}

// AnaForm's controls: the same widget kinds, texts and places, and nothing
// of the program behind them. As the toolkit gives them (`withLook` false),
// or as the window shows them (`withLook` true): its font, colours and
// background, the picture, the flat buttons and the text area's scroll bar,
// through the same look the program uses.
void addBareControls(QWidget& window, bool withLook)
{
    if (withLook) {
        window.setFont(Look::tahoma(9.75));
        QPalette colours = window.palette();
        colours.setColor(QPalette::WindowText, Qt::white);
        window.setPalette(colours);
        Look::tileBackground(&window);
    }
    auto light = [&](QWidget* control) {
        if (!withLook)
            return;
        control->setPalette(Look::withColours(control->palette(), Look::Gainsboro, Qt::black));
        control->setAutoFillBackground(true);
    };
    auto button = [&](const char* text, QRect where) {
        QPushButton* made = withLook ? new FlatButton(&window) : new QPushButton(&window);
        made->setText(QString::fromUtf8(text));
        made->setGeometry(where);
        return made;
    };
    button("?", {483, 265, 24, 24});
    auto* picture = new QLabel(&window); // PictureBox1
    picture->setGeometry(104, 44, 64, 64);
    if (withLook)
        picture->setPixmap(QPixmap::fromImage(Look::picture(QStringLiteral("qrkodeiconn"))));
    auto* label = new QLabel(QStringLiteral("QR kodu oluşturmak için Veri alanını doldurun. Boyutunu seçip, "
                                            "Oluştura tıklatın. Kaydetmek için ise Kaydete tıklatın."),
                             &window);
    label->setWordWrap(true);
    label->setGeometry(27, 117, 217, 74);
    auto* status = new QLabel(QStringLiteral("Hazır"), &window);
    status->setGeometry(0, 269, 512, 20);
    light(status);
    (new QWidget(&window))->setGeometry(12, 12, 246, 239); // KareKodResim, empty
    auto* size = new QGroupBox(QStringLiteral("Boyut:"), &window);
    size->setGeometry(264, 159, 236, 57);
    auto* data = new QGroupBox(QStringLiteral("Veri:"), &window);
    data->setGeometry(264, 8, 236, 145);
    if (withLook) {
        Look::tileBackground(size);
        Look::tileBackground(data);
    }
    button("Kaydet", {425, 224, 75, 27})->setEnabled(false);
    button("Hakkında", {263, 224, 75, 27});
    button("Oluştur", {344, 224, 75, 27});
    auto* text = new QPlainTextEdit(data);
    text->setGeometry(9, 22, 218, 112);
    if (withLook) {
        text->setFrameShape(QFrame::NoFrame);
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    light(text);
    auto* sizes = new QComboBox(size);
    sizes->setGeometry(9, 22, 218, 24);
    light(sizes);
    for (int version = 1; version <= 10; ++version) {
        const int side = 4 * (17 + 4 * version) + 1;
        sizes->addItem(QStringLiteral("%1x%1").arg(side));
    }
}

int startupChild(const char* which, char* program)
{
    childStart = Clock::now();
    qAddPreRoutine(watchFirstPaint);
    char* argv[] = {program, nullptr};
    if (std::strcmp(which, "tekmira") == 0)
        return MyApplication::Main(1, argv);
    // The toolkit's own floor: an empty window of AnaForm's size, and the
    // same with one line of text, which also brings up the font system.
    int argc = 1;
    QApplication application(argc, argv);
    QWidget empty;
    QLabel text(QStringLiteral("Hazır"));
    if (std::strcmp(which, "controls") == 0 || std::strcmp(which, "look") == 0)
        addBareControls(empty, std::strcmp(which, "look") == 0);
    QWidget& window = std::strcmp(which, "label") == 0 ? static_cast<QWidget&>(text) : empty;
    window.resize(512, 289);
    window.show();
    return QApplication::exec();
}

struct Sample {
    double inProcess; // seconds from start to first paint, measured inside
    double wholeRun;  // seconds from spawning the child to its report
    double peakKiB;
    double cpu; // seconds of processor time until the first paint, all threads
};

// Every child draws on the offscreen platform, whatever the desktop.
QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

std::optional<Sample> runChild(const QString& self, const QString& which)
{
    QProcess child;
    child.setProcessEnvironment(childEnvironment());
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const auto spawned = Clock::now();
    child.start(self, {QStringLiteral("--startup-child"), which});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    const auto finished = Clock::now();
    long long ns = 0, cpuUs = 0;
    long kib = 0;
    if (std::sscanf(child.readAllStandardOutput().constData(), "%lld %ld %lld", &ns, &kib, &cpuUs) != 3)
        return std::nullopt;
    return Sample{double(ns) * 1e-9, std::chrono::duration<double>(finished - spawned).count(), double(kib),
                  double(cpuUs) * 1e-6};
}

// The instructions one child runs from its start to its exit, counted by
// callgrind where valgrind is installed: the same count on every run, where
// the times move by several hundredths from one run to the next.
std::optional<double> instructions(const QString& self, const QString& which)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty())
        return std::nullopt;
    QProcess child;
    child.setProcessEnvironment(childEnvironment());
    child.start(valgrind, {QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=/dev/null"), self,
                           QStringLiteral("--startup-child"), which});
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    static const QRegularExpression collected(QStringLiteral("Collected : (\\d+)"));
    const QRegularExpressionMatch found = collected.match(QString::fromLocal8Bit(child.readAllStandardError()));
    if (!found.hasMatch())
        return std::nullopt;
    return found.captured(1).toDouble();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool startupTable(int samples)
{
    const QString self = QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string());
    const QString kinds[] = {QStringLiteral("tekmira"), QStringLiteral("bare"), QStringLiteral("label"),
                             QStringLiteral("controls"), QStringLiteral("look")};
    std::map<QString, std::vector<Sample>> got;
    // Taking turns, so drift in the machine's load falls on all alike, in
    // a new order each round, so no kind always follows the same one.
    std::vector<QString> order(std::begin(kinds), std::end(kinds));
    std::mt19937 shuffler(20121129);
    for (int i = 0; i < samples; ++i) {
        std::shuffle(order.begin(), order.end(), shuffler);
        for (const QString& which : order) {
            const auto sample = runChild(self, which);
            if (!sample) {
                std::fprintf(stderr, "start-up sample of %s failed\n", qPrintable(which));
                return false;
            }
            got[which].push_back(*sample);
        }
    }
    auto med = [&](const QString& which, double Sample::*field) {
        std::vector<double> values;
        for (const Sample& s : got[which])
            values.push_back(s.*field);
        return median(values);
    };
    auto row = [&](const char* measure, double Sample::*field) {
        const double tekmira = med(kinds[0], field);
        std::printf("| %s | %.2f | %.2f | %.2f | %.2f |\n", measure, tekmira / med(kinds[1], field),
                    tekmira / med(kinds[2], field), tekmira / med(kinds[3], field), tekmira / med(kinds[4], field));
    };
    std::printf("\nStart-up, median of %d fresh processes each (offscreen platform):\n\n"
                "| measure | Tekmira ÷ empty QWidget | Tekmira ÷ QLabel window "
                "| Tekmira ÷ same controls, toolkit defaults | Tekmira ÷ same controls, same look |\n"
                "|---|---|---|---|---|\n",
                samples);
    row("MyApplication start to first paint", &Sample::inProcess);
    row("spawn to first paint (whole process)", &Sample::wholeRun);
    row("processor time to first paint (all threads)", &Sample::cpu);
    row("peak memory (ru_maxrss)", &Sample::peakKiB);
    std::map<QString, std::optional<double>> counted;
    for (const QString& which : kinds)
        counted[which] = instructions(self, which);
    std::printf("| instructions, whole process (callgrind, one run each) |");
    for (const QString& peer : {kinds[1], kinds[2], kinds[3], kinds[4]}) {
        const auto tekmira = counted[kinds[0]], other = counted[peer];
        if (tekmira && other)
            std::printf(" %.3f |", *tekmira / *other);
        else
            std::printf(" – |");
    }
    std::printf("\n");
    if (counted[kinds[0]])
        std::printf("\nTekmira's whole process: %.1f million instructions.\n", *counted[kinds[0]] / 1e6);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--startup-child") == 0)
        return startupChild(argv[2], argv[0]);

    int samples = 21;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--startup-samples=", 18) == 0)
            samples = std::max(1, std::atoi(argv[i] + 18));
        else
            rest.push_back(argv[i]);
    }
    int restArgc = int(rest.size());
    benchmark::Initialize(&restArgc, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restArgc, rest.data()))
        return 2;

    registerAll();
    Collector results;
    benchmark::RunSpecifiedBenchmarks(&results);
    benchmark::Shutdown();
    printEncodeTable(results);
    return startupTable(samples) ? 0 : 1;
}
