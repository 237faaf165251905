// The recorder: started by tests in place of a shell, a login program or an
// X server. It writes what it was started with (arguments, credentials,
// working directory, environment, its standard input's terminal) to
// /tmp/recorder/<pid>.rec, then does what /tmp/recorder/mode says:
//   "exit N"  exit with status N (the default is 0)
//   "wait"    print "recorder waiting\n" and read standard input until a
//             line feed or end of input, then exit 0
#include <fcntl.h>
#include <grp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>

// Declared by hand because the C library defines this variable without every header setup
// declaring it; main walks it up to its null entry.
extern char** environ;

namespace {

// Keeps a value on one line: a line feed becomes a backslash and the letter n, and a backslash is
// doubled. Without the doubling, an argument that really holds a backslash followed by n would
// read back as a line feed. Other bytes pass unchanged.
std::string escape(const char* s)
{
    std::string out;
    for (; *s; ++s) {
        if (*s == '\\')
            out += "\\\\";
        else if (*s == '\n')
            out += "\\n";
        else
            out += *s;
    }
    return out;
}

// Appends the value as given, so text that may hold a line feed has to go through escape first;
// numbers and comma lists do not need it.
void put(std::string& out, const char* key, const std::string& value)
{
    out += key;
    out += '=';
    out += value;
    out += '\n';
}

std::string num(unsigned long v)
{
    return std::to_string(v);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string rec;
    put(rec, "pid", num(static_cast<unsigned long>(getpid())));
    put(rec, "ppid", num(static_cast<unsigned long>(getppid())));
    put(rec, "argc", num(static_cast<unsigned long>(argc)));
    // The arguments share one key, so their order in the file is what gives their index.
    for (int i = 0; i < argc; ++i)
        put(rec, "arg", escape(argv[i]));
    uid_t ru, eu, su;
    gid_t rg, eg, sg;
    getresuid(&ru, &eu, &su);
    getresgid(&rg, &eg, &sg);
    put(rec, "uid", num(ru) + "," + num(eu) + "," + num(su));
    put(rec, "gid", num(rg) + "," + num(eg) + "," + num(sg));
    gid_t groups[256];
    // A failed call gives -1, which skips the loop and leaves the list as empty as it is for a
    // process without supplementary groups.
    int n = getgroups(256, groups);
    std::string gl;
    for (int i = 0; i < n; ++i) {
        if (i)
            gl += ',';
        gl += num(groups[i]);
    }
    put(rec, "groups", gl);
    char cwd[4096];
    put(rec, "cwd", getcwd(cwd, sizeof cwd) ? escape(cwd) : std::string("?"));
    // The mask can only be read by setting it, so it goes to 0 and straight back. It is recorded
    // in decimal: 022 appears as 18.
    mode_t mask = umask(0);
    umask(mask);
    put(rec, "umask", num(mask));
    put(rec, "sid", num(static_cast<unsigned long>(getsid(0))));
    put(rec, "pgid", num(static_cast<unsigned long>(getpgrp())));
    for (char** e = environ; e && *e; ++e)
        put(rec, "env", escape(*e));
    struct stat st;
    if (isatty(0)) {
        char name[256];
        put(rec, "tty", ttyname_r(0, name, sizeof name) == 0 ? escape(name) : std::string("?"));
        if (fstat(0, &st) == 0) {
            put(rec, "tty_uid", num(st.st_uid));
            put(rec, "tty_gid", num(st.st_gid));
            put(rec, "tty_mode", num(st.st_mode & 07777));
        }
        struct termios t;
        if (tcgetattr(0, &t) == 0) {
            put(rec, "iflag", num(t.c_iflag));
            put(rec, "oflag", num(t.c_oflag));
            put(rec, "cflag", num(t.c_cflag));
            put(rec, "lflag", num(t.c_lflag));
            std::string cc;
            for (int i = 0; i < NCCS; ++i) {
                if (i)
                    cc += ',';
                cc += num(t.c_cc[i]);
            }
            put(rec, "cc", cc);
            put(rec, "ispeed", num(cfgetispeed(&t)));
            put(rec, "ospeed", num(cfgetospeed(&t)));
        }
        pid_t fg = tcgetpgrp(0);
        put(rec, "tty_pgrp", num(static_cast<unsigned long>(fg)));
    }
    // Comes after everything else, so its presence shows that the lines before it are complete.
    put(rec, "end", "1");

    char tmp[128], dst[128];
    snprintf(tmp, sizeof tmp, "/tmp/recorder/.%ld.tmp", static_cast<long>(getpid()));
    snprintf(dst, sizeof dst, "/tmp/recorder/%ld.rec", static_cast<long>(getpid()));
    // Writing under a temporary name and renaming within the directory means <pid>.rec appears
    // whole or not at all. Statuses 120, 121 and 122 tell which step failed.
    int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return 120;
    if (write(fd, rec.data(), rec.size()) != static_cast<ssize_t>(rec.size()) || close(fd) != 0)
        return 121;
    if (rename(tmp, dst) != 0)
        return 122;

    char mode[64] = "";
    int mfd = open("/tmp/recorder/mode", O_RDONLY | O_CLOEXEC);
    if (mfd >= 0) {
        ssize_t m = read(mfd, mode, sizeof mode - 1);
        // A missing, empty or unreadable mode leaves an empty string, which ends in the default
        // status 0.
        mode[m > 0 ? m : 0] = '\0';
        close(mfd);
    }
    // atoi stops at the first character that is no digit, so "exit 7" followed by a line feed
    // gives 7.
    if (strncmp(mode, "exit ", 5) == 0)
        return atoi(mode + 5);
    if (strncmp(mode, "wait", 4) == 0) {
        static const char msg[] = "recorder waiting\n";
        (void)!write(1, msg, sizeof msg - 1);
        char c;
        // A carriage return also ends the wait, for terminals that do not turn it into a line
        // feed.
        while (read(0, &c, 1) == 1 && c != '\n' && c != '\r') {
        }
    }
    return 0;
}
