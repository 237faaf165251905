// The banner before each prompt: the banner file with its escapes, the
// output mapping while it is written, and the prompt.
#include "banner.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <utmp.h>

#include <ctime>

#include "termline_test_support.h"

namespace {

// Host lookups from /etc/hosts only, so \O never waits for a name server.
void use_hosts_file(const std::string& hosts)
{
    ASSERT_TRUE(tk::write_file("/etc/nsswitch.conf", "hosts: files\n"));
    ASSERT_TRUE(tk::write_file("/etc/hosts", hosts));
}

TEST(Banner, Escapes)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        use_hosts_file("127.0.1.1 testhost.lan.test testhost\n");
        ASSERT_TRUE(tk::write_file("/etc/issue",
                                   "s=\\s n=\\n r=\\r v=\\v m=\\m\n"
                                   "o=\\o O=\\O l=\\l b=\\b\n"
                                   "x=\\x bs=\\\\ pct=%s%m\n"));
        // The system, release, version and machine fields depend on the machine running the test,
        // so they are asked for; the host and domain names are fixed.
        utsname u{};
        ASSERT_EQ(::uname(&u), 0);
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        auto p = tlt::start_at_prompt(pty, {}, "2400,9600");
        std::string expected = std::string("\r\n") + "s=" + u.sysname + " n=testhost r=" + u.release +
                               " v=" + u.version + " m=" + u.machine + "\r\n" +
                               "o=example.net O=lan.test l=" + pty.line_name() + " b=2400\r\n" +
                               "x=x bs=\\ pct=%s%m\r\n" + "testhost login: ";
        EXPECT_EQ(pty.transcript(), expected);
    });
}

// Builds the text that "\d|\t" should show for the second t, with its own tables and formatting,
// so the test does not lean on the code it checks. Local time is used, as in the banner.
std::string date_text(std::time_t t)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %s %d  %d|%02d:%02d:%02d", days[tm.tm_wday], months[tm.tm_mon],
                  tm.tm_mday, tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

TEST(Banner, DateAndTime)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(tk::write_file("/etc/issue", "\\d|\\t\n"));
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        // The program reads its clock somewhere between these two readings, so each second of the
        // span is accepted: with 100 before and 102 after, the text may be that of 100, 101 or
        // 102.
        std::time_t before = std::time(nullptr);
        auto p = tlt::start_at_prompt(pty);
        std::time_t after = std::time(nullptr);
        std::string shown = pty.transcript();
        bool matched = false;
        for (std::time_t t = before; t <= after && !matched; ++t)
            matched = shown == "\r\n" + date_text(t) + "\r\ntesthost login: ";
        EXPECT_TRUE(matched) << ::testing::PrintToString(shown) << " vs " << date_text(before);
    });
}

// The banner file and the user count are read anew for every prompt.
TEST(Banner, UserCountFollowsUtmp)
{
    TK_REQUIRE_ROOT();
    struct Case {
        int users;
        std::string shown;
    } cases[] = {
        {0, "0 |0 users"},
        {1, "1 |1 user"},
        {2, "2 |2 users"},
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        ASSERT_TRUE(tk::write_file("/etc/issue", "\\u|\\U\n"));
        // Rewrites the whole file with n counted records after two that must be left out, so a
        // count of all records would show n + 2.
        auto write_users = [](int n) {
            // Only USER_PROCESS entries count.
            std::vector<struct utmp> records = {tk::make_utmp(LOGIN_PROCESS, 7001, "tty5", "5", "LOGIN"),
                                                tk::make_utmp(DEAD_PROCESS, 7002, "tty6", "6", "")};
            auto numbered = [](const char* prefix, int i) { return std::string(prefix).append(std::to_string(i)); };
            for (int i = 0; i < n; ++i)
                records.push_back(tk::make_utmp(USER_PROCESS, 7100 + i, numbered("pts/", 10 + i), numbered("s", i),
                                                numbered("user", i)));
            return tk::write_utmp_file("/run/utmp", records);
        };
        // Has to be in place before the program starts, because the first banner already shows the
        // count.
        ASSERT_TRUE(write_users(cases[0].users));
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        auto p = tlt::start_at_prompt(pty);
        // Case 0 is checked on the banner from the start; the later ones change the file first and
        // then ask for a new prompt.
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].shown);
            if (i > 0) {
                ASSERT_TRUE(write_users(cases[i].users));
                ASSERT_TRUE(pty.send("\r"));  // an empty name shows banner and prompt again
                ASSERT_TRUE(pty.expect("login: "));
            }
            // The transcript holds the earlier prompts as well, so only its end is compared.
            std::string all = pty.transcript();
            std::string last = "\r\n" + cases[i].shown + "\r\ntesthost login: ";
            // Stops here when the transcript is shorter than the expected tail; the unsigned
            // subtraction below would wrap.
            ASSERT_GE(all.size(), last.size());
            EXPECT_EQ(all.substr(all.size() - last.size()), last);
        }
    });
}

