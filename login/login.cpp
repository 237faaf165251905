#include "login.h"

#include <security/pam_appl.h>
#include <security/pam_misc.h>
#include <shadow.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "account.h"
#include "defs.h"
#include "env.h"
#include "faillog.h"
#include "file_limit.h"
#include "i18n.h"
#include "log.h"
#include "log_text.h"
#include "lookup.h"
#include "quiet.h"
#include "terminal.h"
#include "utmp.h"

namespace {

const pam_conv pam_conversation = {misc_conv, nullptr};

// What the SIGALRM handler writes: formatted when the alarm is started, so
// the handler itself only calls write(2) and _exit(2).
char timeout_message[256];
size_t timeout_length = 0;

extern "C" void on_login_timeout(int)
{
    ssize_t ignored = ::write(STDERR_FILENO, timeout_message, timeout_length);
    (void)ignored;
    ::_exit(0);
}

// The session the waiting parent passes a hangup or a termination on to.
volatile pid_t session_pid = 0;

extern "C" void pass_on_to_session(int sig)
{
    const int saved = errno;
    if (session_pid > 0)
        ::kill(session_pid, sig);
    errno = saved;
}

// Owner of the PAM handle. Every failure path named below ends the handle
// and the program; the handle of a finished login pass is ended before the
// next one starts.
class Pam {
public:
    Pam() = default;
    Pam(const Pam&) = delete;
    Pam& operator=(const Pam&) = delete;
    ~Pam()
    {
        if (handle_ != nullptr)
            ::pam_end(handle_, PAM_SUCCESS);
    }

    pam_handle_t* get() const { return handle_; }

    void start(const char* user)
    {
        const int result = ::pam_start("login", user, &pam_conversation, &handle_);
        if (result != PAM_SUCCESS) {
            const char* text = ::pam_strerror(handle_, result);
            std::fprintf(stderr, _("login: PAM Failure, aborting: %s\n"), text);
            login_log(LOG_ERR, "Couldn't initialize PAM: %s", log_pam_strerror(handle_, result));
            std::exit(99);
        }
    }

    // Any result but success: the PAM error on the terminal and in the log,
    // the handle ended, status 1.
    void check(int result)
    {
        if (result == PAM_SUCCESS)
            return;
        const char* text = ::pam_strerror(handle_, result);
        std::fprintf(stderr, "\n%s\n", text);
        login_log(LOG_ERR, "%s", log_pam_strerror(handle_, result));
        end(result);
        std::exit(1);
    }

    void set_item(int item, const void* value) { check(::pam_set_item(handle_, item, value)); }

    // Opens the session, with the failure check.
    void open_session(int flags)
    {
        check(::pam_open_session(handle_, flags));
        session_open_ = true;
    }

    // Ends the handle. A session that was opened is closed first and the
    // handle ends with the result of the close; without one, nothing is
    // closed (the modules would report a session that never began) and the
    // handle ends with `status`, the last result of the login.
    void end_session(int status)
    {
        if (session_open_)
            status = ::pam_close_session(handle_, 0);
        end(status);
    }

    void end(int result)
    {
        ::pam_end(handle_, result);
        handle_ = nullptr;
        session_open_ = false;
    }

private:
    pam_handle_t* handle_ = nullptr;
    bool session_open_ = false;
};

void close_account_databases()
{
    ::endpwent();
    ::endgrent();
    ::endspent();
}

// Replaces an owned account string with `text`.
void replace_text(char*& field, const char* text)
{
    HeapChars copy = must_strdup(text);
    std::free(field);
    field = copy.release();
}

class Login {
public:
    [[noreturn]] void run(int argc, char** argv);

private:
    void start_up(int argc, char** argv);
    [[noreturn]] void usage() const;
    void process_flags(int argc, char** argv);
    void check_terminal_and_caller();
    void seed_session_env();
    void set_origin_text();

    void login_pass();
    void start_alarm();
    void get_pam_user(HeapChars& copy);
    void set_user_prompt();
    void authenticate(unsigned max_tries);
    [[noreturn]] void too_many_tries(unsigned attempts, int last_result);
    void open_session();
    void take_account();
    bool leave_for_subsystem_root();

    [[noreturn]] void fork_session();
    [[noreturn]] void session_child();
    void write_login_record();
    void write_logout_record(pid_t session);
    void announce_session();
    void add_pam_env();
    void log_login();
    [[noreturn]] void run_shell();

