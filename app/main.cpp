#include "job/settings/JobTools.h"
#include "lib/widgets/MosaikorApplication.h"
#include "lib/widgets/StartupProbe.h"
#include "platform/ExecutablePath.h"
#include "ui/main/MosaikorMain.h"
#include "ui/main/ProgramForms.h"

#include <QStringList>

#include <memory>

// mosaikor: the window program. Files named on the command line (a file manager's "open
// with") are taken as if picked with the file button.
int main(int argc, char* argv[])
{
    TMosaikorApplication app(argc, argv);
    SetupMosaikorApplication(app);

    // The main window first: making it reads the settings file.
    auto form = std::make_unique<THauptForm>(JobToolsBeside(ExecutableFilePath()));
    HauptForm = form.get();
    CreateProgramForms();

    WatchFirstPaint(form.get()); // only for the start-up benchmark
    form->show();
    form->OpenFiles(app.arguments().mid(1));
    const int result = app.exec();

    // The settings file was written when the window closed (or when the program quit).
    HauptForm = nullptr;
    form.reset();
    DestroyProgramForms();
    return result;
}
