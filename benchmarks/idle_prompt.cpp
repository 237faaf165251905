// The floor the line opener is measured against: a program built and
// linked as the line opener is, on the same C++ run-time (it takes its one
// buffer from the run-time's allocator, as every C++ program does), that
// only shows a prompt on its standard output and waits for input. What the
// line opener holds beyond it at its own prompt is its own doing.
#include <unistd.h>

#include <memory>

int main()
{
    static const char prompt[] = "floor login: ";
    if (::write(1, prompt, sizeof prompt - 1) < 0)
        return 1;
    const auto byte = std::make_unique<char[]>(1);
    while (::read(0, byte.get(), 1) > 0) {
    }
    return 0;
}
