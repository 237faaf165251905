// Placeholder until the driver is built.
#include <cstdio>

int main()
{
    std::fputs("login: not built yet\n", stderr);
    return 1;
}
