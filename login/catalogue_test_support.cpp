#include "catalogue_test_support.h"

#include <sys/mount.h>

#include "testkit.h"

namespace login_test {

bool install_catalogue(const std::map<std::string, std::string>& texts)
{
    std::vector<tk::CatalogueEntry> entries;
    for (const auto& [original, translation] : texts)
        entries.push_back({original, translation});
    return ::mount("catalogues", "/usr/share/locale", "tmpfs", 0, "mode=0755") == 0 &&
           tk::write_catalogue("/usr/share/locale/C.UTF-8/LC_MESSAGES/norvik.mo", entries);
}

std::vector<std::string> catalogue_env()
{
    return {"TERM=vt100", "LANG=C.UTF-8"};
}

}  // namespace login_test
