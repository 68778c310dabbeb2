/*
 * Drives the PostScript font dialog the way a user would, with key presses and mouse clicks, and
 * checks what comes back in the caller's TPSFont. Most tests go through one fixture helper that
 * arms a callback, opens the dialog modally and lets the callback click and type until the dialog
 * closes; the expectations on the font follow once Execute has returned. The fixture keeps one
 * dialog and one beep counter per test, so several openings within a test share widget state, and
 * some tests rely on that. Colours are words with red in the lowest byte, and styles add 2 for
 * bold and 1 for italic.
 */
#include "ui/dialogs/PSFontDlg.h"

#include "widgets/WidgetTestHelper.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace {

// Compares the five fields a user can see or must not lose, so that a cancelled call can be
// checked against a copy taken beforehand.
bool SameFont(const TPSFont& A, const TPSFont& B)
{
    return A.PSFontTyp == B.PSFontTyp && A.PSSize == B.PSSize && A.PSAngle == B.PSAngle
        && A.PSStyle == B.PSStyle && A.PSColor == B.PSColor;
}

// The dialog as the tests use it, with the beeps counted.
class PSFontDlgTest : public testing::Test
{
protected:
    PSFontDlgTest()
    {
        // Counting in place of sounding lets a test tell a refused size from an accepted one. The
        // handler holds this, which is fine because the dialog is a member of the same fixture.
        FDialog.BeepHandler = [this] { ++FBeeps; };
    }

    QPoint At() const
    {
        // Taken from the corner of the work area, not of the screen, so that a panel along the
        // edge doesn't cover the point. The dialog is expected at exactly this position.
        return QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(30, 40);
    }

    // Opens the dialog on Font at At(), lets Act play the user, and returns Execute's result.
    bool Run(TPSFont& Font, const std::function<void()>& Act, const QString& Picture = QString())
    {
        // Must be armed before Execute, which returns only when the dialog has closed. Act
        // therefore has to end with something that closes the dialog, such as OK, Cancel, Enter or
        // Escape. The captures by reference hold because Run doesn't return before Execute does.
        widgettest::WhenModalShown([&](QWidget* window) {
            EXPECT_EQ(window, &FDialog);
            // The picture is taken before Act, so it shows the dialog as it opened.
            if (!Picture.isEmpty())
                widgettest::SaveDialogPicture(window, Picture);
            Act();
        });
        return FDialog.Execute(At(), Font);
    }

    // Replaces the size text as a user does: select all, type.
    void TypeSize(const QString& Text)
    {
        QLineEdit* edit = FDialog.SizeCB->lineEdit();
        // Ctrl+A selects the old text, and the first typed character then replaces it. The text
        // passes through each intermediate state, so "1x" is seen as "1" first.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // Typing an empty string would send no key at all and leave the old size standing;
        // Backspace deletes the selection instead.
        if (Text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, Text);
    }

    // Returns void because ASSERT_GE needs that. A size missing from the list ends only this
    // helper, not the test that called it.
    void ChooseSizeFromList(const QString& Size)
    {
        FDialog.SizeCB->showPopup();
        QAbstractItemView* view = FDialog.SizeCB->view();
        const int row = FDialog.SizeCB->findText(Size);
        ASSERT_GE(row, 0);
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        // Item views take mouse events on their viewport, and visualRect is given in the
        // viewport's coordinates, so the centre of the row can be used directly.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

    void ClickOk() { QTest::mouseClick(FDialog.OKBtn, Qt::LeftButton); }
    // Aims near the left edge, where the check mark is, since the default would be the centre of
    // the widget.
    void Click(QCheckBox* Box) { QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(6, 8)); }

    // Google Test builds a new fixture for each test, so check boxes, size text and colour carry
    // over between calls of Run in one test but not from one test to the next.
    TPSFontDialog FDialog;
    int FBeeps = 0;
};

