/*
 * Tests the policy at three levels: the splitting of one line, the reading of a whole text through
 * a memory stream, and the installed launcher acting on a policy file in a sandbox. The first two
 * are tables of input and expected result that need no privileges. The last one needs root,
 * because it starts the launcher under different user ids and looks at the ids the server ends up
 * with.
 */
#include "policy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "launch_test_support.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Takes the text by value because fmemopen works on the caller's buffer, which must be writable
// and outlive the stream. The stream is a local, so it is closed before the parameter goes away.
UserPolicy policy_of(std::string text)
{
    // A memory stream cannot be empty; a lone NUL reads as an empty line.
    if (text.empty())
        text.push_back('\0');
    std::unique_ptr<std::FILE, FileCloser> f(fmemopen(text.data(), text.size(), "r"));
    EXPECT_TRUE(f);
    // ANYBODY is the value furthest from the default, so a stream that failed to open cannot pass
    // for a correct ROOTONLY.
    return f ? read_user_policy(f.get()) : UserPolicy::ANYBODY;
}

// Lets a failed comparison print the policy's word instead of a bare number.
const char* name(UserPolicy p)
{
    switch (p) {
    case UserPolicy::ROOTONLY: return "ROOTONLY";
    case UserPolicy::CONSOLE: return "CONSOLE";
    case UserPolicy::ANYBODY: return "ANYBODY";
    }
    return "?";
}

TEST(PolicyLine, SplitsKeyAndValue)
{
    // The key ends at the first character outside its set. In "allowed_users: anybody" the colon
    // is not the expected "=", so the key is found but the value stays empty; a line starting with
    // "#" or "=" has no key at all.
    struct Case {
        const char* line;
        bool found;
        const char* key;
        const char* value;
    } cases[] = {
        {"allowed_users=console\n", true, "allowed_users", "console"},
        {"  Allowed_Users \t=\t any body   \n", true, "Allowed_Users", "any body"},
        {"allowed_users = console-only # comment\n", true, "allowed_users", "console-only"},
        {"allowed_users=anybody;rootonly\n", true, "allowed_users", "anybody"},
        {"allowed_users\n", true, "allowed_users", ""},
        {"allowed_users =\n", true, "allowed_users", ""},
        {"allowed_users: anybody\n", true, "allowed_users", ""},
        {"# allowed_users=anybody\n", false, "", ""},
        {"\n", false, "", ""},
        {"", false, "", ""},
        {"=anybody\n", false, "", ""},
    };
    for (const Case& c : cases) {
        PolicyEntry e;
        EXPECT_EQ(parse_policy_line(c.line, e), c.found) << c.line;
        // On a false return the entry is not filled in, so its fields are compared only when a key
        // was found.
        if (c.found) {
            EXPECT_EQ(e.key, c.key) << c.line;
            EXPECT_EQ(e.value, c.value) << c.line;
        }
    }
}

TEST(PolicyLine, ValueIsCutAt256Characters)
{
    // 307 characters in all: the cut keeps "anybody" and 249 of the 300 "x".
    const std::string value = "anybody" + std::string(300, 'x');
    PolicyEntry e;
    ASSERT_TRUE(parse_policy_line(("allowed_users=" + value).c_str(), e));
    EXPECT_EQ(e.value, value.substr(0, 256));
}

