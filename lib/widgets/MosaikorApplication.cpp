#include "lib/widgets/MosaikorApplication.h"

#include "lib/widgets/DialogIcons.h"
#include "lib/widgets/TextInk.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <memory>

namespace {

// Where Debian's fonts-wine puts its Tahoma-compatible face; fontconfig does not list it. Its
// bold face (tahomabd.ttf) is left out on purpose: it has the regular outlines with wider
// advances, so bold text looked regular with a gap after every "/". Without it the bold text
// is emboldened from the regular face.
const char* const TahomaFiles[] = { "/usr/share/wine/fonts/tahoma.ttf" };

QString& ChosenFontFamily()
{
    static QString family;
    return family;
}

QString LoadDialogFontFamily()
{
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
        return QStringLiteral("Tahoma");
    QString family;
    for (const char* file : TahomaFiles) {
        const QString path = QString::fromLatin1(file);
        if (!QFile::exists(path))
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        if (id >= 0 && family.isEmpty()) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                family = families.first();
        }
    }
    if (!family.isEmpty())
        return family;
    QFont sans;
    sans.setStyleHint(QFont::SansSerif);
    return QFontInfo(sans).family();
}

} // namespace

TMosaikorApplication::TMosaikorApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TMosaikorApplication::notify(QObject* Receiver, QEvent* Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& error) {
        ShowException(error);
    }
    return false;
}

QMessageBox* CreateErrorReport(const QString& Text)
{
    auto* box = new QMessageBox();
    box->setWindowTitle(ApplicationTitle());
    box->setIconPixmap(MessageIconPixmap(mtError, 32));
    box->setText(Text);
    box->setTextFormat(Qt::PlainText);
    // Drawn as plain text, not through a text document: a document clips the strokes that
    // stand above its first line (the dots of an "Ö").
    box->setTextInteractionFlags(Qt::NoTextInteraction);
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setContentsMargins(InkOverhang(label->fontMetrics(), Text));
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

void TMosaikorApplication::ShowException(const std::exception& Error)
{
    std::unique_ptr<QMessageBox> box(CreateErrorReport(QString::fromUtf8(Error.what())));
    box->exec();
}

QString ApplicationTitle() { return QStringLiteral("Mosaikor"); }

void SetupMosaikorApplication(QApplication& App)
{
    // No application display name: Qt would append it to the title of every other window
    // ("Vorschau – Mosaikor — Mosaikor"); the titles stand as the windows give them.
    // The desktop entry's name, by which Wayland compositors find the window's entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(MOSAIKOR_APP_ID));

    // The program speaks German, so Qt's own dialogs (file, colour) do too.
    auto* translator = new QTranslator(&App);
    if (translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;

    ChosenFontFamily() = LoadDialogFontFamily();
    QFont font(ChosenFontFamily());
    font.setPointSize(8);
    QApplication::setFont(font);
}

QString DialogFontFamily()
{
    return ChosenFontFamily().isEmpty() ? QApplication::font().family() : ChosenFontFamily();
}
