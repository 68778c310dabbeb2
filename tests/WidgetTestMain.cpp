// The main() of the widget tests: the program's own application object with the set-up the
// program runs at start (German Qt texts, the dialog font), then GoogleTest.
#include "lib/widgets/MosaikorApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TMosaikorApplication app(argc, argv);
    SetupMosaikorApplication(app);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
