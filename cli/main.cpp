#include "cli/CliOptions.h"

#include <iostream>
#include <string>
#include <vector>

// mosaikor-cli: the contact sheet from a script or over ssh. It reads the command line into
// job settings, runs the job and turns its result into the exit status.
int main(int argc, char* argv[])
{
    TCliOptions options;
    try {
        options = ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const ECliUsageError& error) {
        std::cerr << "mosaikor-cli: " << error.what() << '\n';
        return 2;
    }

    switch (options.Action) {
    case TCliAction::Help:
        std::cout << CliUsageText();
        return 0;
    case TCliAction::Version:
        std::cout << "mosaikor-cli " << MOSAIKOR_VERSION << '\n';
        return 0;
    case TCliAction::Run:
        break;
    }
    // The job itself is linked in once its units are on main.
    std::cerr << "mosaikor-cli: noch nicht gebaut\n";
    return 1;
}