    HeapChars login_name_;
    const char* remote_host_ = "";
    bool fflag_ = false;
    bool hflag_ = false;
    bool pflag_ = false;
    bool rflag_ = false;
    bool invoked_by_root_ = false;
    const char* prog_name_ = "login";
    Pam pam_;
    unsigned login_timeout_ = 0;
    char tty_path_[8192] = {};
    char remote_term_[128] = {};
    char origin_text_[512] = {};
    utmp_ptr own_utmp_entry_;
    HeapChars pam_user_copy_;
    PasswdPtr account_;
    fail_record fail_record_copy_{};
    char** saved_env_ = nullptr;
    int extra_count_ = 0;
    char** extra_args_ = nullptr;
};

void Login::run(int argc, char** argv)
{
    start_up(argc, argv);
    process_flags(argc, argv);
    check_terminal_and_caller();
    if (rflag_ || hflag_)
        addenv("REMOTEHOST", remote_host_);
    if (rflag_) {
        // Room for 32 bytes and a zero that is never overwritten.
        login_name_.reset(static_cast<char*>(must_alloc(33)));
        std::memset(login_name_.get(), 0, 33);
        if (!remote_handshake(remote_host_, login_name_.get(), 32, remote_term_, sizeof remote_term_))
            login_name_.reset();
    }
    open_login_log();
    set_startup_modes();
    seed_session_env();
    set_origin_text();

    for (;;) {
        login_pass();
        if (!leave_for_subsystem_root())
            break;
    }
    claim_terminal(*account_);
    fork_session();
}

// Steps before anything reads the environment or prints.
void Login::start_up(int argc, char** argv)
{
    // The process will hold the typed password, the PAM state and root:
    // never a core of it, whatever signal ends it. The kernel makes the
    // shell dumpable again when it is executed under the user's identity.
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        std::perror("prctl");
        std::exit(1);
    }
    // ^\ on the line (it has ISIG) neither ends the login nor, later, the
    // parent that must close the session; the shell gets the default back.
    ::signal(SIGQUIT, SIG_IGN);
    install_new_handler();
    saved_env_ = environ;
    scrub_inherited_env();
    setup_messages();
    init_session_env();

    invoked_by_root_ = ::getuid() == 0;
    if (argc > 0 && argv[0] != nullptr) {
        const char* slash = std::strrchr(argv[0], '/');
        prog_name_ = slash != nullptr ? slash + 1 : argv[0];
    }
    if (::geteuid() != 0) {
        std::fprintf(stderr, _("%s: Cannot possibly work without effective root\n"), prog_name_);
        std::exit(1);
    }
    // A caller's small file-size limit must not keep the records from
    // being written; the session gets it back.
    lift_file_size_limit();
}

void Login::usage() const
{
    std::fprintf(stderr, _("Usage: %s [-p] [name]\n"), prog_name_);
    if (invoked_by_root_) {
        std::fprintf(stderr, _("       %s [-p] [-h host] [-f name]\n"), prog_name_);
        std::fprintf(stderr, _("       %s [-p] -r host\n"), prog_name_);
    }
    std::exit(1);
}

void Login::process_flags(int argc, char** argv)
{
    // Options are single letters, never combined, and take their argument
    // as the next word; anything else before "--" is refused.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (argv[i][0] == '-' && std::strlen(argv[i]) > 2)
            usage();
    }

    opterr = 0;
    int flag;
    while ((flag = ::getopt(argc, argv, "d:fh:pr:")) != -1) {
        switch (flag) {
        case 'd':
            break;
        case 'f':
            fflag_ = true;
            break;
        case 'h':
            hflag_ = true;
            remote_host_ = optarg;
            break;
        case 'p':
            pflag_ = true;
            break;
        case 'r':
            rflag_ = true;
            remote_host_ = optarg;
            break;
        default:
            usage();
        }
    }

    if (rflag_ && (hflag_ || fflag_))
        usage();
    if ((rflag_ || hflag_ || fflag_) && !invoked_by_root_) {
        std::fprintf(stderr, _("%s: Permission denied.\n"), prog_name_);
        std::exit(1);
    }

    if (optind < argc) {
        login_name_ = must_strdup(argv[optind]);
        // Keep the name out of the process listing.
        std::memset(argv[optind], 0, std::strlen(argv[optind]));
        ++optind;
    }
    if ((rflag_ && login_name_) || (fflag_ && !login_name_))
        usage();
    extra_count_ = argc - optind;
    extra_args_ = argv + optind;
}

void Login::check_terminal_and_caller()
{
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO) || !::isatty(STDERR_FILENO))
        std::exit(1);

    own_utmp_entry_ = find_own_utmp_entry();

    if (!own_utmp_entry_ && !invoked_by_root_) {
        std::printf("%s\n", _("No utmp entry.  You must exec \"login\" from the lowest level \"sh\""));
        std::exit(1);
    }

    const char* tty = ::ttyname(STDIN_FILENO);
    std::snprintf(tty_path_, sizeof tty_path_, "%s", tty != nullptr ? tty : "UNKNOWN");
}