TEST_F(PSFontDlgTest, OpensWithTheFontAndGivesTheStyleBack)
{
    TPSFont font;
    // The size is left at its default, which the expectations below show to be 10.
    font.PSFontTyp = 0;
    font.PSStyle = 3;
    font.PSAngle = 45;
    font.PSColor = 0x0000FF; // red
    // Set inside the callback, so that the test can't pass with the expectations in there never
    // having run.
    bool opened = false;
    EXPECT_TRUE(Run(
        font,
        [&] {
            opened = true;
            EXPECT_EQ(FDialog.windowTitle(), QStringLiteral("Postscript Schriftart"));
            EXPECT_EQ(FDialog.size(), QSize(315, 167));
            EXPECT_EQ(FDialog.pos(), At());
            EXPECT_TRUE(FDialog.FontItems[0]->isChecked());
            EXPECT_TRUE(FDialog.BoldCB->isChecked());
            EXPECT_TRUE(FDialog.ItalCB->isChecked());
            EXPECT_EQ(FDialog.SizeCB->currentText(), QStringLiteral("10"));
            // Takes italic away from style 3 (2 for bold plus 1 for italic), which leaves the 2
            // expected after OK.
            Click(FDialog.ItalCB);
            ClickOk();
        },
        QStringLiteral("font-dialog-bold-italic")));
    ASSERT_TRUE(opened);
    EXPECT_EQ(font.PSStyle, 2);
    EXPECT_EQ(font.PSFontTyp, 0);
    EXPECT_EQ(font.PSSize, 10);
    EXPECT_EQ(font.PSAngle, 45);
    EXPECT_EQ(font.PSColor, 0x0000FFu);
}

