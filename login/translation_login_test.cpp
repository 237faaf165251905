// The login program in German: what it prints on the terminal comes from
// the shipped catalogue (and PAM's own texts from PAM's), while every line
// it writes to the system log is the English text, also where a system or
// PAM error text is part of the line. A damaged translation falls back to
// the English text.
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "records_site_test_support.h"
#include "testkit.h"

namespace {

using login_test::password;

const std::vector<std::string> german_env = {"TERM=vt100", std::string("LANG=") + tk::german_locale};

// The German locale inside the sandbox, and the catalogues below `tree`
// (by default the shipped ones).
void speak_german(const std::string& tree = tk::built_catalogues())
{
    std::string error;
    ASSERT_TRUE(tk::provide_test_locales(error)) << error;
    ASSERT_TRUE(tk::add_catalogues(tree, error)) << error;
}

// Every part of `want`, in this order, in `text`.
void expect_in_order(const std::string& text, const std::vector<std::string>& want)
{
    size_t at = 0;
    for (const auto& part : want) {
        const size_t found = text.find(part, at);
        EXPECT_NE(found, std::string::npos) << ::testing::PrintToString(part) << "\n--- in ---\n" << text;
        if (found != std::string::npos)
            at = found + part.size();
    }
}

bool plain_ascii(const std::string& s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// The program's own log lines are exactly `want` (PAM modules log under the
// program's name too: their lines begin with the module's name); no line
// of the run holds anything but plain ASCII.
void expect_log(tk::Sandbox& sb, const std::vector<std::string>& want)
{
    if (!want.empty()) {
        EXPECT_TRUE(sb.syslog().wait_for(want.back())) << want.back();
    }
    std::vector<std::string> own;
    for (const auto& line : sb.syslog().lines()) {
        EXPECT_TRUE(plain_ascii(line.raw)) << line.raw;
        if (line.ident == "login" && line.message.rfind("pam_", 0) != 0 && line.message.rfind("PAM ", 0) != 0)
            own.push_back(line.message);
    }
    EXPECT_EQ(own, want);
}

struct RunCase {
    const char* what;
    std::string defs;
    std::string pam_stack;
    std::vector<std::string> args;
    // Password answers, in order; from the second on, after the name prompt.
    std::vector<std::string> passwords;
    int status;
    std::vector<std::string> terminal;  // in this order; {tty} stands for the terminal's path
    std::vector<std::string> logged;
};

std::string with_tty(std::string text, const std::string& tty)
{
    for (size_t at; (at = text.find("{tty}")) != std::string::npos;)
        text.replace(at, 5, tty);
    return text;
}

// Runs the login program as the line opener leaves it, answers the
// prompts and checks the terminal and the log. With `subsystem_root` the
// outer pass is answered first.
void run_case(tk::Sandbox& sb, const RunCase& c, bool subsystem_root = false,
              const std::string& name_prompt = "Anmeldung an testhost: ")
{
    tk::Pty pty;
    ASSERT_TRUE(pty.open());
    login_test::LineStart start;
    start.env = german_env;
    auto p = login_test::start_on_line(pty, c.args, start);
    if (subsystem_root) {
        ASSERT_TRUE(pty.expect("Passwort: ") && pty.send(std::string(password) + "\n")) << pty.transcript();
    }
    for (size_t i = 0; i < c.passwords.size(); ++i) {
        if (i > 0) {
            ASSERT_TRUE(pty.expect(name_prompt) && pty.send("alice\n")) << pty.transcript();
        }
        ASSERT_TRUE(pty.expect("Passwort: ") && pty.send(c.passwords[i] + "\n")) << pty.transcript();
    }
    auto st = p.wait();
    EXPECT_TRUE(st.exited && st.code == c.status) << tk::describe(st);
    pty.read_for(100);
    std::vector<std::string> terminal;
    for (const auto& t : c.terminal)
        terminal.push_back(with_tty(t, pty.slave_path()));
    expect_in_order(pty.transcript(), terminal);
    std::vector<std::string> logged;
    for (const auto& l : c.logged)
        logged.push_back(with_tty(l, pty.slave_path()));
    expect_log(sb, logged);
}

TEST(LoginInGerman, TerminalInGermanLogInEnglish)
{
    TK_REQUIRE_ROOT();
    const RunCase cases[] = {
        {"tries exhausted", "LOGIN_RETRIES 2\n", tk::pam_stack_unix(), {"--", "alice"}, {"wrong", "wrong"}, 0,
         {"Passwort: ", "\r\nAnmeldung fehlgeschlagen\r\n", "Anmeldung an testhost: ", "Passwort: ",
          "\r\nAnmeldung fehlgeschlagen\r\n", "Höchstzahl der Versuche überschritten (2)\r\n"},
         {"FAILED LOGIN (1) on '{tty}' FOR 'alice', Authentication failure",
          "FAILED LOGIN (2) on '{tty}' FOR 'alice', Authentication failure",
          "TOO MANY LOGIN TRIES (2) on '{tty}' FOR 'alice'"}},
        {"time-out", "LOGIN_TIMEOUT 1\n", tk::pam_stack_unix(), {"--", "alice"}, {}, 0,
         {"Passwort: ", "\r\nZeitüberschreitung bei der Anmeldung nach 1 Sekunde.\r\n"}, {}},
        {"time-out, plural", "LOGIN_TIMEOUT 2\n", tk::pam_stack_unix(), {"--", "alice"}, {}, 0,
         {"\r\nZeitüberschreitung bei der Anmeldung nach 2 Sekunden.\r\n"}, {}},
        // The PAM error under the failure check: PAM's German on the
        // terminal, PAM's English in the log.
        {"account refused", "", tk::pam_stack_debug("acct=acct_expired"), {"alice"}, {}, 1,
         {"\r\nBenutzerkonto ist abgelaufen\r\n"}, {"User account has expired"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tk::in_sandbox([&](tk::Sandbox& sb) {
            speak_german();
            ASSERT_TRUE(login_test::write_login_site(c.defs, c.pam_stack));
            ASSERT_TRUE(login_test::add_alice());
            run_case(sb, c);
        });
    }
}

// A system error text inside a log line stays English as well.
TEST(LoginInGerman, SystemErrorInTheLogIsEnglish)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        speak_german();
        ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
        ASSERT_EQ(::unlink("/etc/login.defs"), 0);
        ASSERT_EQ(::mkdir("/etc/login.defs", 0755), 0);
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        login_test::LineStart start;
        start.env = german_env;
        auto p = login_test::start_on_line(pty, {"--", "alice"}, start);
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 1) << tk::describe(st);
        expect_log(sb, {"cannot read login definitions /etc/login.defs [Is a directory]"});
    });
}