void Login::seed_session_env()
{
    if (pflag_) {
        for (char** e = saved_env_; e != nullptr && *e != nullptr; ++e)
            addenv(*e, nullptr);
    }
    if (remote_term_[0] != '\0') {
        addenv("TERM", remote_term_);
    } else if (!pflag_) {
        if (const char* term = std::getenv("TERM"))
            addenv("TERM", term);
    }
    for (const char* name : {"LANG", "TZ", "HZ"}) {
        if (const char* value = std::getenv(name))
            addenv(name, value);
    }
    if (extra_count_ > 0)
        set_env(extra_count_, extra_args_);
}

void Login::set_origin_text()
{
    const char* host = "";
    char utmp_host[sizeof(utmp::ut_host) + 1] = {};
    if (rflag_ || hflag_) {
        host = remote_host_;
    } else if (own_utmp_entry_ && own_utmp_entry_->ut_host[0] != '\0') {
        std::memcpy(utmp_host, own_utmp_entry_->ut_host, sizeof own_utmp_entry_->ut_host);
        host = utmp_host;
    }
    make_origin_text(origin_text_, sizeof origin_text_, tty_path_, host);
}

// One pass from the alarm to the established credentials. It runs again
// inside a subsystem root.
void Login::login_pass()
{
    start_alarm();
    use_session_env();
    const unsigned max_tries = static_cast<unsigned>(def_count("LOGIN_RETRIES", 3));

    pam_.start(login_name_.get());
    pam_.set_item(PAM_RHOST, remote_host_);
    pam_.set_item(PAM_TTY, tty_path_);
    if (!fflag_)
        authenticate(max_tries);

    open_session();
    take_account();
    if (set_group_ids(*account_) != 0)
        std::exit(1);
    pam_.check(::pam_setcred(pam_.get(), PAM_ESTABLISH_CRED));
    ::alarm(0);
    if (std::getenv("IFS") != nullptr)
        addenv("IFS= \t\n", nullptr);
}

void Login::start_alarm()
{
    struct sigaction action = {};
    action.sa_handler = on_login_timeout;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);

    login_timeout_ = static_cast<unsigned>(def_count("LOGIN_TIMEOUT", 60));
    // One English text for every count; a translation has its language's forms.
    const int n = std::snprintf(timeout_message, sizeof timeout_message,
                                format_text_n("\nLogin timed out after %u seconds.\n",
                                              "\nLogin timed out after %u seconds.\n", login_timeout_),
                                login_timeout_);
    timeout_length = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof timeout_message - 1);
    if (login_timeout_ != 0)
        ::alarm(login_timeout_);
}

void Login::get_pam_user(HeapChars& copy)
{
    const void* item = nullptr;
    const int result = ::pam_get_item(pam_.get(), PAM_USER, &item);
    if (result != PAM_SUCCESS) {
        const char* text = ::pam_strerror(pam_.get(), result);
        std::fprintf(stderr, "\n%s\n", text);
        login_log(LOG_ERR, "%s", log_pam_strerror(pam_.get(), result));
        pam_.end(result);
        std::exit(1);
    }
    copy = item != nullptr ? must_strdup(static_cast<const char*>(item)) : nullptr;
}

void Login::set_user_prompt()
{
    char host[256];
    char prompt[256];
    if (::gethostname(host, sizeof host) == 0) {
        host[sizeof host - 1] = '\0';
        std::snprintf(prompt, sizeof prompt, _("%s login: "), host);
    } else {
        std::snprintf(prompt, sizeof prompt, "%s", _("login: "));
    }
    pam_.set_item(PAM_USER_PROMPT, prompt);
}

