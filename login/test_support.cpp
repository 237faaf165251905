#include "test_support.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace login_test {

ChildResult in_child(const std::function<void()>& body, int timeout_ms)
{
    // The kit runs the hook as the child's last step before exec; the body
    // ends the child there, so nothing is executed.
    tk::SpawnOptions options;
    options.new_session = false;
    options.in_child = [&body] {
        body();
        std::exit(0);
    };
    tk::RunResult r = tk::run(options, "", timeout_ms);
    return {r.status, r.out, r.err};
}

CaptureFd::CaptureFd(int fd) : fd_(fd)
{
    std::fflush(nullptr);
    saved_ = ::dup(fd);
    file_ = ::memfd_create("capture", MFD_CLOEXEC);
    ::dup2(file_, fd);
}

CaptureFd::~CaptureFd()
{
    (void)text();
}

std::string CaptureFd::text()
{
    if (saved_ < 0)
        return {};
    std::fflush(nullptr);
    ::dup2(saved_, fd_);
    ::close(saved_);
    saved_ = -1;
    std::string out;
    char buf[4096];
    ssize_t n;
    ::lseek(file_, 0, SEEK_SET);
    while ((n = ::read(file_, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    ::close(file_);
    file_ = -1;
    return out;
}

}  // namespace login_test
