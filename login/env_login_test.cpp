// The session environment end to end, from an unprivileged caller of the
// set-user-ID program.
#include <dirent.h>
#include <unistd.h>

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

// A session module that calls setenv() makes the C library copy the
// array of the process environment, pointers and all. Entries the login
// program replaces afterwards (here TERM, from the module's pam_putenv)
// must not be freed while that copy may still be read, as the session
// child does when it sets the locale again.
std::string stack_with_setenv_module()
{
    return "auth required pam_permit.so\n"
           "account required pam_permit.so\n"
           "session required " + login_test::setenv_module() + "\n"
           "session required pam_permit.so\n";
}

const Strings setenv_module_caller_env = {"TERM=vt100", "LANG=C.UTF-8"};

void expect_module_session(const tk::Recording& r)
{
    EXPECT_EQ(login_test::without_sanitizer_settings(r.env),
              (Strings{"TERM=module-term", "LANG=C.UTF-8", "HOME=/home/alice", "SHELL=" + tk::recorder_program(),
                       "USER=alice", "LOGNAME=alice", "PATH=/bin:/usr/bin", "HUSHLOGIN=FALSE"}));
}

TEST(LoginEnvironment, PamModuleThatCallsSetenv)
{
    TK_REQUIRE_ROOT();
    tk::in_sandbox([](tk::Sandbox&) {
        ASSERT_TRUE(login_test::write_login_site("", stack_with_setenv_module()));
        ASSERT_TRUE(login_test::add_alice());
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        auto p = login_test::start_login(pty, {"-f", "alice"}, setenv_module_caller_env);
        auto st = p.wait();
        EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st);
        auto r = tk::wait_recording(0, 2000);
        ASSERT_TRUE(r) << pty.read_for(200);
        expect_module_session(*r);
    });
}

// Every error in the memory checker's logs, with the two innermost frames
// of its stack.
Strings memory_errors(const std::string& dir)
{
    Strings errors;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr)
        return {"no logs in " + dir};
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string text = tk::read_file(dir + "/" + e->d_name).value_or("");
        Strings lines;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            for (const char* kind : {"Invalid ", "uninitialised", "Mismatched free", "Source and destination overlap"}) {
                if (lines[i].find(kind) == std::string::npos)
                    continue;
                std::string error = lines[i];
                for (size_t k = i + 1; k < lines.size() && k <= i + 2; ++k)
                    error += "\n" + lines[k];
                errors.push_back(error);
                break;
            }
        }
    }
    ::closedir(d);
    return errors;
}

TEST(LoginEnvironment, PamModuleThatCallsSetenvUnderValgrind)
{
    TK_REQUIRE_ROOT();
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer build checks these memory accesses itself";
#endif
    const std::string valgrind = "/usr/bin/valgrind";
    if (::access(valgrind.c_str(), X_OK) != 0)
        GTEST_SKIP() << "valgrind is not installed (tools/deps installs it)";
    tk::in_sandbox([&](tk::Sandbox&) {
        ASSERT_TRUE(login_test::write_login_site("", stack_with_setenv_module()));
        ASSERT_TRUE(login_test::add_alice());
        ASSERT_TRUE(tk::make_dirs("/tmp/valgrind"));
        tk::Pty pty;
        ASSERT_TRUE(pty.open());
        tk::SpawnOptions o;
        // The session child is followed through the fork; the shell it
        // finally executes runs on its own.
        o.argv = {valgrind, "--quiet", "--log-file=/tmp/valgrind/%p", "--error-exitcode=99", "--leak-check=no",
                  tk::built_program("login"), "-f", "alice"};
        o.env = setenv_module_caller_env;
        auto p = pty.spawn(o);
        auto st = p.wait(60000);
        EXPECT_TRUE(st.exited && st.code == 0) << tk::describe(st) << pty.read_for(200);
        auto r = tk::wait_recording(0, 2000);
        ASSERT_TRUE(r) << pty.read_for(200);
        expect_module_session(*r);
        EXPECT_EQ(memory_errors("/tmp/valgrind"), Strings{});
    });
}

}  // namespace
