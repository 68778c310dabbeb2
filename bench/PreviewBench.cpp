// Times the preview of the 1,000-file corpus in four columns: from the click to the first page
// on the screen and to the last page, the longest time the window did not answer meanwhile,
// and the peak memory of the program (Ghostscript, a process of its own, is not counted); with
// one Ghostscript process a core (the default) and with a single one, the runs taking turns.
//
//   preview-bench [RUNS]      RUNS previews of each (default 5) after one warm-up
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise. The corpus is generated in a temporary
// folder and removed at the end: 1,000 EPS files of about 200 KB, five of them with a line of
// 4 MB, as bench/run.sh makes it. Goals with one process a core: the first page in 0.5 s or
// less, the last in 4 s or less; the program's memory at most 64 MB.
#include "job/settings/JobTools.h"
#include "lib/widgets/MosaikorApplication.h"
#include "platform/ExecutablePath.h"
#include "ui/main/MosaikorMain.h"
#include "ui/preview/PreviewForm.h"
#include "ui/preview/PreviewPages.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int CorpusFiles = 1000;
constexpr int DrawingLines = 2800;
constexpr int LongLineBytes = 4000000;

bool WriteCorpus(const QString& Folder)
{
    QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 400 300\n%%Title: bench\n"
                     "%%EndComments\n";
    QByteArray drawing;
    for (int i = 0; i < DrawingLines; ++i)
        drawing += "0.5 setgray 10 20 moveto 380 280 lineto 20 280 lineto closepath stroke\n";
    const QByteArray end = "showpage\n%%EOF\n";
    const QByteArray longLine = "<" + QByteArray(LongLineBytes, 'a') + "> pop\n";
    for (int n = 1; n <= CorpusFiles; ++n) {
        QFile file(QStringLiteral("%1/bild%2.eps").arg(Folder).arg(n, 4, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(eps);
        if (n % 200 == 100) {
            // The hex line sits in the middle of the drawing, as in bench/run.sh.
            const qsizetype half = drawing.size() / 2;
            file.write(drawing.left(half));
            file.write(longLine);
            file.write(drawing.mid(half));
        } else {
            file.write(drawing);
        }
        file.write(end);
    }
    return true;
}

struct TRun
{
    double FirstPage = 0.0; // seconds from the click
    double LastPage = 0.0;
    double LongestPause = 0.0; // the longest gap between two ticks of a 10 ms timer
    int Pages = 0;
};

// Clicks the main window's preview button and waits until the last page is there.
TRun PreviewOnce(THauptForm& Window)
{
    TRun run;
    QElapsedTimer clock;
    bool firstShown = false;
    bool ended = false;
    QTimer tick;
    qint64 lastTick = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        run.LongestPause = std::max(run.LongestPause, static_cast<double>(now - lastTick) / 1e9);
        lastTick = now;
    });
    std::vector<QMetaObject::Connection> connections;
    const auto watch = [&](TPreviewForm* Form) {
        connections.push_back(QObject::connect(Form->PageView, &TPreviewPageView::PageShown, [&] {
            if (!firstShown) {
                firstShown = true;
                run.FirstPage = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            }
        }));
        connections.push_back(QObject::connect(Form, &TPreviewForm::RenderingEnded, [&, Form] {
            ended = true;
            run.LastPage = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            run.Pages = Form->PageCount();
        }));
    };
    if (Window.Preview())
        watch(Window.Preview());
    clock.start();
    tick.start(10);
    QTest::mouseClick(Window.VorschauBtn, Qt::LeftButton);
    if (connections.empty())
        watch(Window.Preview()); // made by the first click, before its first page can come
    // Waits for events rather than spinning: the timer above wakes the loop every 10 ms.
    const QDeadlineTimer deadline(600000);
    QEventLoop loop;
    while (!(ended && firstShown) && !deadline.hasExpired())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    for (const QMetaObject::Connection& connection : connections)
        QObject::disconnect(connection);
    Window.Preview()->close();
    return run;
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    const std::size_t n = Values.size();
    return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    TMosaikorApplication app(argc, argv);
    SetupMosaikorApplication(app);

    QTemporaryDir corpus;
    std::fprintf(stderr, "Erzeuge das Korpus in einem temporären Ordner ...\n");
    if (!corpus.isValid() || !WriteCorpus(corpus.path())) {
        std::fprintf(stderr, "Das Korpus kann nicht geschrieben werden.\n");
        return 2;
    }
    // The window reads and writes its settings file in a folder of the benchmark's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    THauptForm window(JobToolsBeside(ExecutableFilePath()));
    window.show();
    window.VerzEdit->setEditText(corpus.path() + QLatin1Char('/'));
    window.FileEdit->setEditText(QStringLiteral("*.eps"));
    window.LayoutCB->setCurrentIndex(1); // "Spalten"
    window.ThumbsEdit->setValue(4);
    window.PrinterRGClick(2); // " Datei:"
    window.PrtFileEdit->setText(QStringLiteral("bogen.ps"));
    const QString target = corpus.path() + QStringLiteral("/bogen.ps");

    PreviewOnce(window); // warms the page cache
    // Index 0: one process a core (GhostscriptJobs 0), 1: a single process.
    const int jobs[2] = { 0, 1 };
    std::vector<double> first[2], last[2], pause[2];
    int pages = 0;
    for (int i = 0; i < runs; ++i) {
        for (int mode = 0; mode < 2; ++mode) {
            window.GhostscriptJobs = jobs[mode];
            const TRun run = PreviewOnce(window);
            first[mode].push_back(run.FirstPage);
            last[mode].push_back(run.LastPage);
            pause[mode].push_back(run.LongestPause);
            pages = run.Pages;
            std::fprintf(stderr, "Lauf %d, %s: erste Seite %.3f s, letzte %.3f s\n", i + 1,
                mode == 0 ? "ein Prozess je Kern" : "ein Prozess", run.FirstPage, run.LastPage);
        }
    }
    if (QFile::exists(target)) {
        std::fprintf(stderr, "Die Vorschau hat in das Druckziel geschrieben.\n");
        return 1;
    }
    rusage self {};
    getrusage(RUSAGE_SELF, &self);
    const unsigned cores = std::thread::hardware_concurrency();
    std::printf("%-34s %10s %10s %12s %6s\n", "1000 files, 4 columns", "first s", "last s",
        "pause max s", "pages");
    for (int mode = 0; mode < 2; ++mode) {
        const std::string name = mode == 0 ? "Ghostscript " + std::to_string(cores) + " cores"
                                           : std::string("Ghostscript, --jobs 1");
        std::printf("%-34s %10.3f %10.3f %12.3f %6d\n", name.c_str(), Median(first[mode]),
            Median(last[mode]), Median(pause[mode]), pages);
    }
    std::printf("peak memory of the program: %ld KB\n", self.ru_maxrss);
    std::printf("Läufe: %d je Art; Mediane der Zeit vom Klick bis zur ersten und zur letzten "
                "Seite und der längsten Pause des Fensters,\nHöchstwert des Speichers (maximum "
                "resident set) des Programms\n",
        runs);
    bool met = true;
    if (Median(first[0]) > 0.5) {
        std::fprintf(stderr, "  Ziel verfehlt: die erste Seite braucht mehr als 0,5 s\n");
        met = false;
    }
    if (Median(last[0]) > 4.0) {
        std::fprintf(stderr, "  Ziel verfehlt: die letzte Seite braucht mehr als 4 s\n");
        met = false;
    }
    if (self.ru_maxrss > 64 * 1024) {
        std::fprintf(stderr, "  Ziel verfehlt: mehr als 64 MB Speicher\n");
        met = false;
    }
    return met ? 0 : 1;
}
