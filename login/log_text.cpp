#include "log_text.h"

#include <locale.h>

#include <cstring>

namespace {

// The "C" locale as the calling thread's locale for the scope's lifetime
// (the process's own locale stays as it is). Catalogue lookups follow the
// thread's locale, so texts looked up meanwhile are the untranslated ones;
// those are constants of their libraries and outlive the scope. Without
// memory for the locale object nothing changes.
class CLocaleScope {
public:
    CLocaleScope()
        : c_(::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0))),
          previous_(c_ != static_cast<locale_t>(0) ? ::uselocale(c_) : static_cast<locale_t>(0))
    {
    }
    ~CLocaleScope()
    {
        if (c_ == static_cast<locale_t>(0))
            return;
        ::uselocale(previous_);
        ::freelocale(c_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t c_;
    locale_t previous_;
};

}  // namespace

const char* log_strerror(int errnum)
{
    CLocaleScope c;
    return std::strerror(errnum);
}

const char* log_pam_strerror(pam_handle_t* handle, int result)
{
    CLocaleScope c;
    return ::pam_strerror(handle, result);
}