TEST(PolicyFile, LastAllowedUsersLineDecides)
{
    // "#" + 1021 characters + "a" fills the 1023-character piece exactly.
    const std::string split_key = "#" + std::string(1021, 'x') + "allowed_users=anybody\n";
    // Here "#" and 1022 characters fill the first piece, so the second begins with the whole key
    // and counts as a line of its own: ANYBODY. With split_key the second piece begins with
    // "llowed_users", which is not the key, and the result stays ROOTONLY.
    const std::string next_piece = "#" + std::string(1022, 'x') + "allowed_users=anybody\n";
    // 1522 characters with the newline. The first piece gives "console" once its trailing blanks
    // are cut; the second, 498 blanks and the newline, has no key and so leaves CONSOLE in place.
    const std::string long_value = "allowed_users=console" + std::string(1500, ' ') + "\n";
    struct Case {
        std::string text;
        UserPolicy expected;
    } cases[] = {
        {"", UserPolicy::ROOTONLY},
        {"\n\n", UserPolicy::ROOTONLY},
        {"allowed_users=console\n", UserPolicy::CONSOLE},
        {"ALLOWED_USERS = Console\n", UserPolicy::CONSOLE},
        {"  allowed_users\t=  cOnSoLe   \n", UserPolicy::CONSOLE},
        {"allowed_users = console-only\n", UserPolicy::CONSOLE},
        {"ALLOWED_USERS = Anybody", UserPolicy::ANYBODY},
        {"allowed_users=anybody # everyone may start the server\n", UserPolicy::ANYBODY},
        {"allowed_users=console#anybody\n", UserPolicy::CONSOLE},
        {"allowed_users=rootonly\n", UserPolicy::ROOTONLY},
        {"allowed_users = anyone\n", UserPolicy::ROOTONLY},
        {"allowed_users = nobody\n", UserPolicy::ROOTONLY},
        {"allowed_users=console\nallowed_users=anybody\n", UserPolicy::ANYBODY},
        {"allowed_users=anybody\nallowed_users=console\n", UserPolicy::CONSOLE},
        {"allowed_users=anybody\nallowed_users=\n", UserPolicy::ROOTONLY},
        {"allowed_users=anybody\nallowed_users\n", UserPolicy::ROOTONLY},
        {"#allowed_users=anybody\n", UserPolicy::ROOTONLY},
        {"allowed_users=anybody\n# allowed_users=rootonly\n", UserPolicy::ANYBODY},
        {"allowed_users=anybody\n   # allowed_users=rootonly\n", UserPolicy::ANYBODY},
        {"display_users=anybody\n", UserPolicy::ROOTONLY},
        {"allowed_users_x=anybody\n", UserPolicy::ROOTONLY},
        {"allowed_users=anybody\nnice_value=rootonly\n", UserPolicy::ANYBODY},
        {next_piece, UserPolicy::ANYBODY},
        {split_key, UserPolicy::ROOTONLY},
        {long_value, UserPolicy::CONSOLE},
    };
    // Only the first 80 characters are shown, as some of the texts run to more than a thousand.
    for (const Case& c : cases)
        EXPECT_STREQ(name(policy_of(c.text)), name(c.expected)) << "file: " << c.text.substr(0, 80);
}

TEST(PolicyFile, MissingFileMeansRootOnly)
{
    EXPECT_EQ(load_user_policy("/nonexistent/Dispgate.config"), UserPolicy::ROOTONLY);
}

// The installed program reads the policy from its fixed path.
TEST(PolicyFile, DecidesWhoStartsTheServer)
{
    TK_REQUIRE_ROOT();
    // User id 0 starts the server even without a file, as ROOTONLY admits real root. The "console"
    // case is refused because the standard input given by default is not a console.
    struct Case {
        const char* policy;  // nullptr: no file
        uid_t uid;
        bool runs_as_root;
    } cases[] = {
        {nullptr, dgtest::kUser, false},
        {nullptr, 0, true},
        {"allowed_users=anybody\n", dgtest::kUser, true},
        {"ALLOWED_USERS = Anybody # all of them\n", dgtest::kUser, true},
        {"allowed_users = anyone\n", dgtest::kUser, false},
        {"allowed_users=console\n", dgtest::kUser, false},
        {"allowed_users=rootonly\n", 0, true},
    };
    tk::in_sandbox([&](tk::Sandbox&) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.policy ? c.policy : "(no file)") + " uid " +
                                     std::to_string(c.uid);
            // Called anew for each case, before the policy is written, so that the case with no
            // file really runs without one.
            dgtest::setup_server();
            if (c.policy)
                dgtest::write_policy(c.policy);
            dgtest::LaunchOptions o;
            o.uid = c.uid;
            o.args = {":0"};
            dgtest::Launch r = dgtest::launch(o);
            if (c.runs_as_root) {
                ASSERT_TRUE(r.server) << what << ": " << r.err;
                EXPECT_EQ(r.server->euid, 0u) << what;
                // The real id stays the caller's even when the server runs as root; it is what the
                // launcher's getuid() checks go by.
                EXPECT_EQ(r.server->ruid, c.uid) << what;
            } else {
                dgtest::expect_refused(r, dgtest::kNotAuthorised, what);
            }
        }
    });
}

}  // namespace
