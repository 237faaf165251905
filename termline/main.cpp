// Placeholder until the program is built.
#include <cstdio>

int main()
{
    std::fputs("termline: not built yet\n", stderr);
    return 1;
}
