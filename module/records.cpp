/*
 * Supplies the steps that differ between the four kinds of binding record: releasing and taking
 * string references, copying a key binding for the configuration, and calling the matching
 * live-binding functions. The templates in records.h choose among these overloads by record type.
 */
#include "records.h"

#include "shared_string.h"

namespace zdm {

void release_strings(key_binding* r)
{
    zd_stringshare_del(r->key);
    zd_stringshare_del(r->action);
    zd_stringshare_del(r->params);
    // Cleared fields make a repeated release harmless, since deleting a null reference is ignored.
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

void take_strings(key_binding& r)
{
    // The record was copied by plain assignment, so its pointers still count as the source's
    // references. Each needs its own here, or both records would release the same one.
    r.key = zd_stringshare_add(r.key);
    r.action = zd_stringshare_ref(r.action);
    r.params = zd_stringshare_ref(r.params);
}

RecordPtr<key_binding> config_copy(const key_binding& b)
{
    // A null result makes replace_config_list() skip this binding.
    if (blank(b.key))
        return nullptr;
    RecordPtr<key_binding> copy = new_record<key_binding>();
    if (copy) {
        *copy = b;
        copy->key = zd_stringshare_add(b.key);
        copy->action = blank(b.action) ? nullptr : zd_stringshare_ref(b.action);
        copy->params = blank(b.params) ? nullptr : zd_stringshare_ref(b.params);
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