TEST_F(PSFontDlgTest, OpensWithTheDesignedLayoutAndTexts)
{
    TPSFont font;
    EXPECT_FALSE(Run(font, [&] {
        TPSFontDialog& d = FDialog;
        EXPECT_EQ(d.FontRG->title(), QStringLiteral("Schriftart"));
        EXPECT_EQ(d.FontRG->geometry(), QRect(10, 10, 121, 116));
        const char* const families[] = { "Times-Roman", "Helvetica", "Courier", "Symbol" };
        for (std::size_t i = 0; i < d.FontItems.size(); ++i) {
            EXPECT_EQ(d.FontItems[i]->text(), QString::fromLatin1(families[i]));
            EXPECT_EQ(d.FontItems[i]->parentWidget(), d.FontRG);
            EXPECT_TRUE(d.FontRG->rect().contains(d.FontItems[i]->geometry())) << families[i];
        }
        EXPECT_EQ(d.Panel1->geometry(), QRect(135, 15, 171, 111));
        // The texts are read while the table is built, because the controls have no common text
        // getter; for the size box it is the current text. The entries must stay in the same order
        // as the texts array below, which is matched by index.
        const struct
        {
            QWidget* Control;
            QString Text;
            QRect Geometry;
        } inPanel[] = {
            { d.BoldCB, d.BoldCB->text(), QRect(15, 15, 51, 17) },
            { d.ItalCB, d.ItalCB->text(), QRect(80, 15, 66, 17) },
            { d.Label1, d.Label1->text(), QRect(12, 50, 33, 13) },
            { d.SizeCB, d.SizeCB->currentText(), QRect(75, 45, 61, 21) },
            { d.Label3, d.Label3->text(), QRect(144, 50, 10, 13) },
            { d.Label2, d.Label2->text(), QRect(14, 83, 32, 13) },
            { d.ColorBtn, d.ColorBtn->text(), QRect(70, 75, 86, 26) },
        };
        // Read as UTF-8 because of the umlaut and the sharp s. The last, empty entry belongs to
        // the colour button, which shows an icon and no text.
        const char* const texts[] = { "fett", "kursiv", "Größe:", "10", "pt", "Farbe:", "" };
        for (std::size_t i = 0; i < std::size(inPanel); ++i) {
            EXPECT_EQ(inPanel[i].Control->parentWidget(), d.Panel1) << texts[i];
            EXPECT_EQ(inPanel[i].Text, QString::fromUtf8(texts[i]));
            EXPECT_EQ(inPanel[i].Control->geometry(), inPanel[i].Geometry) << texts[i];
        }
        QStringList sizes;
        for (int i = 0; i < d.SizeCB->count(); ++i)
            sizes << d.SizeCB->itemText(i);
        EXPECT_EQ(
            sizes.join(QLatin1Char(' ')), QStringLiteral("6 8 10 12 14 18 24 36 48 60 72 96 120"));
        // The colour button shows the swatch and takes no focus.
        EXPECT_EQ(d.ColorBtn->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(d.ColorBtn->iconSize(), QSize(76, 16));
        EXPECT_FALSE(d.ColorBtn->icon().isNull());
        EXPECT_EQ(d.OKBtn->text(), QStringLiteral("OK"));
        EXPECT_EQ(d.OKBtn->geometry(), QRect(144, 135, 75, 25));
        EXPECT_TRUE(d.OKBtn->isDefault());
        EXPECT_EQ(d.CancelBtn->text(), QStringLiteral("Abbrechen"));
        EXPECT_EQ(d.CancelBtn->geometry(), QRect(229, 135, 75, 25));
        QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
    }));
}

TEST_F(PSFontDlgTest, SizeFromTheListOrTypedByHand)
{
    TPSFont font;
    EXPECT_TRUE(Run(
        font,
        [&] {
            ChooseSizeFromList(QStringLiteral("24"));
            ClickOk();
        },
        QStringLiteral("font-dialog")));
    EXPECT_EQ(font.PSSize, 24);

    // Any integer, also one not in the list; Enter in the size field confirms the dialog.
    EXPECT_TRUE(Run(font, [&] {
        TypeSize(QStringLiteral("11"));
        QTest::keyClick(FDialog.SizeCB->lineEdit(), Qt::Key_Return);
    }));
    EXPECT_EQ(font.PSSize, 11);
    // Same count as the list checked in the layout test, 6 to 120.
    EXPECT_EQ(FDialog.SizeCB->count(), 13); // the typed size is not added to the list
    EXPECT_EQ(FBeeps, 0);

    // No range: 0 gives 0, -1 the low 16 bits of -1.
    EXPECT_TRUE(Run(font, [&] {
        TypeSize(QStringLiteral("0"));
        ClickOk();
    }));
    EXPECT_EQ(font.PSSize, 0);
    EXPECT_TRUE(Run(font, [&] {
        // The digit goes first and the minus is put in front of it afterwards: a minus alone is no
        // integer, so typing "-1" from the left would beep on the way. The result, -1 cut to 16
        // bits, is 65535.
        TypeSize(QStringLiteral("1"));
        QTest::keyClick(FDialog.SizeCB->lineEdit(), Qt::Key_Home);
        QTest::keyClicks(FDialog.SizeCB->lineEdit(), QStringLiteral("-"));
        ClickOk();
    }));
    EXPECT_EQ(font.PSSize, 65535);
    EXPECT_EQ(FBeeps, 0);
}

TEST_F(PSFontDlgTest, SizeThatIsNoIntegerBeepsBackToTheLastSize)
{
    TPSFont font;
    font.PSSize = 14;
    EXPECT_TRUE(Run(font, [&] {
        // Clearing the field already counts as a refused text, so the beep and the return to 14
        // come at once, without waiting for OK.
        TypeSize(QString());
        EXPECT_EQ(FBeeps, 1);
        EXPECT_EQ(FDialog.SizeCB->currentText(), QStringLiteral("14"));
        // "1" is taken, "1x" is refused and "1" comes back.
        TypeSize(QStringLiteral("1x"));
        // The counter runs on through the test: one beep for the empty text and one for the "x".
        EXPECT_EQ(FBeeps, 2);
        EXPECT_EQ(FDialog.SizeCB->currentText(), QStringLiteral("1"));
        ClickOk();
    }));
    // The last accepted text is what OK returns, so the 1 stands and not the 14 the dialog opened
    // with.
    EXPECT_EQ(font.PSSize, 1);
}

TEST_F(PSFontDlgTest, CancelLeavesTheFontUnchanged)
{
    TPSFont font;
    font.PSFontTyp = 1;
    font.PSSize = 12;
    font.PSStyle = 1;
    font.PSColor = 0x00FF00;
    const TPSFont before = font;
    // Touches size, style, font type and colour, so that a field written through to the caller's
    // font before OK would show up. It is used for both ways of cancelling.
    const auto changeEverything = [&] {
        TypeSize(QStringLiteral("36"));
        Click(FDialog.BoldCB);
        QTest::mouseClick(FDialog.FontItems[2], Qt::LeftButton, {}, QPoint(6, 9));
        // Armed before the click on the colour button, because that click doesn't return until the
        // colour dialog has closed. The font dialog is passed along as the window that is already
        // open.
        widgettest::WhenModalShown(
            [&](QWidget* window) {
                auto* colours = qobject_cast<QColorDialog*>(window);
                ASSERT_NE(colours, nullptr);
                colours->setCurrentColor(QColor(10, 20, 30));
                QTest::keyClick(colours, Qt::Key_Return);
            },
            &FDialog);
        QTest::mouseClick(FDialog.ColorBtn, Qt::LeftButton);
        // The dialog's own copy has changed by now, which gives the later comparison its meaning.
        // Red 10, green 20 and blue 30 become 0x0A, 0x14 and 0x1E, with blue in the highest of the
        // three bytes.
        EXPECT_EQ(FDialog.PSFont.PSColor, 0x1E140Au);
    };
    EXPECT_FALSE(Run(font, [&] {
        changeEverything();
        QTest::mouseClick(FDialog.CancelBtn, Qt::LeftButton);
    }));
    EXPECT_TRUE(SameFont(font, before));
    EXPECT_FALSE(Run(font, [&] {
        changeEverything();
        // The key goes to the focused widget as it would for a user; the dialog stands in when
        // nothing has the focus, since keyClick needs a widget.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &FDialog, Qt::Key_Escape);
    }));
    EXPECT_TRUE(SameFont(font, before));
    // Every call starts again from the font it is given.
    EXPECT_TRUE(Run(font, [&] {
        EXPECT_EQ(FDialog.SizeCB->currentText(), QStringLiteral("12"));
        EXPECT_TRUE(FDialog.FontItems[1]->isChecked());
        ClickOk();
    }));
    EXPECT_TRUE(SameFont(font, before));
}

// Enter presses the button that has the focus, as in the margins dialog: on "Abbrechen" it
// cancels; elsewhere the default button "OK" takes it.
TEST_F(PSFontDlgTest, EnterPressesTheFocusedButton)
{
    TPSFont font;
    font.PSSize = 12;
    const TPSFont before = font;
    // Return is the main key and Enter the one on the number pad; Qt reports them as two different
    // keys.
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter }) {
        EXPECT_FALSE(Run(font, [&] {
            // Changes size and style first, so that an Enter wrongly taken by OK would be seen in
            // the font.
            TypeSize(QStringLiteral("36"));
            Click(FDialog.BoldCB);
            FDialog.CancelBtn->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(FDialog.CancelBtn->hasFocus());
            widgettest::KeyClickAsUser(FDialog.CancelBtn, key);
        })) << key;
        EXPECT_TRUE(SameFont(font, before)) << key;
    }
    EXPECT_TRUE(Run(font, [&] {
        TypeSize(QStringLiteral("36"));
        widgettest::KeyClickAsUser(FDialog.SizeCB->lineEdit(), Qt::Key_Return);
    }));
    EXPECT_EQ(font.PSSize, 36);
    EXPECT_TRUE(Run(font, [&] {
        TypeSize(QStringLiteral("14"));
        FDialog.OKBtn->setFocus(Qt::TabFocusReason);
        widgettest::KeyClickAsUser(FDialog.OKBtn, Qt::Key_Return);
    }));
    EXPECT_EQ(font.PSSize, 14);
}

