// The session environment end to end, from an unprivileged caller of the
// set-user-ID program.
#include <string>
#include <vector>

#include "records_site_test_support.h"
#include "testkit.h"

namespace {

using Strings = std::vector<std::string>;

// Every name the C library drops from a set-user-ID program's environment
// (MALLOC_ stands for all its allocator tunables), the loader's among them.
const Strings secure_mode_names = {
    "GCONV_PATH", "GETCONF_DIR",      "GLIBC_TUNABLES", "HOSTALIASES",   "LOCALDOMAIN",     "LOCPATH",
    "MALLOC_CHECK_", "MALLOC_ARENA_MAX", "MALLOC_TRACE", "MALLOC_PERTURB_", "NIS_PATH",        "NLSPATH",
    "RESOLV_HOST_CONF", "RES_OPTIONS", "TMPDIR",          "TZDIR",          "LD_PRELOAD",      "LD_AUDIT",
};

TEST(LoginEnvironment, UnprivilegedCallerCannotSetSecureModeNames)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(login_test::write_login_site("", tk::pam_stack_unix()));
        ASSERT_TRUE(login_test::add_alice());
        login_test::LineStart start;
        start.program = tk::install_setuid_copy(tk::built_program("login"));
        ASSERT_FALSE(start.program.empty());
        start.uid = 1000;
        Strings args = {"alice"};
        std::string refusals;
        for (const auto& name : secure_mode_names) {
            args.push_back(name + "=/home/alice/x");
            refusals += "You may not change $" + name + "\r\n";
        }
        // Ordinary names, also those that only begin like a refused one.
        args.insert(args.end(), {"FOO=bar", "TMPDIRS=ok"});

        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = login_test::start_on_line(pty, args, start);
        EXPECT_TRUE(pty.expect(refusals)) << pty.transcript();
        ASSERT_TRUE(login_test::answer(pty, "", login_test::password)) << pty.transcript();
        auto r = login_test::take_recording();
        ASSERT_TRUE(r) << pty.transcript();
        EXPECT_EQ(r->ruid, 1000u);
        for (const auto& name : secure_mode_names)
            EXPECT_FALSE(r->getenv(name)) << name;
        EXPECT_EQ(r->getenv("FOO"), "bar");
        EXPECT_EQ(r->getenv("TMPDIRS"), "ok");
        EXPECT_TRUE(p.wait().exited);
    });
}

}  // namespace
