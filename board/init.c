/*
 * The board's first program. The kernel starts it from a small RAM disk
 * that holds only this program and the kernel modules the root disk needs
 * (the distribution's kernel builds its virtio and ext4 drivers as
 * modules). It loads those modules in the order the RAM disk lists them,
 * waits for the root disk, mounts it, frees the RAM disk and hands the
 * machine to the system's own init.
 *
 * Kernel command line: root=DEVICE (required), ro (mount read-only),
 * init=PROGRAM (default /lib/systemd/systemd), rootwait=SECONDS (default 30).
 *
 * Every failure is reported through the kernel log and powers the board
 * off, so whoever started the board sees it end instead of hanging.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#define MODULE_DIR "/modules"
#define MODULE_LIST MODULE_DIR "/load.list"
#define NEW_ROOT "/root"

static int kmsg_fd = -1;

static void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void say(const char *format, ...)
{
    char line[512];
    int n = snprintf(line, sizeof line, "board-init: ");
    va_list ap;
    va_start(ap, format);
    n += vsnprintf(line + n, sizeof line - (size_t)n, format, ap);
    va_end(ap);
    if (n >= (int)sizeof line - 1)
        n = (int)sizeof line - 2;
    line[n++] = '\n';
    if (kmsg_fd < 0 || write(kmsg_fd, line, (size_t)n) < 0) {
        ssize_t ignored = write(2, line, (size_t)n);
        (void)ignored;
    }
}

static void die(const char *format, ...) __attribute__((format(printf, 1, 2), noreturn));
static void die(const char *format, ...)
{
    char text[400];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    say("%s; powering off", text);
    sync();
    reboot(RB_POWER_OFF);
    for (;;)
        pause();
}

struct settings {
    char root[128];
    char init[128];
    int read_only;
    int wait_seconds;
};

/* Copies the value of `word` (after "name=") into `out`; false when too long. */
static int take_value(const char *word, size_t name_len, char *out, size_t size)
{
    const char *value = word + name_len;
    if (strlen(value) >= size)
        return 0;
    strcpy(out, value);
    return 1;
}

static void read_command_line(struct settings *s)
{
    strcpy(s->init, "/lib/systemd/systemd");
    s->root[0] = '\0';
    s->read_only = 0;
    s->wait_seconds = 30;

    char line[4096];
    int fd = open("/proc/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        die("cannot open /proc/cmdline: %s", strerror(errno));
    ssize_t n = read(fd, line, sizeof line - 1);
    close(fd);
    if (n < 0)
        die("cannot read /proc/cmdline: %s", strerror(errno));
    line[n] = '\0';

    char *saved = NULL;
    for (char *word = strtok_r(line, " \t\n", &saved); word; word = strtok_r(NULL, " \t\n", &saved)) {
        if (strncmp(word, "root=", 5) == 0) {
            if (!take_value(word, 5, s->root, sizeof s->root))
                die("root= is too long");
        } else if (strncmp(word, "init=", 5) == 0) {
            if (!take_value(word, 5, s->init, sizeof s->init))
                die("init= is too long");
        } else if (strncmp(word, "rootwait=", 9) == 0) {
            s->wait_seconds = atoi(word + 9);
        } else if (strcmp(word, "ro") == 0) {
            s->read_only = 1;
        } else if (strcmp(word, "rw") == 0) {
            s->read_only = 0;
        }
    }
    if (s->root[0] == '\0')
        die("no root= on the kernel command line");
}

static void mount_or_die(const char *source, const char *target, const char *type, unsigned long flags)
{
    if (mkdir(target, 0755) < 0 && errno != EEXIST)
        die("cannot create %s: %s", target, strerror(errno));
    if (mount(source, target, type, flags, NULL) < 0)
        die("cannot mount %s on %s: %s", type, target, strerror(errno));
}

static void load_module(const char *name)
{
    char path[256];
    if (snprintf(path, sizeof path, "%s/%s", MODULE_DIR, name) >= (int)sizeof path)
        die("module name too long: %s", name);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        die("cannot open %s: %s", path, strerror(errno));
    long rc = syscall(SYS_finit_module, fd, "", 0);
    int saved = errno;
    close(fd);
    if (rc < 0 && saved != EEXIST)
        die("cannot load %s: %s", name, strerror(saved));
}

/* The list holds one module file a line, each after the modules it needs. */
static void load_modules(void)
{
    FILE *list = fopen(MODULE_LIST, "re");
    if (!list)
        die("cannot open %s: %s", MODULE_LIST, strerror(errno));
    char line[256];
    int count = 0;
    while (fgets(line, sizeof line, list)) {
        line[strcspn(line, "\r\n")] = '\0';
        if (line[0] == '\0' || line[0] == '#')
            continue;
        load_module(line);
        ++count;
    }
    fclose(list);
    say("loaded %d modules", count);
}

static void wait_for(const char *device, int seconds)
{
    struct stat st;
    const struct timespec step = {0, 50 * 1000 * 1000};
    for (int i = 0; i <= seconds * 20; ++i) {
        if (stat(device, &st) == 0 && S_ISBLK(st.st_mode))
            return;
        nanosleep(&step, NULL);
    }
    die("%s did not appear within %d seconds", device, seconds);
}

/* Removes everything of the RAM disk below the open directory `dir`,
   staying on device `dev` so mounted filesystems are left alone. */
static void remove_contents(int dir, dev_t dev)
{
    DIR *d = fdopendir(dir);
    if (!d) {
        close(dir);
        return;
    }
    struct dirent *e;
    while ((e = readdir(d)) != NULL) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) < 0 || st.st_dev != dev)
            continue;
        if (S_ISDIR(st.st_mode)) {
            int sub = openat(dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                remove_contents(sub, dev);
            unlinkat(dirfd(d), e->d_name, AT_REMOVEDIR);
        } else {
            unlinkat(dirfd(d), e->d_name, 0);
        }
    }
    closedir(d);
}

