/*
 * Checks the question dialog on two levels: first the arithmetic that turns text width, line
 * count, resolution and number of answers into rectangles, then the real widgets driven by keys
 * and clicks. The link between both is a test that opens a dialog and compares its widgets with
 * the computed layout. Dialogs are modal, so a test hooks in its user action before it opens one,
 * and the action must end the dialog or the call does not come back. Most dialog tests go through
 * one helper that also records what the user meets at the opening.
 */
#include "ui/dialogs/SelectDlg.h"

#include "lib/widgets/MosaikorApplication.h"
#include "ui/dialogs/MessageDialogs.h"
#include "widgets/WidgetTestHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(SelectDlgTest, MulDivRoundsHalvesAwayFromZero)
{
    // The layout relies on this rounding: a line height of 11 gives a label of 13 (13.2) and a
    // button of 26 (26.4). Halves go away from zero on both sides, so 2.5 becomes 3 and -2.5
    // becomes -3. A zero divisor gives -1, as with the Windows function of this name, instead of a
    // crash.
    struct
    {
        int A, B, C, Expected;
    } cases[] = {
        { 11, 12, 10, 13 }, // 13.2
        { 11, 24, 10, 26 }, // 26.4
        { 26, 30, 26, 30 }, { 105, 144, 96, 158 }, // 157.5
        { 5, 1, 2, 3 }, { -5, 1, 2, -3 }, { 5, -1, 2, -3 }, { 7, 3, 0, -1 },
        { 8, 96, 72, 11 }, // 10.67
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Expected) << c.A << "*" << c.B << "/" << c.C;
}

TEST(SelectDlgTest, LineCountAndMaxLineWidth)
{
    const QFontMetrics metrics(QApplication::font());
    // The count is the number of CR LF pairs plus one, so even an empty text has one line and the
    // label keeps a height.
    EXPECT_EQ(LineCount(QString()), 1);
    EXPECT_EQ(LineCount(QStringLiteral("a\r\nb\r\nc")), 3);
    EXPECT_EQ(LineCount(QStringLiteral("a\nb")), 1); // only CR LF separates lines
    // A break at the very end opens a further, empty line.
    EXPECT_EQ(LineCount(QStringLiteral("a\r\n")), 2);
    EXPECT_EQ(MaxLineWidth(QString(), metrics), 0);
    // The widest line stands in the middle, so a result taken from the first or the last line
    // would fail.
    const QString wide = QStringLiteral("eine recht lange Zeile");
    EXPECT_EQ(
        MaxLineWidth(QStringLiteral("kurz\r\n") + wide + QStringLiteral("\r\nmittel"), metrics),
        metrics.horizontalAdvance(wide));
    // The empty last line must not count as the widest, and the CR LF itself adds no width.
    EXPECT_EQ(
        MaxLineWidth(wide + QStringLiteral("\r\n"), metrics), metrics.horizontalAdvance(wide));
}

// The chooser's delete question: a bold line with a long path, shown whole and as it is.
TEST(SelectDlgTest, TheDeleteQuestionIsBoldAndItsPathWhole)
{
    const QString question =
        QStringLiteral("Lösche \"/home/anna/Dokumente/Zeichnungen/eps/alt/Entwürfe\"");
    // The values start out wrong on purpose: if the hook does not run or its cast fails, the
    // checks at the end fail too.
    bool bold = false;
    int cutOff = -1;
    int lines = 0;
    // The hook comes before the call that opens the dialog, because that call returns only after
    // the dialog has ended. Everything of interest is copied out here, while the label still
    // exists.
    widgettest::WhenModalShown([&](QWidget* Window) {
        auto* dialog = dynamic_cast<TSelectDialog*>(Window);
        ASSERT_NE(dialog, nullptr);
        widgettest::SaveDialogPicture(dialog, QStringLiteral("select-dialog-delete"));
        QLabel* label = dialog->lbCaption;
        bold = QFontInfo(label->font()).bold();
        cutOff = widgettest::TextPixelsCutOff(label);
        // One line: the label's text fits its width without a break.
        lines =
            QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width() ? 1 : 2;
        dialog->reject();
    });
    ShowSelectDialog(QStringLiteral("Verzeichnis löschen"), question, mtConfirmation, fsBold,
        { QStringLiteral("Endgültig"), QStringLiteral("In Papierkorb") }, QString(), 0, -1,
        QString());
    EXPECT_TRUE(bold);
    EXPECT_EQ(cutOff, 0);
    EXPECT_EQ(lines, 1);
}

