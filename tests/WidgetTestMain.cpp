// The main() of the widget tests: the program's own application object with the set-up the
// program runs at start (German Qt texts, the dialog font), then GoogleTest.
#include "lib/widgets/MosaikorApplication.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Qt keeps the configuration folder it sees first for all its own settings (a file dialog's
// last folder, in QtProject.conf) and writes there, creating the folder again, long after the
// test that set it has removed it. So the test program gets a folder of its own before Qt
// looks, removed when the application has ended; the tests still set theirs for the program's
// settings. A test program started by a test as its child keeps its parent's folder, which the
// parent removes: the child may end by exit() or be killed.
class TProgramConfigHome
{
public:
    TProgramConfigHome()
    {
        if (!qEnvironmentVariableIsEmpty(OwnerVariable))
            return;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp")
            + "/mosaikor-widget-test-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            FPath = pattern;
            qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(FPath));
            qputenv(OwnerVariable, QByteArray::fromStdString(FPath));
        }
    }
    ~TProgramConfigHome()
    {
        std::error_code error;
        if (!FPath.empty())
            std::filesystem::remove_all(FPath, error);
    }

private:
    static constexpr const char* OwnerVariable = "MOSAIKOR_TEST_CONFIG_HOME";
    std::string FPath;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TProgramConfigHome configHome;
    TMosaikorApplication app(argc, argv);
    SetupMosaikorApplication(app);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
