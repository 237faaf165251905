// The definitions reader: number forms, booleans, line syntax, unknown keys
// and an unreadable file.
#include "defs.h"

#include <sys/stat.h>
#include <syslog.h>

#include <climits>
#include <cstring>

#include "log.h"
#include "login_test_support.h"
#include "testkit.h"

namespace {

// The cases sit on the edges of the rules: 2147483647 passes and 2147483648 does not. A leading 0x
// selects base 16 (0X1f is 31) and a leading 0 base 8 (010 is 8), so "08" fails at its second
// digit. Blanks are accepted in front, as in " 7", but not behind, as in "7 ".
TEST(ParseNumbers, SignedThirtyTwoBitWithAutomaticBase)
{
    struct Case {
        const char* text;
        bool ok;
        long value;
    } cases[] = {
        {"5", true, 5},           {"0x10", true, 16},       {"0X1f", true, 31},
        {"010", true, 8},         {"0", true, 0},           {" 7", true, 7},
        {"-3", true, -3},         {"+4", true, 4},          {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"2147483648", false, 0}, {"99999999999", false, 0}, {"5x", false, 0},
        {"", false, 0},           {"08", false, 0},          {"7 ", false, 0},
        {"0x", false, 0},         {"yes", false, 0},
    };
    for (const auto& c : cases) {
        // A start value that no case expects shows whether a refused text left `out` untouched.
        long out = 12345;
        EXPECT_EQ(parse_long(c.text, &out), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(out, c.ok ? c.value : 12345) << "'" << c.text << "'";
    }
}

// The upper edge is 4294967295, in decimal or as 0xffffffff; one more is refused, and "-1" is
// refused rather than wrapped round to that maximum.
TEST(ParseNumbers, UnsignedThirtyTwoBit)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    } cases[] = {
        {"38400", true, 38400}, {"4294967295", true, UINT32_MAX}, {"0xffffffff", true, UINT32_MAX},
        {"4294967296", false, 0}, {"-1", false, 0}, {"9600baud", false, 0}, {"", false, 0},
    };
    for (const auto& c : cases) {
        uint32_t out = 7;
        EXPECT_EQ(parse_ulong32(c.text, &out), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(out, c.ok ? c.value : 7u) << "'" << c.text << "'";
    }
}

// A file with every form the reader has to tell apart.
const char* const defs_fixture =
    "# comment line\n"
    "   \t\n"
    "LOGIN_RETRIES 5\n"
    "  LOGIN_TIMEOUT\t\t0x10   \r\n"
    "HUSHLOGIN_FILE \".hushlogin\" trailing words\n"
    "TTYTYPE_FILE \"/etc/tty type\n"
    "ENV_PATH PATH=/usr/local/bin:/bin\n"
    "ENV_SUPATH \"\"\n"
    "FAKE_SHELL\n"
    "TTYGROUP    \n"
    "MOTD_FILE /etc/motd\n"
    "FTMP_FILE /var/log/btmp # not a comment\n"
    "TTYPERM 0600\n"
    "TTYPERM 0620\n"
    "FAILLOG_ENAB YES\n"
    "LOG_OK_LOGINS true\n";

TEST(LoginDefs, ReadsTheFileOnFirstRequest)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        ASSERT_TRUE(tk::write_file(login_defs_path, defs_fixture));
        open_login_log();
        // Capturing starts before the first request, because the message about the unknown key is
        // printed while that request loads the file. The text is taken before the later requests
        // run, so it holds only what loading printed.
        login_test::CaptureFd err(2);
        const char* retries = def_string("LOGIN_RETRIES");
        const std::string messages = err.text();

        EXPECT_STREQ(retries, "5");
        // The line holds 0x10 between tabs, blanks and a carriage return; all of these are
        // stripped and the rest converts as hexadecimal to 16.
        EXPECT_EQ(def_count("LOGIN_TIMEOUT", 60), 16);
        EXPECT_STREQ(def_string("HUSHLOGIN_FILE"), ".hushlogin");
        EXPECT_STREQ(def_string("TTYTYPE_FILE"), "/etc/tty type") << "an open quote runs to the end";
        EXPECT_STREQ(def_string("ENV_PATH"), "PATH=/usr/local/bin:/bin");
        EXPECT_STREQ(def_string("ENV_SUPATH"), "") << "two quotes give an empty value";
        EXPECT_EQ(def_string("FAKE_SHELL"), nullptr) << "a key without a value is ignored";
        EXPECT_EQ(def_string("TTYGROUP"), nullptr) << "trailing blanks are no value";
        EXPECT_STREQ(def_string("FTMP_FILE"), "/var/log/btmp # not a comment");
        // The file sets 0600 and then 0620; the leading 0 makes the text octal, so the result
        // equals the octal literal 0620.
        EXPECT_EQ(def_long("TTYPERM", 0600), 0620) << "the last occurrence wins";
        EXPECT_TRUE(def_bool("FAILLOG_ENAB"));
        EXPECT_FALSE(def_bool("LOG_OK_LOGINS"));
        EXPECT_FALSE(def_bool("DEFAULT_HOME")) << "unset";