TEST(SelectDlgTest, LayoutAtDesignResolution)
{
    // Two answers, no option: one row of three 105 x 26 buttons ending 10 px before the edge.
    const TSelectLayout two = ComputeSelectLayout(100, false, 1, 11, 96, 0, 2, false);
    // 50 on the left, three buttons of 105 with two gaps of 5, and 10 on the right: 50 + 315 + 10
    // + 10 = 385. This is also the smallest width, since a text of 100 needs far less.
    EXPECT_EQ(two.ClientWidth, 385);
    EXPECT_EQ(two.Label, QRect(50, 10, 325, 13));
    ASSERT_EQ(two.Buttons.size(), 3u);
    // The row starts 15 below the label: 10 + 13 + 15 = 38.
    EXPECT_EQ(two.Buttons[0], QRect(50, 38, 105, 26));
    EXPECT_EQ(two.Buttons[1], QRect(160, 38, 105, 26));
    EXPECT_EQ(two.Buttons[2], QRect(270, 38, 105, 26));
    // QRect::right() is the last pixel inside, left + width - 1, hence the further 1: 385 - 374 -
    // 1 = 10.
    EXPECT_EQ(two.ClientWidth - two.Buttons[2].right() - 1, 10);
    // A row takes 30, the button of 26 and a gap of 4, and 5 more close the dialog: 73.
    EXPECT_EQ(two.ClientHeight, 38 + 30 + 5);

    // Four answers: three in the first row; the fourth and cancel flush right below.
    const TSelectLayout four = ComputeSelectLayout(100, false, 1, 11, 96, 0, 4, false);
    ASSERT_EQ(four.Buttons.size(), 5u);
    EXPECT_EQ(four.Buttons[2].topLeft(), QPoint(270, 38));
    // The second row is filled from the right, so its two buttons take the second and third column
    // and cancel keeps the corner.
    EXPECT_EQ(four.Buttons[3].topLeft(), QPoint(160, 68));
    EXPECT_EQ(four.Buttons[4].topLeft(), QPoint(270, 68));
    EXPECT_EQ(four.ClientHeight, 68 + 30 + 5);

    // No answers: the cancel button alone, at the right.
    const TSelectLayout none = ComputeSelectLayout(0, false, 1, 11, 96, 0, 0, false);
    // Cancel is part of the button list in every layout, so the list has one entry more than there
    // are answers.
    ASSERT_EQ(none.Buttons.size(), 1u);
    EXPECT_EQ(none.Buttons[0].topLeft(), QPoint(270, 38));

    // Three lines and an option push the buttons down: label 39 high, box at 59, 26 high.
    const TSelectLayout tall = ComputeSelectLayout(100, false, 3, 11, 96, 0, 2, true);
    EXPECT_EQ(tall.Label.height(), 39);
    // The box starts 10 below the label: 10 + 39 + 10 = 59. It spans the same width as the label.
    EXPECT_EQ(tall.Option, QRect(50, 59, 385 - 50 - 10, 26));
    // Without the option the buttons would start at 10 + 39 + 15 = 64; the box adds its own height
    // of 26.
    EXPECT_EQ(tall.Buttons[0].top(), 64 + 26);
}

