// zdhost: loads module.so into the headless host, starts it and runs the
// steps of a script (a file, or standard input), printing what is asked
// for. Shuts the module down at the end unless the script did.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "catalogue.h"
#include "host.h"
#include "script.h"

// Runs a script against a loaded module from the command line. Options are read first, then the
// module is loaded and started, the script is run from a file or standard input, and the module is
// shut down. Exit status 2 means wrong arguments and 1 a failed load or start, an unreadable
// script or interface misuse; otherwise the script's own status is returned.
static void usage()
{
    std::cerr << "usage: zdhost [--module PATH] [--locale-dir DIR] [SCRIPT|-]\n";
}

int main(int argc, char** argv)
{
    std::string module = ZDHOST_DEFAULT_MODULE;
    std::string script = "-";
    std::string locale_dir = zdh::shell_locale_dir;
    int i = 1;
    for (; i < argc; i++) {
        // An option without its value, such as a final "--module", fails this test and ends up as
        // an unknown option below.
        if (!std::strcmp(argv[i], "--module") && i + 1 < argc) {
            module = argv[++i];
        } else if (!std::strcmp(argv[i], "--locale-dir") && i + 1 < argc) {
            locale_dir = argv[++i];
        } else if (!std::strcmp(argv[i], "--help")) {
            usage();
            // A lone "-" has nothing after the dash, so it passes as the script name for standard
            // input.
            return 0;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            usage();
            return 2;
        } else {
            break;
        }
    }
    if (i < argc)
        script = argv[i++];
    if (i < argc) {
        usage();
        return 2;
    }

    zdh::use_shell_catalogue(locale_dir);
    zdh::reset();
    std::string why;
    if (!zdh::load_module(module, why)) {
        std::cerr << "zdhost: cannot load " << module << ": " << why << "\n";
        return 1;
    }
    if (!zdh::module_init()) {
        std::cerr << "zdhost: the module did not start\n";
        return 1;
    }

    zdh::Script runner(std::cout, std::cerr);
    int status;
    if (script == "-") {
        status = runner.run(std::cin);
    } else {
        std::ifstream in(script);
        if (!in) {
            std::cerr << "zdhost: cannot read " << script << "\n";
            return 1;
        }
        status = runner.run(in);
    }
    // A script may have shut the module down itself. This has to come before the errors are read,
    // so that misuse during shutdown is reported too.
    if (zdh::module_started())
        zdh::module_shutdown();
    std::fflush(stdout);
    for (const std::string& e : zdh::errors())
        std::cerr << "zdhost: interface misuse: " << e << "\n";
    // Misuse turns a successful run into a failure but does not replace a status the script has
    // already set.
    if (!zdh::errors().empty() && status == 0)
        status = 1;
    zdh::reset();
    return status;
}
