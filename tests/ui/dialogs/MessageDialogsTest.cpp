/*
 * Opens message dialogs one at a time and checks what the user gets to see and how the dialog
 * closes. Most tests go through Observe, which registers a callback, runs the function that opens
 * the dialog, and returns the record the callback made before it closed the dialog with a key.
 * Tests that need the live controls or a mouse click register their own callback. In both cases
 * the callback has to be registered first, because the call that opens the dialog blocks until it
 * is closed. Expected places are worked out from the work area of the primary screen, not from
 * fixed coordinates.
 */
#include "ui/dialogs/MessageDialogs.h"

#include "widgets/WidgetTestHelper.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The screen without panels and docks. It need not begin at (0, 0), so the tests add its own
// corner to every offset.
QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// What a user sees of a message dialog while it is open.
struct TSeen
{
    QString Caption;
    QString Text;
    bool IconShown = false;
    QPoint Position;
    QSize Size;
    bool StaysOnTop = false;
    bool OkHasFocus = false;
};

// Runs Show (which opens one message dialog), records it, and closes it with Key.
TSeen Observe(const std::function<void()>& Show, const QString& Picture = QString(),
    Qt::Key Key = Qt::Key_Return)
{
    TSeen seen;
    // The callback writes to seen by reference, which holds because Show returns only after the
    // dialog has closed. Plain values are copied, so that no test touches the form afterwards.
    widgettest::WhenModalShown([&](QWidget* window) {
        auto* form = dynamic_cast<TMessageForm*>(window);
        // A failure leaves only the callback. The record then keeps its defaults, and the
        // comparisons in the tests fail as well.
        ASSERT_NE(form, nullptr);
        seen.Caption = form->windowTitle();
        seen.Text = form->Message->text();
        // isVisible() is true only while the parents are visible too, so it has to be read with
        // the dialog open.
        seen.IconShown = form->Image->isVisible();
        // pos() is the corner of the window frame, while size() covers the contents without the
        // frame.
        seen.Position = form->pos();
        seen.Size = form->size();
        seen.StaysOnTop = form->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        seen.OkHasFocus = form->OKButton->hasFocus() && form->OKButton->isDefault();
        if (!Picture.isEmpty())
            widgettest::SaveDialogPicture(form, Picture);
        // The key goes where a real key press would go. Without a focus widget the form itself
        // gets it, so that the dialog can still be closed.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form;
        QTest::keyClick(target, Key);
    });
    Show();
    return seen;
}

TEST(MessageDialogsTest, InfoWithoutTitleIsCentredUnderItsTypeCaption)
{
    const TSeen seen = Observe([] { InfoDialog(QStringLiteral("12 Dateien verarbeitet")); },
        QStringLiteral("info-dialog"));
    EXPECT_EQ(seen.Caption, QStringLiteral("Informationen"));
    EXPECT_EQ(seen.Text, QStringLiteral("12 Dateien verarbeitet"));
    EXPECT_TRUE(seen.IconShown);
    EXPECT_TRUE(seen.StaysOnTop);
    EXPECT_TRUE(seen.OkHasFocus);
    const QRect area = WorkArea();
    const QPoint centre = QRect(seen.Position, seen.Size).center();
    // QRect::center() works in whole pixels: an area 800 wide starting at 0 has its centre at (0 +
    // 799) / 2 = 399. Odd and even widths can therefore differ by one.
    EXPECT_LE(std::abs(centre.x() - area.center().x()), 1);
    EXPECT_LE(std::abs(centre.y() - area.center().y()), 1);
}

// Without a title the caption comes from the kind of message, here "Fehler"; a title given
// replaces it. Overloads without a point centre the dialog, the others put its corner at the
// point.
TEST(MessageDialogsTest, CaptionsOfTheOverloads)
{
    // Far enough from the edges that the dialog is not moved back into the work area, so the point
    // can be compared exactly.
    const QPoint at = WorkArea().topLeft() + QPoint(40, 50);
    struct TCase
    {
        std::function<void()> Show;
        const char* Caption;
        bool Centred;
    } cases[] = {
        { [] { ErrorDialog(QStringLiteral("kaputt")); }, "Fehler", true },
        { [] { ErrorDialog(QStringLiteral("Mosaikor"), QStringLiteral("kaputt")); }, "Mosaikor",
            true },
        { [at] { ErrorDialog(at, QStringLiteral("kaputt")); }, "Fehler", false },
        { [at] { ErrorDialog(at, QStringLiteral("Drucken"), QStringLiteral("kaputt")); }, "Drucken",
            false },
        { [at] { InfoDialog(at, QStringLiteral("Über Mosaikor"), QStringLiteral("Version")); },
            "Über Mosaikor", false },
    };
    for (const TCase& c : cases) {
        const TSeen seen = Observe(c.Show, QString(), Qt::Key_Escape);
        EXPECT_EQ(seen.Caption, QString::fromUtf8(c.Caption));
        EXPECT_TRUE(seen.IconShown);
        // For the centred overloads this shows only that the point was not used; the exact centre
        // is checked in the test above.
        if (!c.Centred)
            EXPECT_EQ(seen.Position, at) << c.Caption;
        else
            EXPECT_NE(seen.Position, at) << c.Caption;
    }
}

