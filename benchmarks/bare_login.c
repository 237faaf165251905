/* The floor the login program is measured against: the least a console
 * login must do, with nothing of the login program's own. It makes the
 * same PAM calls in the same order, forks, gives the session child the
 * user's identity and starts the user's shell, and waits for it to close
 * the session. No definitions file, no records, no environment rules, no
 * messages of its own.
 *
 *   bare_login NAME
 *
 * Exits with 0 after the session, 1 when a step fails. */
#include <grp.h>
#include <pwd.h>
#include <security/pam_appl.h>
#include <security/pam_misc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

static pam_handle_t* pam;

static void check(int result)
{
    if (result != PAM_SUCCESS) {
        fprintf(stderr, "bare_login: %s\n", pam_strerror(pam, result));
        pam_end(pam, result);
        exit(1);
    }
}

int main(int argc, char** argv)
{
    if (argc < 2 || geteuid() != 0) {
        fputs("usage: bare_login NAME (as root)\n", stderr);
        return 1;
    }
    const char* tty = ttyname(0);
    struct pam_conv conversation = {misc_conv, NULL};
    if (pam_start("login", argv[argc - 1], &conversation, &pam) != PAM_SUCCESS)
        return 1;
    check(pam_set_item(pam, PAM_RHOST, ""));
    check(pam_set_item(pam, PAM_TTY, tty ? tty : "UNKNOWN"));
    check(pam_set_item(pam, PAM_USER_PROMPT, "login: "));
    check(pam_authenticate(pam, 0));
    check(pam_acct_mgmt(pam, 0));
    check(pam_open_session(pam, 0));

    const void* item = NULL;
    check(pam_get_item(pam, PAM_USER, &item));
    const struct passwd* found = item ? getpwnam(item) : NULL;
    if (found == NULL)
        return 1;
    const uid_t uid = found->pw_uid;
    const gid_t gid = found->pw_gid;
    char* const home = strdup(found->pw_dir);
    char* const shell = strdup(found->pw_shell);
    if (home == NULL || shell == NULL || setgid(gid) != 0 || initgroups(found->pw_name, gid) != 0)
        return 1;
    check(pam_setcred(pam, PAM_ESTABLISH_CRED));

    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        if (setuid(uid) != 0 || chdir(home) != 0)
            _exit(1);
        char** pam_env = pam_getenvlist(pam);
        for (char** entry = pam_env; entry && *entry; ++entry)
            putenv(*entry);
        const char* base = strrchr(shell, '/');
        char login_name[256];
        snprintf(login_name, sizeof login_name, "-%s", base ? base + 1 : shell);
        execl(shell, login_name, (char*)NULL);
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    const int closed = pam_close_session(pam, 0);
    pam_end(pam, closed);
    return 0;
}
