/*
 * Holds the list of installed files that the delivery checks compare against, and turns permission
 * bits into the text a package listing shows, so that the two can be matched as strings. The list
 * is built on first use and then handed out by reference.
 */
#include "device_tree_test_support.h"

#include <sys/stat.h>

namespace delivery {

const std::vector<TreeEntry>& expected_tree()
{
    static const std::string examples = "usr/share/doc/" DELIVERY_PACKAGE_NAME "/examples/";
    // Paths have no leading "/" or "./" because they are looked up as they stand among listing
    // paths that had "./" removed.
    static const std::vector<TreeEntry> tree = {
        {"bin/login", 04755},
        {"sbin/termline", 0755},
        {"usr/bin/Dispgate", 04755},
        {"usr/sbin/linkscribe", 0755},
        {"usr/lib/zandle/modules/input_bindings/module.so", 0644},
        {"lib/systemd/system/termline@.service", 0644},
        {"lib/systemd/system/linkscribe.service", 0644},
        {"usr/share/man/man1/login.1.gz", 0644},
        {"usr/share/man/man1/Dispgate.1.gz", 0644},
        {"usr/share/man/man5/login.defs.5.gz", 0644},
        {"usr/share/man/man8/termline.8.gz", 0644},
        {"usr/share/man/man8/linkscribe.8.gz", 0644},
        {examples + "login.defs", 0644},
        {examples + "pam.d/login", 0644},
        {examples + "X11/Dispgate.config", 0644},
        {"usr/share/locale/de/LC_MESSAGES/norvik.mo", 0644},
        {"usr/share/locale/de/LC_MESSAGES/quarrytools.mo", 0644},
        // The module's German, for the shell's build to merge into its catalogue.
        {"usr/share/" DELIVERY_PACKAGE_NAME "/po/zandle/de.po", 0644},
    };
    return tree;
}

std::string mode_string(mode_t mode)
{
    std::string s = "-rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit)
        if (!(mode & (0400 >> bit)))
            s[1 + bit] = '-';
    // The special bits share the execute columns, so they go in after the loop: 04755 gives
    // "-rwxr-xr-x", then "-rwsr-xr-x". A capital marks a missing execute bit, as in "-rwSr--r--"
    // for 04644.
    if (mode & S_ISUID)
        s[3] = (mode & S_IXUSR) ? 's' : 'S';
    if (mode & S_ISGID)
        s[6] = (mode & S_IXGRP) ? 's' : 'S';
    if (mode & S_ISVTX)
        s[9] = (mode & S_IXOTH) ? 't' : 'T';
    return s;
}

}  // namespace delivery
