/* Test PAM module: when it opens a session it sets a variable of the
 * process with setenv(3), which makes the C library copy the array the
 * process environment is, and puts "TERM=module-term" into the PAM
 * environment, which the login program then adds to the session in place
 * of an existing TERM entry. Every other phase succeeds without a word. */
#include <security/pam_ext.h>
#include <security/pam_modules.h>
#include <stdlib.h>

PAM_EXTERN int pam_sm_open_session(pam_handle_t* pamh, int flags, int argc, const char** argv)
{
    (void)flags;
    (void)argc;
    (void)argv;
    if (setenv("MODULE_SETENV", "set by the module", 1) != 0)
        return PAM_SESSION_ERR;
    return pam_putenv(pamh, "TERM=module-term");
}

PAM_EXTERN int pam_sm_close_session(pam_handle_t* pamh, int flags, int argc, const char** argv)
{
    (void)pamh;
    (void)flags;
    (void)argc;
    (void)argv;
    return PAM_SUCCESS;
}
