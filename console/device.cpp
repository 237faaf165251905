#include "device.h"

#include <grp.h>
#include <pwd.h>
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "accounts.h"
#include "files.h"
#include "private_root.h"

namespace console {

namespace {

// The banner of the line, with the escapes termline expands.
const char issue_text[] =
    "Console layer demo on \\n (\\s \\r \\m), line \\l\n"
    "\\d \\t, \\U logged in\n"
    "\n";

const char motd_text[] = "Welcome to the demo device. Everything here is gone when you log out.\n";

bool fail(std::string& error, const std::string& what)
{
    error = what + (errno ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
}

// The lowest ID from 4000 up that neither the users nor the groups use.
unsigned free_id()
{
    unsigned id = 4000;
    while (::getpwuid(id) != nullptr || ::getgrgid(id) != nullptr)
        ++id;
    return id;
}

bool install_config(const std::string& from, const std::string& to, std::string& error)
{
    auto text = tk::read_file(from);
    errno = 0;
    if (!text)
        return fail(error, "cannot read " + from);
    if (!tk::make_dirs(to.substr(0, to.rfind('/'))) || !tk::write_file(to, *text))
        return fail(error, "cannot write " + to);
    return true;
}

}  // namespace

std::string random_password(size_t length)
{
    // No look-alike characters (0/O, 1/l/I).
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzACDEFGHJKLMNPQRTUVWXY346789";
    std::string out;
    while (out.size() < length) {
        unsigned char byte = 0;
        if (::getrandom(&byte, 1, 0) != 1)
            continue;
        if (byte < 255 - 255 % (sizeof alphabet - 1))
            out += alphabet[byte % (sizeof alphabet - 1)];
    }
    return out;
}

tk::PrivateRootOptions device_root(const DeviceSetup& setup)
{
    const Sources& sources = setup.sources;
    tk::PrivateRootOptions root;
    const group* tty = ::getgrnam("tty");
    root.tty_gid = setup.ids.gid_base + (tty != nullptr ? tty->gr_gid : 5);
    root.tmpfs_size = std::to_string(setup.limits.tmpfs_mib) + "m";
    root.hostname = device_hostname;
    root.domainname = "example.net";
    root.keep_reachable = {sources.bin_dir, sources.dist_dir};
    root.read_only_machine = true;
    return root;
}

bool prepare_device(const DeviceSetup& setup, std::string& error)
{
    const Sources& sources = setup.sources;
    const DemoAccount& account = setup.account;
    const IdRange& ids = setup.ids;
    const tk::PrivateRootOptions root = device_root(setup);
    if (!tk::build_private_root(root, error))
        return false;
    // The account's home goes to /home: it must be the private tmpfs.
    struct statfs home{};
    errno = 0;
    if (::statfs("/home", &home) != 0 || home.f_type != TMPFS_MAGIC)
        return fail(error, "/home is not a private tmpfs");
    // Only the built login may ever run as /bin/login here.
    std::string login = sources.bin_dir + "/login";
    if (!tk::bind_program(login, "/bin/login", error))
        return false;
    errno = 0;
    if (!tk::same_file("/bin/login", login))
        return fail(error, "/bin/login is not " + login);
    // termline where the device keeps it: the build tree may lie where the
    // device's root may not look (below /root).
    if (!tk::bind_program(sources.bin_dir + "/termline", termline_path, error))
        return false;
    // The system's own configuration of the device: the shipped samples.
    if (!install_config(sources.dist_dir + "/pam.d/login", "/etc/pam.d/login", error) ||
        !install_config(sources.dist_dir + "/login.defs", "/etc/login.defs", error))
        return false;
    ::unlink("/etc/nologin");
    if (!tk::write_file("/etc/issue", issue_text) || !tk::write_file("/etc/motd", motd_text))
        return fail(error, "cannot write /etc/issue or /etc/motd");
    unsigned id = free_id();
    tk::Account a;
    a.name = account.name;
    a.password = account.password;
    a.uid = id;
    a.gid = id;
    a.gecos = "Demo user";
    a.home = "/home/" + account.name;
    a.shell = ::access("/bin/bash", X_OK) == 0 ? "/bin/bash" : "/bin/sh";
    errno = 0;
    if (!tk::add_group(account.name, id) || !tk::add_account(a))
        return fail(error, "cannot add the account " + account.name);
    // A plain prompt that names user, host and directory, and no terminal
    // escapes around each command line.
    const std::pair<std::string, std::string> dot_files[] = {
        {".profile", "PS1='\\u@\\h:\\w\\$ '\n"},
        {".inputrc", "set enable-bracketed-paste off\n"},
    };
    for (const auto& [name, text] : dot_files) {
        std::string path = a.home + "/" + name;
        if (!tk::write_file(path, text) || ::chown(path.c_str(), id, id) != 0)
            return fail(error, "cannot write " + path);
    }
    return tk::shift_private_ownership(root, ids.uid_base, ids.gid_base, IdRange::count, error);
}

tk::Process start_termline(const tk::Pty& pty, const std::string& term)
{
    tk::SpawnOptions o;
    o.argv = {termline_path, "38400", pty.line_name(), term};
    o.env = std::vector<std::string>{"PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"};
    return tk::spawn(o);
}

}  // namespace console
