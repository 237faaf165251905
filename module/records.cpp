#include "records.h"

#include "shared_string.h"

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

namespace {

// A new record with the fields of `src` and new references to its action
// and parameters (a key binding's key is the caller's to set).
template <typename Record>
RecordPtr<Record> copy_fields(const Record& src)
{
    RecordPtr<Record> b = new_record<Record>();
    if (b) {
        *b = src;
        b->action = zd_stringshare_ref(src.action);
        b->params = zd_stringshare_ref(src.params);
    }
    return b;
}

// A new reference to a string when it is present and not empty, none
// otherwise.
const char* ref_if_text(const char* shared)
{
    return blank(shared) ? nullptr : zd_stringshare_ref(shared);
}

}  // namespace

RecordPtr<key_binding> working_copy(const key_binding& src)
{
    RecordPtr<key_binding> b = copy_fields(src);
    if (b)
        b->key = zd_stringshare_add(src.key);
    return b;
}

RecordPtr<mouse_binding> working_copy(const mouse_binding& src)
{
    return copy_fields(src);
}

RecordPtr<wheel_binding> working_copy(const wheel_binding& src)
{
    return copy_fields(src);
}

RecordPtr<acpi_binding> working_copy(const acpi_binding& src)
{
    return copy_fields(src);
}

RecordPtr<key_binding> config_copy(const key_binding& b)
{
    if (blank(b.key))
        return nullptr;
    RecordPtr<key_binding> copy = new_record<key_binding>();
    if (copy) {
        copy->context = b.context;
        copy->modifiers = b.modifiers;
        copy->any_mod = b.any_mod;
        copy->key = zd_stringshare_add(b.key);
        copy->action = ref_if_text(b.action);
        copy->params = ref_if_text(b.params);
    }
    return copy;
}

void set_live(const key_binding& r, bool bound)
{
    (bound ? zd_bindings_key_add : zd_bindings_key_del)(r.context, r.key, r.modifiers, r.any_mod, r.action, r.params);
}

void set_live(const mouse_binding& r, bool bound)
{
    (bound ? zd_bindings_mouse_add : zd_bindings_mouse_del)(r.context, r.button, r.modifiers, r.any_mod, r.action,
                                                            r.params);
}

void set_live(const wheel_binding& r, bool bound)
{
    (bound ? zd_bindings_wheel_add : zd_bindings_wheel_del)(r.context, r.direction, r.z, r.modifiers, r.any_mod,
                                                            r.action, r.params);
}

void set_live(const acpi_binding& r, bool bound)
{
    (bound ? zd_bindings_acpi_add : zd_bindings_acpi_del)(r.context, r.type, r.status, r.action, r.params);
}

}  // namespace zdm
