// The sample PAM service "login", installed as /etc/pam.d/login in the
// sandbox and driven through real PAM with real modules the way the login
// program drives it: a mistyped module name or a wrong control flag there
// would lock every user out of the device, or let the wrong ones in.
#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "testkit.h"

namespace {

// The sample service is tested with this one account; the wrong password in the table differs from
// this one in its last digit only.
const tk::Account kUser{"mira", "lantern-42", 1200, 1200, "Mira", "/home/mira", "/bin/sh"};

// Shared between a test and the PAM callback: the test sets the password beforehand and reads
// afterwards what the modules displayed.
struct Conversation {
    std::string password;
    std::string shown;  // text and error messages, one per line
};

// PAM calls this whenever a module has prompts or messages. It must supply one response per
// message, in the same order, and the receiver frees the array and the strings, so both come from
// the C allocator.
int answer(int count, const pam_message** messages, pam_response** responses, void* data)
{
    auto* conv = static_cast<Conversation*>(data);
    // Zeroed memory leaves resp null for the messages that need no answer.
    auto* replies = static_cast<pam_response*>(std::calloc(static_cast<size_t>(count), sizeof(pam_response)));
    if (!replies)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        switch (messages[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
        case PAM_PROMPT_ECHO_ON:
            // Any prompt gets the password, with or without echo; the user name is already given
            // to pam_start(), so it should not be asked for.
            replies[i].resp = ::strdup(conv->password.c_str());
            break;
        default:
            conv->shown += std::string(messages[i]->msg ? messages[i]->msg : "") + "\n";
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

// pam_unix pauses after a failure through the application's delay hook.
void no_delay(int, unsigned, void*) {}

// unique_ptr does not call this for a null handle, so a failed pam_start() needs no special case.
struct PamEnd {
    void operator()(pam_handle_t* h) const { pam_end(h, PAM_SUCCESS); }
};
using PamHandle = std::unique_ptr<pam_handle_t, PamEnd>;

// One PAM conversation from start to end. PAM keeps the address of `conversation`, so an object
// must stay where it was constructed. `handle` is declared last and therefore destroyed first,
// which lets pam_end() run while the conversation still exists.
struct Transaction {
    Conversation conversation;
    pam_conv conv{answer, &conversation};
    PamHandle handle;

    explicit Transaction(const std::string& password)
    {
        conversation.password = password;
        pam_handle_t* h = nullptr;
        // On failure the handle stays null, which the tests check through get() before they go on.
        if (pam_start("login", kUser.name.c_str(), &conv, &h) == PAM_SUCCESS)
            handle.reset(h);
        if (handle) {
            pam_set_item(h, PAM_TTY, "/dev/tty1");
            // Without this hook libpam would really sleep after the wrong password.
            pam_set_item(h, PAM_FAIL_DELAY, reinterpret_cast<const void*>(&no_delay));
        }
    }
    pam_handle_t* get() const { return handle.get(); }
};

// Must run inside the sandbox and before a Transaction is made, because pam_start() looks up the
// "login" service.
void install_sample_and_user()
{
    auto sample = tk::read_file(DIST_SOURCE_DIR "/pam.d/login");
    ASSERT_TRUE(sample);
    ASSERT_TRUE(tk::write_pam_service("login", *sample));
    ASSERT_TRUE(tk::add_group(kUser.name, kUser.gid));
    ASSERT_TRUE(tk::add_account(kUser));
}

struct AuthCase {
    const char* what;
    const char* password;
    bool nologin;          // /etc/nologin exists
    bool pre_authenticated;  // login -f: account management without authentication
    bool accepted;
};

// The pre-authenticated row with /etc/nologin shows that account management refuses by itself:
// authentication, which could also have refused, is skipped there.
const AuthCase kAuthCases[] = {
    {"right password", "lantern-42", false, false, true},
    {"wrong password", "lantern-43", false, false, false},
    {"right password while /etc/nologin exists", "lantern-42", true, false, false},
    {"pre-authenticated while /etc/nologin exists", "", true, true, false},
    {"pre-authenticated", "", false, true, true},
};

TEST(LoginPamSample, AcceptsOnlyTheRightPasswordAndNobodyButRootDuringNologin)
{
    TK_REQUIRE_ROOT();
    for (const auto& c : kAuthCases) {
        SCOPED_TRACE(c.what);
        tk::in_sandbox([&](tk::Sandbox&) {
            install_sample_and_user();
            if (c.nologin) {
                ASSERT_TRUE(tk::write_file("/etc/nologin", "Down for maintenance until noon.\n"));
            }
            Transaction t(c.password);
            ASSERT_TRUE(t.get()) << "pam_start failed";
            // Account management runs only after success so far. "lantern-43" should stop at
            // pam_authenticate(), and its error is then the final result.
            int result = c.pre_authenticated ? PAM_SUCCESS : pam_authenticate(t.get(), 0);
            if (result == PAM_SUCCESS)
                result = pam_acct_mgmt(t.get(), 0);
            if (c.accepted) {
                EXPECT_EQ(result, PAM_SUCCESS) << pam_strerror(t.get(), result);
            } else {
                // The exact code is left open, since it depends on which module refuses.
                EXPECT_NE(result, PAM_SUCCESS);
            }
            if (c.nologin) {
                // Being turned away is not enough: the text of the file has to reach the user
                // through the conversation.
                EXPECT_NE(t.conversation.shown.find("Down for maintenance"), std::string::npos)
                    << t.conversation.shown;
            }
        });
    }
}

TEST(LoginPamSample, OpensASessionWithTheSiteEnvironmentAndAQuietMessageOfTheDay)
{
    TK_REQUIRE_ROOT();
    // The cast gives both list elements the type int, which the braced list needs.
    for (int flags : {0, static_cast<int>(PAM_SILENT)}) {
        SCOPED_TRACE(flags ? "silent session" : "ordinary session");
        tk::in_sandbox([&](tk::Sandbox&) {
            install_sample_and_user();
            ASSERT_TRUE(tk::write_file("/etc/environment", "SITE_NAME=device-lab\n"));
            ASSERT_TRUE(tk::write_file("/etc/motd", "Welcome to the device.\n"));
            Transaction t(kUser.password);
            ASSERT_TRUE(t.get());
            // Each step relies on the one before, so a failure ends this run instead of producing
            // misleading errors later.
            ASSERT_EQ(pam_authenticate(t.get(), 0), PAM_SUCCESS);
            ASSERT_EQ(pam_acct_mgmt(t.get(), 0), PAM_SUCCESS);
            int opened = pam_open_session(t.get(), flags);
            ASSERT_EQ(opened, PAM_SUCCESS) << pam_strerror(t.get(), opened);
            EXPECT_EQ(pam_setcred(t.get(), PAM_ESTABLISH_CRED), PAM_SUCCESS);

            bool site_variable = false;
            // pam_getenvlist() hands over a copy: each string and then the array must be freed by
            // the caller.
            if (char** env = pam_getenvlist(t.get())) {
                for (char** e = env; *e; ++e) {
                    site_variable = site_variable || std::strcmp(*e, "SITE_NAME=device-lab") == 0;
                    std::free(*e);
                }
                std::free(env);
            }
            EXPECT_TRUE(site_variable);
            bool motd_shown = t.conversation.shown.find("Welcome to the device.") != std::string::npos;
            // Works both ways: with flags 0 the message must appear, with PAM_SILENT it must not.
            EXPECT_EQ(motd_shown, flags == 0) << t.conversation.shown;
            EXPECT_EQ(pam_close_session(t.get(), 0), PAM_SUCCESS);
        });
    }
}

}  // namespace
