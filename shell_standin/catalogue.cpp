#include "catalogue.h"

#include <libintl.h>

#include <clocale>

namespace zdh {

void use_shell_catalogue(const std::string& locale_dir)
{
    std::setlocale(LC_ALL, "");
    // Numbers in scripts ("scale 1.5") and in what is printed keep the C form.
    std::setlocale(LC_NUMERIC, "C");
    bindtextdomain(shell_text_domain, locale_dir.c_str());
    textdomain(shell_text_domain);
}

}  // namespace zdh
