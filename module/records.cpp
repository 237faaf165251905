#include "records.h"

namespace zdm {

void release_strings(key_binding* r)
{
    zd_stringshare_del(r->key);
    zd_stringshare_del(r->action);
    zd_stringshare_del(r->params);
    r->key = r->action = r->params = nullptr;
}

void release_strings(mouse_binding* r)
{
    zd_stringshare_del(r->action);
    zd_stringshare_del(r->params);
    r->action = r->params = nullptr;
}

void release_strings(wheel_binding* r)
{
    zd_stringshare_del(r->action);
    zd_stringshare_del(r->params);
    r->action = r->params = nullptr;
}

void release_strings(acpi_binding* r)
{
    zd_stringshare_del(r->action);
    zd_stringshare_del(r->params);
    r->action = r->params = nullptr;
}

const char* ref_if_text(const char* shared)
{
    return shared && *shared ? zd_stringshare_ref(shared) : nullptr;
}

}  // namespace zdm