TEST(SelectDlgTest, LongBoldLineWidensTheDialog)
{
    // The bold line is measured in the regular font and taken 5/4 wider, plus 50 + 10.
    const TSelectLayout bold = ComputeSelectLayout(400, true, 1, 11, 96, 0, 2, false);
    // 400 * 5 / 4 = 500 for the text, then the 60 of both margins.
    EXPECT_EQ(bold.ClientWidth, 500 + 60);
    EXPECT_EQ(bold.Label.width(), 500);
    // The button block stays flush right.
    EXPECT_EQ(bold.Buttons[2].right() + 1, 560 - 10);
    const TSelectLayout regular = ComputeSelectLayout(400, false, 1, 11, 96, 0, 2, false);
    // The same text without bold takes its measured width, 400 + 60, which is still above the
    // smallest width of 385.
    EXPECT_EQ(regular.ClientWidth, 460);
}

TEST(SelectDlgTest, NamedConstantsScaleWithTheResolution)
{
    // At 144 dpi: BW = 158 (157.5), W = 105 + 474 = 579, L = 75, F = 16.
    const TSelectLayout layout = ComputeSelectLayout(100, false, 1, 16, 144, 0, 2, false);
    EXPECT_EQ(layout.ClientWidth, 579);
    // The height follows the line height of 16: 16 * 12 / 10 = 19.2, so 19. The right margin of
    // the label scales to 15, while its top stays at 10.
    EXPECT_EQ(layout.Label, QRect(75, 10, 579 - 75 - 15, 19));
    // 16 * 24 / 10 = 38.4 gives the height of 38; the width is 157.5 rounded up.
    EXPECT_EQ(layout.Buttons[0].size(), QSize(158, 38));
    // Gaps between buttons and the right margin stay plain pixels.
    EXPECT_EQ(layout.Buttons[1].left() - layout.Buttons[0].right() - 1, 5);
    EXPECT_EQ(layout.ClientWidth - layout.Buttons[2].right() - 1, 10);
    // A given button width is scaled too.
    EXPECT_EQ(ComputeSelectLayout(0, false, 1, 16, 144, 80, 1, false).Buttons[0].width(), 120);
}

// What the user meets when the dialog opens, and what the test then does.
struct TOpened
{
    QString Title;
    // Stays empty when the focus is on something other than a push button, for instance the check
    // box.
    QString FocusText;
    bool Ticked = false;
    bool OptionShown = false;
    bool IconShown = false;
    QSize Size;
    QStringList Captions;
};

using TUserAction = std::function<void(TSelectDialog*)>;

// Runs Dialog with the title "Löschen" and lets Act play the user. The order inside the hook
// matters: the state is recorded first, then the picture is taken, and Act comes last because it
// usually ends the dialog. The result is that of Execute: the index of the answer, plus 256 if the
// option is ticked, or -1 for cancel.
int RunDialog(TSelectDialog& Dialog, const QStringList& Answers, const QString& Option,
    int PreSelection, const TUserAction& Act, TOpened* Opened = nullptr,
    const QString& Picture = QString(), TMsgDlgType Type = mtConfirmation,
    const QString& Caption = QStringLiteral("Wie soll das Verzeichnis gelöscht werden?"))
{
    widgettest::WhenModalShown([&](QWidget* window) {
        auto* dialog = dynamic_cast<TSelectDialog*>(window);
        ASSERT_EQ(dialog, &Dialog);
        // The record is reset first, as the captions are appended and one record may serve several
        // runs.
        if (Opened) {
            *Opened = TOpened();
            Opened->Title = dialog->windowTitle();
            QWidget* focus = QApplication::focusWidget();
            if (auto* button = qobject_cast<QPushButton*>(focus))
                Opened->FocusText = button->text();
            Opened->Ticked = dialog->cbOption->isChecked();
            Opened->OptionShown = dialog->cbOption->isVisible();
            Opened->IconShown = dialog->imgIcon->isVisible();
            Opened->Size = dialog->size();
            for (QPushButton* button : dialog->Buttons)
                Opened->Captions << button->text();
        }
        if (!Picture.isEmpty())
            widgettest::SaveDialogPicture(dialog, Picture);
        Act(dialog);
    });
    return Dialog.Execute(DefaultDialogPos(), QStringLiteral("Löschen"), Caption, Type, 0, Answers,
        Option, 0, PreSelection, QString());
}

