// Log lines go out with the program's identity and facility, and the
// locale the program runs in survives each line.
#include "log.h"

#include <unistd.h>

#include <clocale>
#include <string>

#include "testkit.h"

namespace {

TEST(LoginLog, WritesOneLineAndRestoresTheLocale)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox& sb) {
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
        ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
        const std::string before = std::setlocale(LC_ALL, nullptr);
        open_login_log();
        login_log(LOG_NOTICE, "FAILED LOGIN (%u)%s FOR '%s', %s", 2u, " on '/dev/tty1'", "%s%n", "x");
        close_login_log();
        EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
        ASSERT_TRUE(sb.syslog().wait_for("FAILED LOGIN (2) on '/dev/tty1' FOR '%s%n', x"));
        const auto& line = sb.syslog().lines().back();
        EXPECT_EQ(line.ident, "login");
        EXPECT_EQ(line.pid, ::getpid());
        EXPECT_EQ(line.facility, LOG_AUTHPRIV);
        EXPECT_EQ(line.severity, LOG_NOTICE);
    });
}

}  // namespace
