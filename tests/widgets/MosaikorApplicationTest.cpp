#include "lib/widgets/MosaikorApplication.h"

#include "lib/Errors.h"
#include "widgets/WidgetTestHelper.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// An object whose handler fails the way a job step fails.
class TThrowingObject : public QObject
{
    Q_OBJECT

public:
    bool event(QEvent* Event) override
    {
        if (Event->type() == QEvent::User)
            throw EFOpenError("Die Datei 'x.eps' kann nicht geöffnet werden.");
        return QObject::event(Event);
    }
};

TEST(MosaikorApplicationTest, EscapedErrorIsShownInTheDefaultErrorReport)
{
    TThrowingObject object;
    QString text;
    QString title;
    int buttons = 0;
    bool hasIcon = false;
    widgettest::WhenModalShown([&](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(box, nullptr);
        text = box->text();
        title = box->windowTitle();
        buttons = static_cast<int>(box->buttons().size());
        hasIcon = !box->iconPixmap().isNull();
        widgettest::SaveDialogPicture(box, QStringLiteral("error-report"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    QEvent event(QEvent::User);
    // The exception ends in notify(): the event counts as not handled, nothing escapes.
    EXPECT_NO_THROW(EXPECT_FALSE(QCoreApplication::sendEvent(&object, &event)));
    EXPECT_EQ(text, QStringLiteral("Die Datei 'x.eps' kann nicht geöffnet werden."));
    EXPECT_EQ(title, QStringLiteral("Mosaikor"));
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(hasIcon);
}

TEST(MosaikorApplicationTest, TheErrorReportShowsItsTextWhole)
{
    std::unique_ptr<QMessageBox> box(CreateErrorReport(
        QStringLiteral("Fehler beim Öffnen von LPT3\n"
                       "/dev/lp2: Die Datei oder der Ordner wurde nicht gefunden.")));
    box->show();
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    widgettest::SaveDialogPicture(box.get(), QStringLiteral("error-report-lpt3"));
    EXPECT_EQ(widgettest::TextPixelsCutOff(label), 0);
}

TEST(MosaikorApplicationTest, SetupGivesTheDialogFontAndGermanQtTexts)
{
    const QFont font = QApplication::font();
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_EQ(font.family(), DialogFontFamily());
    // The Tahoma-compatible face comes with the Wine fonts the set-up script installs.
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Tahoma"));

    // Qt's own colour dialog speaks German: its cancel button says "Abbrechen".
    QColorDialog dialog;
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text().remove(QLatin1Char('&')), QStringLiteral("Abbrechen"));
}

// Bold text of the dialogs (the delete question) is drawn in heavier strokes than the regular
// text and spaced as it: the Wine fonts' bold Tahoma has the regular outlines with wider
// advances, a gap after every "/" and nothing bold to see.
TEST(MosaikorApplicationTest, TheBoldDialogFontIsBolderAndSpacedAsTheRegularOne)
{
    const QString text = QStringLiteral("Lösche \"/home/anna/Dokumente/eps\"");
    QFont regular = QApplication::font();
    QFont bold = regular;
    bold.setBold(true);
    const auto ink = [&text](const QFont& Font) {
        QLabel label(text);
        label.setFont(Font);
        label.adjustSize();
        return widgettest::DarkPixels(label.grab().toImage());
    };
    EXPECT_GT(ink(bold), ink(regular) * 11 / 10);
    EXPECT_LE(QFontMetrics(bold).horizontalAdvance(QLatin1Char('/')),
        QFontMetrics(regular).horizontalAdvance(QLatin1Char('/')) + 1);
}

// The other texts of Qt's own that the user meets: the file dialog the main window opens, and
// the context menu of every edit, the number edits of the dialogs among them.
TEST(MosaikorApplicationTest, QtsFileDialogAndEditMenuSpeakGerman)
{
    const auto plain = [](QString Text) {
        Text = Text.left(Text.indexOf(QLatin1Char('\t')));
        return Text.remove(QLatin1Char('&'));
    };

    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptOpen);
    auto* box = files.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QStringList buttons;
    for (QAbstractButton* button : box->buttons())
        buttons << plain(button->text());
    EXPECT_TRUE(buttons.contains(QStringLiteral("Öffnen"))) << buttons.join('|').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Abbrechen"))) << buttons.join('|').toStdString();

    QLineEdit edit;
    edit.setText(QStringLiteral("1,5"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList entries;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            entries << plain(action->text());
    for (const char* entry : { "Rückgängig", "Ausschneiden", "Kopieren", "Einfügen", "Löschen" })
        EXPECT_TRUE(entries.contains(QString::fromUtf8(entry)))
            << entry << " in " << entries.join('|').toStdString();
}

} // namespace

#include "MosaikorApplicationTest.moc"