static void switch_root(void)
{
    static const char *const kept[] = {"/dev", "/proc", "/sys"};
    for (size_t i = 0; i < sizeof kept / sizeof kept[0]; ++i) {
        char target[64];
        snprintf(target, sizeof target, NEW_ROOT "%s", kept[i]);
        if (mount(kept[i], target, NULL, MS_MOVE, NULL) < 0)
            die("cannot move %s into the root: %s", kept[i], strerror(errno));
    }

    struct stat st;
    int top = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0 || fstat(top, &st) < 0)
        die("cannot open the RAM disk: %s", strerror(errno));
    remove_contents(top, st.st_dev);

    if (chdir(NEW_ROOT) < 0)
        die("cannot enter the root: %s", strerror(errno));
    if (mount(".", "/", NULL, MS_MOVE, NULL) < 0)
        die("cannot move the root to /: %s", strerror(errno));
    if (chroot(".") < 0 || chdir("/") < 0)
        die("cannot change to the root: %s", strerror(errno));
}

int main(int argc, char **argv)
{
    (void)argc;
    mount_or_die("devtmpfs", "/dev", "devtmpfs", MS_NOSUID);
    kmsg_fd = open("/dev/kmsg", O_WRONLY | O_CLOEXEC);
    mount_or_die("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC);
    mount_or_die("sysfs", "/sys", "sysfs", MS_NOSUID | MS_NODEV | MS_NOEXEC);

    struct settings s;
    read_command_line(&s);
    load_modules();
    wait_for(s.root, s.wait_seconds);
    mount_or_die(s.root, NEW_ROOT, "ext4", s.read_only ? MS_RDONLY : 0);

    char init_path[sizeof NEW_ROOT + sizeof s.init];
    snprintf(init_path, sizeof init_path, NEW_ROOT "%s", s.init);
    if (access(init_path, X_OK) < 0)
        die("%s is not executable on %s: %s", s.init, s.root, strerror(errno));

    say("root %s mounted %s; starting %s", s.root, s.read_only ? "read-only" : "read-write", s.init);
    switch_root();

    /* The kernel's own arguments for init are handed on unchanged. */
    argv[0] = s.init;
    execv(s.init, argv);
    kmsg_fd = open("/dev/kmsg", O_WRONLY | O_CLOEXEC);
    die("cannot start %s: %s", s.init, strerror(errno));
}
