/*
 * Ends the child through std::exit, which flushes buffered output; a failed redirection of
 * standard input gives 120 before the body runs.
 */
#include "forked_call_test_support.h"

#include <unistd.h>

#include <cstdlib>

#include "defs.h"

login_test::ChildResult run_forked(const std::function<int()>& body, int stdin_fd)
{
    return login_test::in_child([&] {
        if (stdin_fd >= 0 && ::dup2(stdin_fd, STDIN_FILENO) < 0)
            std::exit(120);
        std::exit(body());
    });
}

bool write_login_defs(const std::string& content)
{
    return tk::write_file(login_defs_path, content);
}
