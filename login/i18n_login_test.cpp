// The login program with a message catalogue: sound translations are
// shown, translations that would read other arguments are not.
#include <string>

#include "catalogue_test_support.h"
#include "login_test_support.h"
#include "testkit.h"

namespace {

using login_test::answer;

TEST(LoginCatalogue, TranslationsThatReadOtherArgumentsFallBackToTheOriginal)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(login_test::write_login_site("LOGIN_RETRIES 1\n", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice());
        ASSERT_TRUE(login_test::install_catalogue({
            // An argument position, of the right type.
            {"%s login: ", "%1$s anmelden: "},
            // A sound translation.
            {"Login incorrect", "Anmeldung falsch"},
            // A garbled conversion that reads no argument at all.
            {"Maximum number of tries exceeded (%u)\n", "Zu viele Versuche (%5-u)\n"},
        }));
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = login_test::start_login(pty, {}, login_test::catalogue_env());
        ASSERT_TRUE(answer(pty, "alice", "wrong")) << pty.transcript();
        ASSERT_TRUE(pty.expect("\r\nAnmeldung falsch\r\n")) << pty.transcript();
        ASSERT_TRUE(pty.expect("Maximum number of tries exceeded (1)\r\n")) << pty.transcript();
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
    });
}

}  // namespace
