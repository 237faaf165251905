/* The shell of the benchmark's account: shows that it started and ends at
 * once, so a login's run ends as soon as its session is set up. */
#include <unistd.h>

int main(void)
{
    static const char started[] = "\n@@bench-shell@@\n";
    return write(1, started, sizeof started - 1) < 0;
}