// The cut is at the first dot of the canonical name, so testhost.a.b.c gives a.b.c and not just c.
// One process goes through all cases, so a domain remembered from an earlier prompt would show up
// as a failure.
TEST(Banner, DnsDomainFromTheCanonicalName)
{
    TK_REQUIRE_ROOT();
    struct Case {
        std::string hosts;
        std::string shown;
    } cases[] = {
        {"127.0.1.1 testhost.lan.test testhost\n", "lan.test"},
        {"127.0.1.1 testhost.a.b.c testhost\n", "a.b.c"},
        {"127.0.1.1 testhost\n", "unknown_domain"},  // canonical name without a dot
        {"", "unknown_domain"},                      // no address at all
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        ASSERT_TRUE(tk::write_file("/etc/issue", "[\\O]"));
        use_hosts_file(cases[0].hosts);
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        auto p = tlt::start_at_prompt(pty);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].hosts);
            if (i > 0) {
                // The hosts file is replaced before the empty name is sent, since that name
                // triggers the next lookup.
                use_hosts_file(cases[i].hosts);
                ASSERT_TRUE(pty.send("\r"));
                ASSERT_TRUE(pty.expect("login: "));
            }
            std::string all = pty.transcript();
            std::string last = "\r\n[" + cases[i].shown + "]testhost login: ";
            ASSERT_GE(all.size(), last.size());
            EXPECT_EQ(all.substr(all.size() - last.size()), last);
        }
    });
}

// The hosts file does hold a domain, so unknown_domain here comes from the unread host name:
// dns_domain gives up before any lookup. The prompt keeps its leading space.
TEST(Banner, WithoutHostNameThePromptIsBare)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        use_hosts_file("127.0.1.1 testhost.lan.test testhost\n");
        ASSERT_TRUE(tk::write_file("/etc/issue", "[\\O]"));
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        auto p = tlt::start_at_prompt(pty, {}, "9600", {"LINE_PROBE_NO_HOSTNAME=1"});
        EXPECT_EQ(pty.transcript(), "\r\n[unknown_domain] login: ");
    });
}

// Newlines of the file reach the line as CR LF; the mapping is on only
// while the file is written, and the file may end in a lone backslash.
TEST(Banner, OutputMappingOnlyWhileTheFileIsWritten)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        // The blank line checks two newlines in a row, and the last backslash has no byte after
        // it, so the host name follows "end" directly.
        ASSERT_TRUE(tk::write_file("/etc/issue", "Welcome to \\n on \\l\n\nend\\"));
        tk::Pty pty;
        TLT_OPEN_PTY(pty);
        tlt::clear_requests();
        auto p = tlt::start_at_prompt(pty);
        EXPECT_EQ(pty.transcript(), "\r\nWelcome to testhost on " + pty.line_name() + "\r\n\r\nendtesthost login: ");

        auto reqs = tlt::requests();
        // One request comes before the banner, with output flags 0; show_banner then makes two,
        // mapping on and mapping off. This is an ASSERT because the indexes below need all three.
        ASSERT_EQ(reqs.size(), 3u);
        EXPECT_EQ(reqs[0].t.c_oflag, 0u);
        EXPECT_EQ(reqs[1].action, TCSADRAIN);
        EXPECT_EQ(reqs[1].t.c_oflag, static_cast<tcflag_t>(OPOST | ONLCR));
        EXPECT_EQ(reqs[2].action, TCSADRAIN);
        EXPECT_EQ(reqs[2].t.c_oflag, 0u);
        termios now{};
        // On Linux the master side reports the settings of the line itself.
        ASSERT_EQ(::tcgetattr(pty.master(), &now), 0);
        EXPECT_EQ(now.c_oflag, 0u) << "the prompt is written without output processing";
    });
}

TEST(Banner, WhichFileIsShown)
{
    TK_REQUIRE_ROOT();
    // -i wins on either side of -f, the last of two -f counts, and a missing file leaves just the
    // line break and the prompt.
    struct Case {
        std::vector<std::string> options;
        std::string banner;
    } cases[] = {
        {{}, "issue\r\n"},
        {{"-i"}, ""},
        {{"-f", "/etc/other"}, "other\r\n"},
        {{"-f", "/etc/other", "-i"}, ""},
        {{"-i", "-f", "/etc/other"}, ""},
        {{"-f", "/etc/other", "-f", "/etc/issue"}, "issue\r\n"},
        {{"-f", "/etc/missing"}, ""},  // skipped without a message
    };
    tk::in_sandbox([&](tk::Sandbox& sb) {
        ASSERT_TRUE(tk::write_file("/etc/issue", "issue\n"));
        ASSERT_TRUE(tk::write_file("/etc/other", "other\n"));
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.options));
            tk::Pty pty;
            TLT_OPEN_PTY(pty);
            auto p = tlt::start_at_prompt(pty, c.options);
            EXPECT_EQ(pty.transcript(), "\r\n" + c.banner + "testhost login: ");
        }
        // Checked once after the loop, so it covers each case, the missing file included.
        EXPECT_TRUE(sb.syslog().messages().empty());
    });
}

}  // namespace
