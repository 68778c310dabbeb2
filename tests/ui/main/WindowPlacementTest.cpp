// Every window and dialog of the program opens inside the work area of its monitor: on the
// test screen, and on a small monitor at a scale factor of 2, where some of them are designed
// larger than the space there is.

#include "job/settings/JobSettings.h"
#include "lib/widgets/DialogPlacement.h"
#include "testutil.h"
#include "ui/chooser/ShellDirDlg.h"
#include "ui/dialogs/InpFloat.h"
#include "ui/dialogs/MessageDialogs.h"
#include "ui/dialogs/PSFontDlg.h"
#include "ui/dialogs/PrinterAssignDlg.h"
#include "ui/dialogs/Randdlg.h"
#include "ui/dialogs/SelectDlg.h"
#include "ui/main/MosaikorMain.h"
#include "ui/preview/PreviewForm.h"
#include "widgets/SmallScreenChild.h"
#include "widgets/WidgetTestHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Checks window placement through a table of openers. Each entry shows one window and returns its
// frame as a QRect, and a single loop then compares that frame with the available geometry of the
// primary screen. Modal dialogs block their opener, so their frames are taken in a callback
// registered beforehand, which also rejects the dialog. The main window and the preview are not
// modal and are measured directly after they are exposed. The second test runs the first again by
// its name on a small scaled screen.
QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Where the frame of the next modal window stood when it was shown by Open; it is closed.
QRect FrameOfModal(const std::function<void()>& Open)
{
    // Stays a null rectangle if no modal window appears, which the isEmpty check in the test
    // reports.
    QRect frame;
    // Must be registered before Open runs: Open returns only when its dialog has ended, and it is
    // this callback that ends it.
    widgettest::WhenModalShown([&frame](QWidget* Window) {
        frame = Window->frameGeometry();
        auto* dialog = qobject_cast<QDialog*>(Window);
        // ASSERT_NE leaves only this callback, not the test. The frame is already recorded by
        // then.
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    });
    Open();
    return frame;
}

// A click a few pixels from the bottom right corner of the work area, where a dialog opened
// at the click does not fit.
QPoint NearTheCorner() { return WorkArea().bottomRight() - QPoint(5, 5); }

// Where the frame of the preview stood when it was shown with Placement.
QRect FrameOfPreview(const TPreviewPlacement& Placement)
{
    TPreviewForm preview(
        nullptr, testutil::BuiltTools(), [] { return JobSettings {}; },
        [](const JobSettings&) { return true; });
    preview.SetPlacement(Placement);
    preview.ShowPreview(JobSettings {});
    // EXPECT rather than ASSERT, since the ASSERT macros return without a value and this function
    // returns a QRect.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&preview));
    const QRect frame = preview.frameGeometry();
    preview.close();
    return frame;
}

TEST(WindowPlacementTest, EveryWindowOpensInsideTheWorkArea)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // The settings file is looked up below this folder, so the user's own settings neither
    // influence the placement nor get overwritten.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    const struct
    {
        const char* Window;
        std::function<QRect()> Open;
    } cases[] = {
        { "main window",
            [] {
                THauptForm form(testutil::BuiltTools());
                form.show();
                EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
                return form.frameGeometry();
            } },
        { "margins dialog at the click",
            [] {
                TRandDialog dialog;
                TFRect margins {};
                double feed = 0;
                // The locals captured by reference outlive the dialog, because FrameOfModal
                // returns only after Execute has.
                return FrameOfModal([&] {
                    dialog.Execute(
                        NearTheCorner(), QStringLiteral("Papierformat"), true, margins, feed);
                });
            } },
        { "number input at the click",
            [] {
                double distance = 1;
                return FrameOfModal([&] {
                    InputFloat(NearTheCorner(), QStringLiteral("Mosaikor"),
                        QStringLiteral("Abstände:"), QStringLiteral("cm"), QString(), ffFixed, 4, 1,
                        0, 10, distance);
                });
            } },
        { "font dialog at the click",
            [] {
                TPSFontDialog dialog;
                TPSFont font {};
                return FrameOfModal([&] { dialog.Execute(NearTheCorner(), font); });
            } },
        { "printer assignment at the click",
            [] {
                TPrinterAssignDialog dialog;
                dialog.SetChoices({}, std::string(), {});
                std::string assignment;
                return FrameOfModal([&] { dialog.Execute(NearTheCorner(), 3, assignment); });
            } },
        { "choice dialog",
            [] {
                return FrameOfModal([] {
                    // Takes no click position, so this covers the place the dialog gets without
                    // one.
                    ShowSelectDialog(QStringLiteral("Verzeichnis löschen"),
                        QStringLiteral("Lösche \"/home/anna/eps/alt\""), mtConfirmation, fsBold,
                        { QStringLiteral("Endgültig"), QStringLiteral("In Papierkorb") }, QString(),
                        0, -1, QString());
                });
            } },
        { "message at the click",
            [] {
                return FrameOfModal([] {
                    ErrorDialog(NearTheCorner(), QStringLiteral("Mosaikor"),
                        QStringLiteral("Fehler beim Öffnen von LPT3"));
                });
            } },
        { "chooser with its files",
            [&config] {
                TShellDirDialog dialog;
                // Set before Execute, so the dialog already opens with its files; the next case
                // switches them on afterwards.
                dialog.cbxFiles->setChecked(true);
                QString dir = config.path();
                return FrameOfModal([&] {
                    dialog.Execute(QStringLiteral("Verzeichnis für EPS-Dateien"), false, true,
                        false, QString(), dir);
                });
            } },
        { "chooser switching its files on while shown",
            [&config] {
                TShellDirDialog dialog;
                QString dir = config.path();
                QRect frame;
                // FrameOfModal would measure too early here: the frame has to be read after the
                // click on the check box, while the dialog is still shown.
                widgettest::WhenModalShown([&](QWidget*) {
                    dialog.cbxFiles->click();
                    frame = dialog.frameGeometry();
                    dialog.reject();
                });
                dialog.Execute(QStringLiteral("Verzeichnis für EPS-Dateien"), false, true, false,
                    QString(), dir);
                return frame;
            } },
        { "preview", [] { return FrameOfPreview(TPreviewPlacement {}); } },
        // As the settings file keeps it from a larger monitor.
        { "preview at a remembered place",
            [] {
                // Left, top, width and height: the lower edge would be at 40 + 760 = 800, so on a
                // lower work area the remembered place cannot be used unchanged.
                return FrameOfPreview(TPreviewPlacement { 50, 40, 640, 760 });
            } },
    };
    const QRect area = WorkArea();
    for (const auto& c : cases) {
        const QRect frame = c.Open();
        // Tells a window that never appeared from one that opened outside the area.
        EXPECT_FALSE(frame.isEmpty()) << c.Window;
        EXPECT_TRUE(area.contains(frame))
            << c.Window << ": frame " << frame.x() << "," << frame.y() << " " << frame.width()
            << "x" << frame.height() << " in the work area " << area.width() << "x"
            << area.height();
    }
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST(WindowPlacementTest, EveryWindowOpensInsideTheWorkAreaOfASmallScaledScreen)
{
    // The name is a plain string of suite and test, so it must be changed along with the test
    // above.
    widgettest::ExpectPassesOnASmallScaledScreen(
        "WindowPlacementTest.EveryWindowOpensInsideTheWorkArea");
}

} // namespace
