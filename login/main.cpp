/*
 * Passes the command line unchanged to login_main and does nothing else.
 */
#include "login.h"

int main(int argc, char** argv)
{
    login_main(argc, argv);
}