// The key goes to the widget that has the focus at that moment, so a sequence of calls follows the
// focus from widget to widget like a real keyboard.
void PressKey(Qt::Key Key) { QTest::keyClick(QApplication::focusWidget(), Key); }

// The position is the result: 0 for the first, 1 for the second. The cancel button follows them at
// index 2.
const QStringList TwoAnswers { QStringLiteral("Papierkorb"), QStringLiteral("Endgültig") };

TEST(SelectDlgTest, TwoAnswersCancelFocusedEscapeAndClicks)
{
    TSelectDialog dialog;
    TOpened opened;
    EXPECT_EQ(
        RunDialog(
            dialog, TwoAnswers, QString(), -1, [](TSelectDialog*) { PressKey(Qt::Key_Escape); },
            &opened, QStringLiteral("select-dialog")),
        -1);
    EXPECT_EQ(opened.Title, QStringLiteral("Löschen"));
    EXPECT_EQ(opened.FocusText, QStringLiteral("Abbrechen"));
    EXPECT_EQ(opened.Captions,
        QStringList({ QStringLiteral("Papierkorb"), QStringLiteral("Endgültig"),
            QStringLiteral("Abbrechen") }));
    EXPECT_FALSE(opened.OptionShown);
    EXPECT_TRUE(opened.IconShown);
    // The size is that of the computed layout for two answers and one line, 385 x 73.
    EXPECT_EQ(opened.Size, QSize(385, 73));

    // The same object runs again with fresh buttons.
    const auto click = [](int Index) {
        // Takes the button from the dialog at the time of the click, because the buttons are made
        // anew for each run.
        return [Index](TSelectDialog* d) {
            QTest::mouseClick(d->Buttons[static_cast<std::size_t>(Index)], Qt::LeftButton);
        };
    };
    EXPECT_EQ(RunDialog(dialog, TwoAnswers, QString(), -1, click(0)), 0);
    EXPECT_EQ(RunDialog(dialog, TwoAnswers, QString(), -1, click(1)), 1);
    EXPECT_EQ(RunDialog(dialog, TwoAnswers, QString(), -1, click(2)), -1);
    // The buttons live only as long as a run; a pointer kept from the hook must not be used
    // afterwards.
    EXPECT_TRUE(dialog.Buttons.empty());
    // Enter presses the focused button; the close box cancels.
    EXPECT_EQ(RunDialog(dialog, TwoAnswers, QString(), 1,
                  [](TSelectDialog*) { PressKey(Qt::Key_Return); }),
        1);
    EXPECT_EQ(
        RunDialog(dialog, TwoAnswers, QString(), 0, [](TSelectDialog* d) { d->close(); }), -1);
}

// The widgets of an opened dialog stand where the sizing arithmetic puts them.
TEST(SelectDlgTest, OpenedDialogShowsTheComputedLayout)
{
    TSelectDialog dialog;
    // A text width of 0 is enough here: the question is narrower than the 325 px of the smallest
    // layout, so its real width changes nothing.
    const TSelectLayout expected = ComputeSelectLayout(0, false, 1, 11, 96, 0, 2, true);
    QRect label;
    QRect icon;
    QRect option;
    QString optionText;
    std::vector<QRect> buttons;
    RunDialog(dialog, TwoAnswers, QStringLiteral("Nicht mehr fragen"), -1, [&](TSelectDialog* d) {
        label = d->lbCaption->geometry();
        icon = d->imgIcon->geometry();
        option = d->cbOption->geometry();
        optionText = d->cbOption->text();
        for (QPushButton* button : d->Buttons)
            buttons.push_back(button->geometry());
        PressKey(Qt::Key_Escape);
    });
    EXPECT_EQ(label, expected.Label);
    EXPECT_EQ(icon, QRect(5, 15, 32, 32));
    EXPECT_EQ(option, QRect(50, 33, 325, 26));
    EXPECT_EQ(optionText, QStringLiteral("Nicht mehr fragen"));
    EXPECT_EQ(buttons, expected.Buttons);
    // 38 plus the option's 26 gives the row at 64.
    EXPECT_EQ(buttons.back(), QRect(270, 64, 105, 26));
}