        // The unknown key is reported while loading, and loading goes on.
        EXPECT_EQ(messages, "configuration error - unknown item 'MOTD_FILE' (notify administrator)\n");
        ASSERT_TRUE(sb.syslog().wait_for("unknown configuration item `MOTD_FILE'"));
        const auto& line = sb.syslog().lines().back();
        EXPECT_EQ(line.severity, LOG_CRIT);
        EXPECT_EQ(line.facility, LOG_AUTHPRIV);
        EXPECT_EQ(line.ident, "login");
    });
}

TEST(LoginDefs, TypedRequestsAndTheirDefaults)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        // The file must exist, or the first request would end the program. It leaves LOGIN_RETRIES
        // unset for the first case.
        ASSERT_TRUE(tk::write_file(login_defs_path, "UMASK 022\n"));
        // Each failing request prints its message again: def_long refuses what does
        // not convert, def_count also negative values.
        struct Case {
            const char* value;  // null: unset
            long as_long;
            long as_count;
            // Messages from both requests together: "-1" is good for def_long and bad for
            // def_count, which makes 1, while "5x" fails in both and makes 2.
            int messages;
        } cases[] = {
            {nullptr, 3, 3, 0}, {"5", 5, 5, 0},  {"0x10", 16, 16, 0}, {"010", 8, 8, 0},
            {"0", 0, 0, 0},     {"-1", -1, 3, 1}, {"5x", 3, 3, 2},     {"99999999999", 3, 3, 2},
        };
        // The unset case has to come first, as store_def can replace a value but not take it away.
        // Each later case overwrites the value of the one before.
        for (const auto& c : cases) {
            const std::string label = c.value ? c.value : "unset";
            if (c.value != nullptr) {
                ASSERT_EQ(store_def("LOGIN_RETRIES", c.value), 0);
            }
            login_test::CaptureFd err(2);
            EXPECT_EQ(def_long("LOGIN_RETRIES", 3), c.as_long) << label;
            EXPECT_EQ(def_count("LOGIN_RETRIES", 3), c.as_count) << label;
            std::string want;
            for (int i = 0; i < c.messages; ++i)
                want += "configuration error - cannot parse LOGIN_RETRIES value: '" + label + "'";
            EXPECT_EQ(err.text(), want) << label;
        }

        for (const char* yes : {"yes", "YES", "Yes"}) {
            ASSERT_EQ(store_def("FAILLOG_ENAB", yes), 0);
            EXPECT_TRUE(def_bool("FAILLOG_ENAB")) << yes;
        }
        // An empty value is set but still false, and the whole text must match, so "yes please" is
        // false as well.
        for (const char* no : {"true", "1", "on", "", "yes please"}) {
            ASSERT_EQ(store_def("FAILLOG_ENAB", no), 0);
            EXPECT_FALSE(def_bool("FAILLOG_ENAB")) << no;
        }
    });
}

TEST(LoginDefs, UnknownKeyInARequest)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        // The empty file makes loading silent, so the three messages come from the three calls
        // below, one each and in their order.
        ASSERT_TRUE(tk::write_file(login_defs_path, ""));
        login_test::CaptureFd err(2);
        EXPECT_EQ(def_string("MOTD_FILE"), nullptr);
        EXPECT_EQ(def_long("MAIL_CHECK", 42), 42);
        EXPECT_EQ(store_def("MOTD_FILE", "x"), -1);
        EXPECT_EQ(err.text(), "configuration error - unknown item 'MOTD_FILE' (notify administrator)\n"
                              "configuration error - unknown item 'MAIL_CHECK' (notify administrator)\n"
                              "configuration error - unknown item 'MOTD_FILE' (notify administrator)\n");
        EXPECT_TRUE(sb.syslog().wait_for("unknown configuration item `MAIL_CHECK'"));
    });
}

// Opening a directory for reading succeeds and only the read fails, so the second case reaches the
// error check after the read loop, whereas the missing file already stops at the open. Both end
// with status 1.
TEST(LoginDefs, UnreadableFileEndsTheProgram)
{
    TK_REQUIRE_ROOT();
    struct Case {
        const char* name;
        void (*prepare)();
        const char* log;
    } cases[] = {
        {"missing", [] {}, "cannot open login definitions /etc/login.defs [No such file or directory]"},
        {"directory", [] { ::mkdir(login_defs_path, 0755); },
         "cannot read login definitions /etc/login.defs [Is a directory]"},
    };
    for (const auto& c : cases) {
        tk::in_sandbox([&](tk::Sandbox& sb) {
            ::unlink(login_defs_path);
            c.prepare();
            // A child is needed because the failed load exits. It must not have loaded the
            // settings before, or def_bool would answer from the table and open no file.
            auto r = login_test::in_child([] { (void)def_bool("FAILLOG_ENAB"); });
            EXPECT_TRUE(r.status.exited && r.status.code == 1) << c.name << ": " << tk::describe(r.status);
            EXPECT_EQ(r.out, "") << c.name;
            EXPECT_EQ(r.err, "") << c.name;
            ASSERT_TRUE(sb.syslog().wait_for(c.log)) << c.name;
            EXPECT_EQ(sb.syslog().lines().back().severity, LOG_CRIT);
        });
    }
}

}  // namespace