tk::FailRecord fail_record(int16_t failures, int16_t limit, int32_t seconds_ago, int32_t lock_seconds)
{
    tk::FailRecord r;
    r.failures = failures;
    r.limit = limit;
    std::memcpy(r.terminal, "/dev/tty1", 9);
    r.last_time = static_cast<int32_t>(::time(nullptr)) - seconds_ago;
    r.lock_seconds = lock_seconds;
    return r;
}

// The failure report comes with the pass repeated in a subsystem root.
TEST(LoginInGerman, FailureReport)
{
    TK_REQUIRE_ROOT();
    const std::string faillog = std::string(login_test::subsystem_root) + "/var/log/faillog";
    struct Case {
        RunCase run;
        tk::FailRecord disk;
    };
    const Case cases[] = {
        {{"one failure", "FAILLOG_ENAB yes\nLOGIN_RETRIES 2\n", tk::pam_stack_unix(), {"--", "alice"},
          {"wrong", password}, 0,
          {"Anmeldung fehlgeschlagen", "1 Fehlversuch seit der letzten Anmeldung.\r\nZuletzt am ", " an {tty}.\r\n"},
          {"FAILED LOGIN (1) on '{tty}' FOR 'alice', Authentication failure"}},
         fail_record(0, 0, 0, 0)},
        {{"lock time passed", "FAILLOG_ENAB yes\nLOGIN_RETRIES 1\n", tk::pam_stack_unix(), {"--", "alice"},
          {password}, 0,
          {"5 Fehlversuche seit der letzten Anmeldung.\r\nZuletzt am ", " an /dev/tty1.\r\n",
           "Warnung: Anmeldung nach vorübergehender Sperre wieder freigegeben.\r\n"},
          {"login 'alice' re-enabled after temporary lockout (5 failures)"}},
         fail_record(5, 3, 601, 600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run.what);
        tk::in_sandbox([&](tk::Sandbox& sb) {
            // Before the subsystem root binds /usr, so the root sees them too.
            speak_german();
            ASSERT_TRUE(login_test::write_login_site(c.run.defs, c.run.pam_stack));
            ASSERT_TRUE(login_test::make_subsystem_root(c.run.pam_stack));
            ASSERT_TRUE(tk::write_fail_record(faillog, 1000, c.disk));
            run_case(sb, c.run, true);
        });
    }
}

// Translations whose conversions differ from the original's are not used:
// the terminal shows the English text there and the intact translations
// elsewhere.
TEST(LoginInGerman, DamagedTranslationsFallBackToEnglish)
{
    TK_REQUIRE_ROOT();
    const std::vector<tk::CatalogueEntry> damaged = {
        {"%s login: ", "Anmeldung an %d: "},
        {"Maximum number of tries exceeded (%u)\n", "Höchstzahl der Versuche überschritten (%s)\n"},
        {"\nLogin timed out after %u seconds.\n", "\nZeitüberschreitung nach %s Sekunden.\n",
         "\nLogin timed out after %u seconds.\n"},
        {"Login incorrect", "Anmeldung fehlgeschlagen"},
    };
    const RunCase cases[] = {
        {"tries exhausted", "LOGIN_RETRIES 2\n", tk::pam_stack_unix(), {"--", "alice"}, {"wrong", "wrong"}, 0,
         {"\r\nAnmeldung fehlgeschlagen\r\n", "testhost login: ", "\r\nAnmeldung fehlgeschlagen\r\n",
          "Maximum number of tries exceeded (2)\r\n"},
         {"FAILED LOGIN (1) on '{tty}' FOR 'alice', Authentication failure",
          "FAILED LOGIN (2) on '{tty}' FOR 'alice', Authentication failure",
          "TOO MANY LOGIN TRIES (2) on '{tty}' FOR 'alice'"}},
        {"time-out", "LOGIN_TIMEOUT 1\n", tk::pam_stack_unix(), {"--", "alice"}, {}, 0,
         {"\r\nLogin timed out after 1 seconds.\r\n"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tk::in_sandbox([&](tk::Sandbox& sb) {
            ASSERT_TRUE(tk::write_catalogue("/tmp/damaged/de/LC_MESSAGES/norvik.mo", damaged));
            speak_german("/tmp/damaged");
            ASSERT_TRUE(login_test::write_login_site(c.defs, c.pam_stack));
            ASSERT_TRUE(login_test::add_alice());
            run_case(sb, c, false, "testhost login: ");
        });
    }
}

}  // namespace