TEST(SelectDlgTest, PreSelectionTicksTheOptionAndFocusesAnAnswer)
{
    // The number carries two things: the low part is the index of the answer and 256 stands for
    // the ticked box. So 257 is answer 1 with the tick, both as pre-selection and as result.
    TSelectDialog dialog;
    const QString option = QStringLiteral("Nicht mehr fragen");
    TOpened opened;
    // 257: box ticked, focus on the second answer; choosing it with the box ticked: 257.
    EXPECT_EQ(RunDialog(
                  dialog, TwoAnswers, option, 257, [](TSelectDialog*) { PressKey(Qt::Key_Space); },
                  &opened, QStringLiteral("select-dialog-option")),
        257);
    EXPECT_TRUE(opened.Ticked);
    EXPECT_TRUE(opened.OptionShown);
    EXPECT_EQ(opened.FocusText, QStringLiteral("Endgültig"));

    // Cancelling returns -1 even with the box ticked.
    EXPECT_EQ(RunDialog(dialog, TwoAnswers, option, 257,
                  [](TSelectDialog*) { PressKey(Qt::Key_Escape); }),
        -1);

    // 0: the first answer, box unticked; the user ticks it and takes the first answer.
    EXPECT_EQ(RunDialog(dialog, TwoAnswers, option, 0,
                  [](TSelectDialog* d) {
                      EXPECT_FALSE(d->cbOption->isChecked());
                      auto* focus = qobject_cast<QPushButton*>(QApplication::focusWidget());
                      ASSERT_NE(focus, nullptr);
                      EXPECT_EQ(focus->text(), QStringLiteral("Papierkorb"));
                      // The click goes to the left end, where the box itself is drawn.
                      QTest::mouseClick(
                          d->cbOption, Qt::LeftButton, {}, QPoint(8, d->cbOption->height() / 2));
                      // Answer 0 with the box just ticked gives 0 + 256.
                      QTest::mouseClick(d->Buttons[0], Qt::LeftButton);
                  }),
        256);

    // Enter on the check box picks no answer; the user then chooses with the keyboard.
    EXPECT_EQ(RunDialog(dialog, TwoAnswers, option, 1,
                  [](TSelectDialog* d) {
                      // The focus starts on answer 1; two steps back lead over answer 0 to the
                      // check box. Space ticks it, Return leaves the dialog open, and Tab with
                      // Return then takes answer 0: 256.
                      PressKey(Qt::Key_Backtab);
                      PressKey(Qt::Key_Backtab);
                      ASSERT_EQ(QApplication::focusWidget(), d->cbOption);
                      PressKey(Qt::Key_Space);
                      PressKey(Qt::Key_Return);
                      EXPECT_TRUE(d->isVisible());
                      PressKey(Qt::Key_Tab);
                      PressKey(Qt::Key_Return);
                  }),
        256);

    // A selection beyond the answers focuses cancel; the number of answers is cancel too.
    for (int preSelection : { 2 + 256, 9, 2 }) {
        RunDialog(
            dialog, TwoAnswers, option, preSelection,
            [](TSelectDialog*) { PressKey(Qt::Key_Escape); }, &opened);
        EXPECT_EQ(opened.FocusText, QStringLiteral("Abbrechen")) << preSelection;
    }
}

