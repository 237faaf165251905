// The set-user-ID launcher of the X server. It has no options of its own:
// the whole command line is the server's.
#include "launcher.h"

int main(int argc, char* argv[])
{
    return launch_server(argc, argv);
}