void Login::authenticate(unsigned max_tries)
{
    set_user_prompt();
    get_pam_user(pam_user_copy_);
    if (pam_user_copy_ && pam_user_copy_.get()[0] == '\0')
        pam_.set_item(PAM_USER, nullptr);

    unsigned attempts = 0;
    for (;;) {
        const int result = ::pam_authenticate(pam_.get(), 0);
        get_pam_user(pam_user_copy_);
        const char* failed_name = name_for_logs(pam_user_copy_.get());
        ++attempts;

        if (result == PAM_MAXTRIES) {
            login_log(LOG_NOTICE, "TOO MANY LOGIN TRIES (%u)%s FOR '%s'", attempts, origin_text_, failed_name);
            if (account_ && def_bool("FAILLOG_ENAB"))
                fail_record_note(account_->pw_uid, tty_path_, fail_record_copy_);
            too_many_tries(attempts, result);
        }
        if (result == PAM_ABORT) {
            std::fputs(_("login: abort requested by PAM\n"), stderr);
            login_log(LOG_ERR, "PAM_ABORT returned from pam_authenticate()");
            pam_.end_session(result);
            std::exit(99);
        }
        bool failed = false;
        if (result != PAM_SUCCESS) {
            login_log(LOG_NOTICE, "FAILED LOGIN (%u)%s FOR '%s', %s", attempts, origin_text_, failed_name,
                      log_pam_strerror(pam_.get(), result));
            failed = true;
        }
        // The failure record takes part once the account is held, that is
        // on a pass repeated inside a subsystem root.
        const bool records = account_ && def_bool("FAILLOG_ENAB");
        if (records && !fail_record_check(account_->pw_uid, fail_record_copy_, failed)) {
            // A locked account is refused even with the right password.
            login_log(LOG_CRIT, "exceeded failure limit for `%s' %s", failed_name, origin_text_);
            failed = true;
        } else if (!failed) {
            break;
        }
        std::printf("\n%s\n", _("Login incorrect"));
        if (records)
            fail_record_note(account_->pw_uid, tty_path_, fail_record_copy_);
        if (def_string("FTMP_FILE") != nullptr) {
            const utmp_ptr record = prepare_utmp(failed_name, tty_path_, remote_host_, own_utmp_entry_.get());
            fail_temp_append(failed_name, *record);
        }

        if (attempts >= max_tries) {
            login_log(LOG_NOTICE, "TOO MANY LOGIN TRIES (%u)%s FOR '%s'", attempts, origin_text_, failed_name);
            // PAM may have accepted an attempt that the failure record refused.
            too_many_tries(attempts, result != PAM_SUCCESS ? result : PAM_AUTH_ERR);
        }
        pam_.set_item(PAM_USER, nullptr);
    }
    ::alarm(0);
}

void Login::too_many_tries(unsigned attempts, int last_result)
{
    std::fprintf(stderr, _("Maximum number of tries exceeded (%u)\n"), attempts);
    pam_.end_session(last_result);
    std::exit(0);
}

void Login::open_session()
{
    int result = ::pam_acct_mgmt(pam_.get(), 0);
    if (result == PAM_NEW_AUTHTOK_REQD)
        result = ::pam_chauthtok(pam_.get(), PAM_CHANGE_EXPIRED_AUTHTOK);
    pam_.check(result);

    get_pam_user(pam_user_copy_);
    const bool quiet = pam_user_copy_ && quiet_login_wanted(pam_user_copy_.get());
    pam_.open_session(quiet ? PAM_SILENT : 0);
}

// The account PAM accepted becomes the one the program logs in.
void Login::take_account()
{
    get_pam_user(pam_user_copy_);
    login_name_ = pam_user_copy_ ? must_strdup(pam_user_copy_.get()) : nullptr;
    const char* failed_name = name_for_logs(login_name_.get());
    account_ = login_name_ ? xgetpwnam(login_name_.get()) : nullptr;
    if (!account_) {
        login_log(LOG_ERR, "cannot find user %s", failed_name);
        std::exit(1);
    }
}

// An account whose shell begins with "*" lives in a subsystem root: the
// home directory becomes the root and the whole pass runs again there.
bool Login::leave_for_subsystem_root()
{
    const char* shell = account_->pw_shell;
    if (shell == nullptr || shell[0] != '*')
        return false;
    replace_text(account_->pw_shell, shell + 1);
    // The session of this pass belongs to the outer root: close it there.
    pam_.end_session(PAM_SUCCESS);
    enter_subsystem_root(*account_);
    close_account_databases();
    return true;
}

void Login::fork_session()
{
    ::signal(SIGINT, SIG_IGN);
    // A hangup of the line or a termination (an init stopping the line's
    // service) must not end the parent before the session: it passes them
    // on to the session, then records the logout and closes the PAM
    // session as after any other end. Blocked across the fork, so that the
    // parent knows the session's ID before a handler can run.
    sigset_t ending, before;
    sigemptyset(&ending);
    sigaddset(&ending, SIGHUP);
    sigaddset(&ending, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &ending, &before);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        std::fprintf(stderr, _("%s: failure forking: %s"), prog_name_, std::strerror(errno));
        pam_.end_session(PAM_SUCCESS);
        std::exit(1);
    }
    if (child == 0) {
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        session_child();
    }

    // The parent keeps root and waits for the session to end.
    session_pid = child;
    struct sigaction pass_on = {};
    pass_on.sa_handler = pass_on_to_session;
    sigemptyset(&pass_on.sa_mask);
    ::sigaction(SIGHUP, &pass_on, nullptr);
    ::sigaction(SIGTERM, &pass_on, nullptr);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    write_logout_record(child);
    pam_.end_session(PAM_SUCCESS);
    std::exit(0);
}

