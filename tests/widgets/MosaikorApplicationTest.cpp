#include "lib/widgets/MosaikorApplication.h"

#include "lib/Errors.h"
#include "widgets/WidgetTestHelper.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// An object whose handler fails the way a job step fails.
class TThrowingObject : public QObject
{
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

} // namespace