TEST_F(PSFontDlgTest, ColourIsChosenInTheColourDialogAsAWindowsColourWord)
{
    TPSFont font;
    font.PSColor = 0x00336699; // red 0x99, green 0x66, blue 0x33
    // Kept outside the callback so that the colour the dialog started with can be compared after
    // everything has closed.
    QColor offered;
    EXPECT_TRUE(Run(font, [&] {
        widgettest::WhenModalShown(
            [&](QWidget* window) {
                auto* colours = qobject_cast<QColorDialog*>(window);
                ASSERT_NE(colours, nullptr);
                offered = colours->currentColor();
                widgettest::SaveDialogPicture(colours, QStringLiteral("font-dialog-colour"));
                colours->setCurrentColor(QColor(0x12, 0x34, 0x56));
                auto* box = colours->findChild<QDialogButtonBox*>();
                ASSERT_NE(box, nullptr);
                QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
            },
            &FDialog);
        QTest::mouseClick(FDialog.ColorBtn, Qt::LeftButton);
        ClickOk();
    }));
    EXPECT_EQ(offered, QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(font.PSColor, 0x563412u);
    // The swatch shows the new colour inside its black outline.
    EXPECT_EQ(FDialog.BitMap.pixelColor(10, 8), QColor(0x12, 0x34, 0x56));

    // A cancelled colour dialog changes nothing.
    EXPECT_TRUE(Run(font, [&] {
        widgettest::WhenModalShown(
            [&](QWidget* window) {
                window->findChild<QColorDialog*>();
                // White differs from the colour in force, so a cancelled choice that was taken
                // over anyway would be noticed.
                static_cast<QColorDialog*>(window)->setCurrentColor(Qt::white);
                QTest::keyClick(window, Qt::Key_Escape);
            },
            &FDialog);
        QTest::mouseClick(FDialog.ColorBtn, Qt::LeftButton);
        ClickOk();
    }));
    EXPECT_EQ(font.PSColor, 0x563412u);
}

TEST_F(PSFontDlgTest, PaintColorGlyphDrawsOutlineAndFillLikeTheWindowsCanvas)
{
    // Called directly, without opening the dialog. The pixels checked below fit three nested
    // areas: white from 0,0 to 74,14, a black outline from 2,2 to 72,12, and the fill from 3,3 to
    // 71,11. The corners on both sides of each border catch a rectangle that is one pixel too
    // large or too small.
    FDialog.PaintColorGlyph(76, 16, 0x00FF0000); // blue
    const QImage& glyph = FDialog.BitMap;
    ASSERT_EQ(glyph.size(), QSize(76, 16));
    EXPECT_EQ(glyph.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(glyph.pixelColor(74, 14), QColor(Qt::white));
    // The last column and row lie outside the white rectangle.
    EXPECT_EQ(glyph.pixelColor(75, 5).alpha(), 0);
    EXPECT_EQ(glyph.pixelColor(5, 15).alpha(), 0);
    EXPECT_EQ(glyph.pixelColor(2, 2), QColor(Qt::black));
    EXPECT_EQ(glyph.pixelColor(72, 12), QColor(Qt::black));
    EXPECT_EQ(glyph.pixelColor(73, 13), QColor(Qt::white));
    EXPECT_EQ(glyph.pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_EQ(glyph.pixelColor(71, 11), QColor(Qt::blue));
}

TEST_F(PSFontDlgTest, FontTypeBeyondTheListIsSymbolAndOddStylesKeepTheBoxes)
{
    TPSFont font;
    font.PSFontTyp = 7;
    font.PSStyle = 3;
    EXPECT_TRUE(Run(font, [&] { ClickOk(); }));
    // The four families have the indexes 0 to 3, so 7 is shown as the last one, and OK writes back
    // the index shown, not the 7 that came in.
    EXPECT_EQ(font.PSFontTyp, 3);
    EXPECT_EQ(font.PSStyle, 3);

    // A style outside 0..3 leaves both boxes as the last call left them.
    font.PSStyle = 9;
    bool bold = false;
    bool italic = false;
    EXPECT_TRUE(Run(font, [&] {
        EXPECT_TRUE(FDialog.FontItems[3]->isChecked());
        bold = FDialog.BoldCB->isChecked();
        italic = FDialog.ItalCB->isChecked();
        ClickOk();
    }));
    EXPECT_TRUE(bold);
    EXPECT_TRUE(italic);
    // OK works the style out from the two boxes, still checked from the call before: 2 + 1 = 3, so
    // the 9 isn't kept.
    EXPECT_EQ(font.PSStyle, 3);
}

TEST_F(PSFontDlgTest, TabOrderFollowsTheLayout)
{
    TPSFont font;
    // Makes the third radio button the checked one, which is where the focus is expected to start
    // and to return to.
    font.PSFontTyp = 2;
    QList<QWidget*> visited;
    EXPECT_FALSE(Run(font, [&] {
        visited << QApplication::focusWidget();
        // Six steps visit the five other stops and come round to the start, giving seven entries
        // with the first.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }));
    // The radio buttons count as a single stop, the checked one, and the colour button is left out
    // because it takes no focus.
    const QList<QWidget*> expected { FDialog.FontItems[2], FDialog.BoldCB, FDialog.ItalCB,
        FDialog.SizeCB, FDialog.OKBtn, FDialog.CancelBtn, FDialog.FontItems[2] };
    EXPECT_EQ(visited, expected);
}

TEST_F(PSFontDlgTest, NegativePositionCentresTheDialog)
{
    TPSFont font;
    QPoint centre;
    // Armed by hand because Run opens at a fixed point, and this test needs its own position.
    widgettest::WhenModalShown([&](QWidget* window) {
        // Measured while the dialog is on screen, with its frame included.
        centre = window->frameGeometry().center();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    // Only x is negative here; one such coordinate is enough to centre the dialog in both
    // directions.
    EXPECT_FALSE(FDialog.Execute(QPoint(-200, 100), font));
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Allows for the halves lost when odd widths and heights are divided.
    EXPECT_LE((centre - screenCentre).manhattanLength(), 2);
}

} // namespace