TEST(MessageDialogsTest, LongTitleWidensTheDialog)
{
    const QString title =
        QStringLiteral("Ein sehr langer Titel, der viel breiter ist als der Text");
    const TSeen plain =
        Observe([] { ErrorDialog(QStringLiteral("kurz")); }, QStringLiteral("error-dialog"));
    const TSeen titled = Observe(
        [&] { ErrorDialog(title, QStringLiteral("kurz")); }, QStringLiteral("error-dialog-title"));
    const QFontMetrics metrics(QApplication::font());
    // The title decides the width once it needs more room than the text: its width in the
    // application font plus 50 pixels, so a title of 380 pixels gives a dialog of 430. The height
    // depends on the text alone.
    EXPECT_EQ(titled.Size.width(), metrics.horizontalAdvance(title) + 50);
    EXPECT_GT(titled.Size.width(), plain.Size.width());
    EXPECT_EQ(titled.Size.height(), plain.Size.height());
    // A title shorter than the text leaves the width alone.
    const TSeen shortTitle =
        Observe([] { ErrorDialog(QStringLiteral("F"), QStringLiteral("kurz")); });
    EXPECT_EQ(shortTitle.Size, plain.Size);
}

// Each CR LF pair reaches the label as a single line feed. An empty text still opens a dialog, no
// larger than the one with two lines.
TEST(MessageDialogsTest, LinesAreSplitAtCrLfAndEmptyTextGivesTheMinimumDialog)
{
    const TSeen twoLines = Observe([] { ErrorDialog(QStringLiteral("eins\r\nzwei")); });
    EXPECT_EQ(twoLines.Text, QStringLiteral("eins\nzwei"));
    const TSeen empty = Observe([] { ErrorDialog(QString()); });
    EXPECT_EQ(empty.Text, QString());
    EXPECT_LE(empty.Size.width(), twoLines.Size.width());
    EXPECT_LE(empty.Size.height(), twoLines.Size.height());
}

TEST(MessageDialogsTest, TheTextIsShownWholeAccentsAndDescendersIncluded)
{
    // The window's most common message: dots above the "Ö", descenders in "gefunden", and a
    // title of its own.
    const QString text =
        QStringLiteral("Fehler beim Öffnen von LPT3\r\n"
                       "/dev/lp2: Die Datei oder der Ordner wurde nicht gefunden.");
    // Starts at -1, so that a callback that stopped early cannot pass for a count of zero pixels
    // cut off.
    int cutOff = -1;
    widgettest::WhenModalShown([&](QWidget* window) {
        auto* form = dynamic_cast<TMessageForm*>(window);
        ASSERT_NE(form, nullptr);
        widgettest::SaveDialogPicture(form, QStringLiteral("error-dialog-lpt3"));
        cutOff = widgettest::TextPixelsCutOff(form->Message);
        EXPECT_TRUE(form->rect().contains(form->Message->geometry()));
        EXPECT_LE(form->Message->geometry().bottom(), form->OKButton->geometry().top());
        QTest::keyClick(form, Qt::Key_Escape);
    });
    ErrorDialog(QStringLiteral("Mosaikor"), text);
    EXPECT_EQ(cutOff, 0);
}

// One negative coordinate still counts as a position. With a work area starting at (0, 0), the
// point (100, -5) becomes (100, 20): x is kept, and y is raised to 20 pixels below the top.
TEST(MessageDialogsTest, PositionWithOneNegativeCoordinateIsNotCentred)
{
    const QRect area = WorkArea();
    const QPoint at(area.x() + 100, -5);
    const TSeen seen = Observe([&] { ErrorDialog(at, QStringLiteral("kaputt")); });
    // The corner goes to the point and is then brought into the work area.
    EXPECT_EQ(seen.Position, QPoint(area.x() + 100, area.y() + 20));
}

// The dialog is pushed back until 20 pixels remain on its right and 30 below it. In a work area of
// 800 by 600 at (0, 0), a dialog of 200 by 100 asked for at (790, 590) ends up at (580, 470). The
// empty title gives the caption of the message kind.
TEST(MessageDialogsTest, PositionNearTheCornerIsMovedIntoTheWorkArea)
{
    const QRect area = WorkArea();
    const QPoint at(area.x() + area.width() - 10, area.y() + area.height() - 10);
    const TSeen seen = Observe([&] { InfoDialog(at, QString(), QStringLiteral("Hallo")); });
    EXPECT_EQ(seen.Caption, QStringLiteral("Informationen"));
    EXPECT_EQ(seen.Position.x(), area.x() + area.width() - seen.Size.width() - 20);
    EXPECT_EQ(seen.Position.y(), area.y() + area.height() - seen.Size.height() - 30);
}

TEST(MessageDialogsTest, CustomTypeHasNoIconAndClosesWithItsButton)
{
    // Starts as true, so that the test fails if the callback never reads the icon.
    bool iconShown = true;
    widgettest::WhenModalShown([&](QWidget* window) {
        auto* form = dynamic_cast<TMessageForm*>(window);
        ASSERT_NE(form, nullptr);
        iconShown = form->Image->isVisible();
        QTest::mouseClick(form->OKButton, Qt::LeftButton);
    });
    MessageDialog(
        QStringLiteral("Titel"), QStringLiteral("ohne Bild"), mtCustom, DefaultDialogPos());
    EXPECT_FALSE(iconShown);
}

} // namespace