TEST(SelectDlgTest, TabOrderFollowsTheRowsAfterTheOption)
{
    TSelectDialog dialog;
    const QStringList four { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
        QStringLiteral("D") };
    QStringList visited;
    RunDialog(
        dialog, four, QStringLiteral("Merken"), -1,
        [&](TSelectDialog*) {
            // The focus begins on cancel, so the first Tab wraps round to the option and six steps
            // make one full round.
            for (int i = 0; i < 6; ++i) {
                PressKey(Qt::Key_Tab);
                QWidget* focus = QApplication::focusWidget();
                if (auto* box = qobject_cast<QCheckBox*>(focus))
                    visited << box->text();
                else if (auto* button = qobject_cast<QPushButton*>(focus))
                    visited << button->text();
            }
            PressKey(Qt::Key_Escape);
        },
        nullptr, QStringLiteral("select-dialog-four"));
    EXPECT_EQ(visited,
        QStringList({ QStringLiteral("Merken"), QStringLiteral("A"), QStringLiteral("B"),
            QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("Abbrechen") }));
}

TEST(SelectDlgTest, DialogSizesItselfToItsText)
{
    TSelectDialog dialog;
    const QString line(QStringLiteral("Eine sehr lange Zeile, die breiter ist als die drei "
                                      "Knöpfe der Antworten zusammen, und noch etwas mehr."));
    const int width = QFontMetrics(dialog.font()).horizontalAdvance(line);
    // The line must be wider than the 325 px of the smallest layout, otherwise the fixed width
    // would hide the widening.
    ASSERT_GT(width, 325);
    QSize size;
    // Hooked in directly, since RunDialog passes no bold style.
    widgettest::WhenModalShown([&](QWidget* window) {
        size = window->size();
        QTest::keyClick(window, Qt::Key_Escape);
    });
    dialog.Execute(DefaultDialogPos(), QStringLiteral("Frage"), line, mtWarning, fsBold, TwoAnswers,
        QString(), 0, -1, QStringLiteral("Nein"));
    // The width comes from the regular font, taken 5/4 wider for bold, and 60 for the margins.
    EXPECT_EQ(size.width(), MulDiv(width, 5, 4) + 60);

    // Three lines: the label is three line heights high and the buttons move down.
    TOpened opened;
    RunDialog(
        dialog, TwoAnswers, QString(), -1, [](TSelectDialog*) { PressKey(Qt::Key_Escape); },
        &opened, QStringLiteral("select-dialog-three-lines"), mtInformation,
        QStringLiteral("eins\r\nzwei\r\ndrei"));
    // Two more lines of 13 px each: 73 + 26 = 99.
    EXPECT_EQ(opened.Size.height(), 73 + 2 * 13);

    // The custom type shows no icon; an empty question still opens.
    RunDialog(
        dialog, QStringList(), QString(), -1, [](TSelectDialog*) { PressKey(Qt::Key_Return); },
        &opened, QString(), mtCustom, QString());
    EXPECT_FALSE(opened.IconShown);
    EXPECT_EQ(opened.Captions, QStringList({ QStringLiteral("Abbrechen") }));
}

TEST(SelectDlgTest, ShowSelectDialogUsesItsOwnCentredDialog)
{
    QString cancelCaption;
    widgettest::WhenModalShown([&](QWidget* window) {
        auto* dialog = dynamic_cast<TSelectDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        cancelCaption = dialog->Buttons.back()->text();
        QTest::mouseClick(dialog->Buttons[1], Qt::LeftButton);
    });
    // The pre-selection is the first answer, but the click takes the second, so the result 1 comes
    // from the click.
    EXPECT_EQ(ShowSelectDialog(QStringLiteral("Frage"), QStringLiteral("Was nun?"), mtConfirmation,
                  0, TwoAnswers, QString(), 0, 0, QStringLiteral("Schließen")),
        1);
    EXPECT_EQ(cancelCaption, QStringLiteral("Schließen"));
}

} // namespace
