// Times the directory chooser opening on a folder of 10,000 subfolders and 10,000 files, with
// the file list shown: from the call to the dialog on the screen, and to the folder's entries
// listed (its 10,000 subfolders in the tree and its 10,000 files in the list), and the longest
// time the window did not answer meanwhile (the longest gap between two ticks of a 10 ms
// timer). Beside it, as the floor, the time Qt's file-system model alone needs to list the same
// folder in a plain view.
//
//   shell-dir-bench [RUNS]    RUNS openings (default 5) after one warm-up
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise. The folder is generated in a temporary
// folder and removed at the end. Goal: the window never stops answering for more than 100 ms
// (median of the runs; the worst run is shown beside it).
#include "lib/widgets/MosaikorApplication.h"
#include "ui/chooser/ShellDirDlg.h"
#include "ui/chooser/ShellListView.h"
#include "ui/chooser/ShellTreeModel.h"
#include "ui/chooser/ShellTreeView.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Entries = 10000;

bool WriteFolder(const QString& Folder)
{
    QDir dir(Folder);
    for (int n = 1; n <= Entries; ++n) {
        if (!dir.mkdir(QStringLiteral("ordner%1").arg(n, 5, 10, QLatin1Char('0'))))
            return false;
        QFile file(QStringLiteral("%1/bild%2.eps").arg(Folder).arg(n, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n");
    }
    return true;
}

// Measures the longest gap between ticks of a 10 ms timer while it lives.
class TPauseMeter
{
public:
    TPauseMeter()
    {
        FClock.start();
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            const qint64 now = FClock.nsecsElapsed();
            FLongest = std::max(FLongest, now - FLast);
            FLast = now;
        });
        FTimer.start(10);
    }
    // The longest gap so far, the time up to now included, in seconds.
    double Longest() const
    {
        return static_cast<double>(std::max(FLongest, FClock.nsecsElapsed() - FLast)) / 1e9;
    }

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLast = 0;
    qint64 FLongest = 0;
};

// Notes the first paint of a widget.
class TPaintWatch : public QObject
{
    Q_OBJECT

public:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint && !Painted) {
            Painted = true;
            At = static_cast<double>(Clock->nsecsElapsed()) / 1e9;
        }
        return QObject::eventFilter(Watched, Event);
    }
    const QElapsedTimer* Clock = nullptr;
    bool Painted = false;
    double At = 0.0;
};

struct TRun
{
    double Shown = 0.0;
    double Listed = 0.0;
    double LongestPause = 0.0;
    double QtModel = 0.0;
    double QtModelPause = 0.0;
};

TRun OpenOnce(const QString& Folder)
{
    TRun run;
    TShellDirDialog dialog;
    dialog.cbxFiles->setChecked(qEnvironmentVariableIsEmpty("NOLIST"));
    TPaintWatch watch;
    QElapsedTimer clock;
    watch.Clock = &clock;
    dialog.ShellTreeView->viewport()->installEventFilter(&watch);

    auto listed = [&] {
        const TShellNode* node = dialog.ShellTreeView->Selected();
        return !dialog.ShellTreeView->SelectionPending() && node && node->Path() == Folder
            && node->ChildCount() == Entries
            && (!dialog.cbxFiles->isChecked()
                || (dialog.ShellListView->Folder() == Folder
                    && dialog.ShellListView->FileModel()->rowCount(
                           dialog.ShellListView->rootIndex())
                        == Entries));
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (dialog.isVisible() && watch.Painted && listed()) {
            run.Listed = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            dialog.reject();
        }
    });
    poll.start(5);
    // Give up after a minute rather than hang.
    QTimer::singleShot(60000, &dialog, [&] { dialog.reject(); });

    const TPauseMeter pauses;
    clock.start();
    QString dir = Folder;
    dialog.Execute(
        QStringLiteral("Verzeichnis für EPS-Dateien"), false, true, false, QString(), dir);
    run.LongestPause = pauses.Longest();
    run.Shown = watch.At;

    // Qt's model alone on the same folder, in a plain view.
    QFileSystemModel model;
    QTreeView view;
    view.setModel(&model);
    view.resize(400, 400);
    view.show();
    const TPauseMeter qtPauses;
    QElapsedTimer qt;
    qt.start();
    view.setRootIndex(model.setRootPath(Folder));
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (model.rowCount(view.rootIndex()) == 2 * Entries)
            loop.quit();
    });
    check.start(1);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    run.QtModel = static_cast<double>(qt.nsecsElapsed()) / 1e9;
    run.QtModelPause = qtPauses.Longest();
    return run;
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    const std::size_t n = Values.size();
    return n % 2 == 1 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TMosaikorApplication app(argc, argv);
    SetupMosaikorApplication(app);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QTemporaryDir temp;
    const QString folder = QDir::cleanPath(temp.path()) + QStringLiteral("/gross");
    if (!temp.isValid() || !QDir().mkdir(folder) || !WriteFolder(folder)) {
        std::fprintf(stderr, "Der Testordner kann nicht angelegt werden\n");
        return 2;
    }

    OpenOnce(folder); // warm-up
    std::vector<double> shown, listed, pauses, qt, qtPauses;
    for (int i = 0; i < runs; ++i) {
        const TRun run = OpenOnce(folder);
        shown.push_back(run.Shown);
        listed.push_back(run.Listed);
        pauses.push_back(run.LongestPause);
        qt.push_back(run.QtModel);
        qtPauses.push_back(run.QtModelPause);
        std::printf("run %d: shown %.3f s, listed %.3f s, longest pause %.0f ms; Qt's model alone "
                    "%.3f s, longest pause %.0f ms\n",
            i + 1, run.Shown, run.Listed, run.LongestPause * 1000, run.QtModel,
            run.QtModelPause * 1000);
    }
    const double worstPause = *std::max_element(pauses.begin(), pauses.end());
    std::printf("\nmedians of %d runs (%d subfolders, %d files):\n", runs, Entries, Entries);
    std::printf("  dialog shown          %.3f s\n", Median(shown));
    std::printf("  entries listed        %.3f s\n", Median(listed));
    std::printf("  Qt's model alone      %.3f s   (listed / Qt's model: %.2f)\n", Median(qt),
        Median(listed) / Median(qt));
    std::printf("  longest pause         %.0f ms  (worst run %.0f ms; goal at most 100 ms)\n",
        Median(pauses) * 1000, worstPause * 1000);
    std::printf("  Qt's model's pause    %.0f ms\n", Median(qtPauses) * 1000);
    return Median(pauses) <= 0.100 ? 0 : 1;
}

#include "ShellDirBench.moc"