// The line's entry becomes DEAD_PROCESS and the history gets the logout,
// whatever init runs the line. The record carries the session child's
// process ID, as the user's record does: an init that marks the entry dead
// itself only when it carries the ID of the process it started (this one)
// then leaves it alone and adds no second logout.
void Login::write_logout_record(pid_t session)
{
    const utmp_ptr record = prepare_logout_utmp(tty_path_, own_utmp_entry_.get(), session);
    setutmp(*record);
}

void Login::session_child()
{
    if (::getppid() == 1) {
        ::setsid();
        if (::ioctl(STDIN_FILENO, TIOCSCTTY, 1) != 0)
            std::fprintf(stderr, _("TIOCSCTTY failed on %s"), tty_path_);
    }
    write_login_record();
    close_account_databases();
    if (set_user_id(*account_) != 0)
        std::exit(1);
    fill_account_env(*account_);
    add_pam_env();
    setup_messages();
    announce_session();
    term_from_type_file(tty_path_);

    for (int sig : {SIGQUIT, SIGTERM, SIGALRM, SIGHUP, SIGINT})
        ::signal(sig, SIG_DFL);
    log_login();
    restore_file_size_limit();
    run_shell();
}

// The user's record replaces the caller's entry in utmp and goes to wtmp.
void Login::write_login_record()
{
    const utmp_ptr record = prepare_utmp(login_name_.get(), tty_path_, remote_host_, own_utmp_entry_.get());
    setutmp(*record);
}

// Tells the shell whether the login is quiet; otherwise reports the
// failures since the last login and a lock that has just run out.
void Login::announce_session()
{
    if (quiet_login_wanted(login_name_.get())) {
        addenv("HUSHLOGIN=TRUE", nullptr);
        return;
    }
    addenv("HUSHLOGIN=FALSE", nullptr);
    if (!def_bool("FAILLOG_ENAB") || fail_record_copy_.failures == 0)
        return;
    fail_record_report(fail_record_copy_);
    if (fail_record_copy_.limit != 0 && fail_record_copy_.failures >= fail_record_copy_.limit) {
        std::printf("%s", _("Warning: login re-enabled after temporary lockout.\n"));
        login_log(LOG_WARNING, "login '%s' re-enabled after temporary lockout (%d failures)", login_name_.get(),
                  fail_record_copy_.failures);
    }
}

void Login::add_pam_env()
{
    char** list = ::pam_getenvlist(pam_.get());
    if (list == nullptr)
        return;
    for (char** e = list; *e != nullptr; ++e) {
        addenv(*e, nullptr);
        std::free(*e);
    }
    std::free(list);
}

void Login::log_login()
{
    if (account_->pw_uid == 0)
        login_log(LOG_NOTICE, "ROOT LOGIN %s", origin_text_);
    else if (def_bool("LOG_OK_LOGINS"))
        login_log(LOG_INFO, "'%s' logged in %s", login_name_.get(), origin_text_);
    close_login_log();
}

void Login::run_shell()
{
    const char* fake_shell = def_string("FAKE_SHELL");
    const int error = fake_shell != nullptr
                          ? start_shell(fake_shell, account_->pw_shell, session_env_entries())
                          : start_shell(account_->pw_shell, nullptr, session_env_entries());
    std::exit(error == ENOENT ? 127 : 126);
}

}  // namespace

const char* name_for_logs(const char* name)
{
    const bool show_unknown = def_bool("LOG_UNKFAIL_ENAB");
    if (name == nullptr || name[0] == '\0')
        return "UNKNOWN";
    if (show_unknown || ::getpwnam(name) != nullptr)
        return name;
    return "UNKNOWN";
}

void make_origin_text(char* out, size_t room, const char* tty_path, const char* host)
{
    if (host != nullptr && host[0] != '\0')
        std::snprintf(out, room, " on '%.100s' from '%.200s'", tty_path, host);
    else
        std::snprintf(out, room, " on '%.100s'", tty_path);
}

void login_main(int argc, char** argv)
{
    // The driver's state lives for the whole run: every path ends in exit
    // or exec, so nothing is torn down behind the program's back (a PAM
    // handle is ended only where the sequence says so, never in the child).
    Login login;
    login.run(argc, argv);
}
