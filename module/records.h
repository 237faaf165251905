// Owning the shell's binding records: they are calloc'ed C records whose
// strings are shared-string references, freed with their strings. A
// dialog copies the configuration's records into working copies and, on
// apply, hands copies back to the configuration and the live bindings.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "zandle.h"

namespace zdm {

void release_strings(key_binding* r);
void release_strings(mouse_binding* r);
void release_strings(wheel_binding* r);
void release_strings(acpi_binding* r);

struct RecordFree {
    template <typename Record>
    void operator()(Record* r) const
    {
        if (r) {
            release_strings(r);
            std::free(r);
        }
    }
};

template <typename Record>
using RecordPtr = std::unique_ptr<Record, RecordFree>;

template <typename Record>
RecordPtr<Record> new_record()
{
    return RecordPtr<Record>(static_cast<Record*>(std::calloc(1, sizeof(Record))));
}

// The position of `b` in `list`; the list's size when it is not there.
template <typename Record>
size_t index_of(const std::vector<RecordPtr<Record>>& list, const Record* b)
{
    return std::find_if(list.begin(), list.end(), [b](const RecordPtr<Record>& p) { return p.get() == b; }) -
           list.begin();
}

// A dialog's working copy of a configuration record: the same fields and
// its own references to the same strings. None when out of memory.
RecordPtr<key_binding> working_copy(const key_binding& src);
RecordPtr<mouse_binding> working_copy(const mouse_binding& src);
RecordPtr<wheel_binding> working_copy(const wheel_binding& src);
RecordPtr<acpi_binding> working_copy(const acpi_binding& src);

// The copy of a working copy that apply hands to the configuration; none
// for a binding that is not written (a key binding without a key cannot
// fire, and it drops empty strings).
RecordPtr<key_binding> config_copy(const key_binding& b);
template <typename Record>
RecordPtr<Record> config_copy(const Record& b)
{
    return working_copy(b);
}

// Adds a binding to (bound) or removes it from the shell's live bindings.
void set_live(const key_binding& r, bool bound);
void set_live(const mouse_binding& r, bool bound);
void set_live(const wheel_binding& r, bool bound);
void set_live(const acpi_binding& r, bool bound);

// Appends a working copy of each record of a configuration list, in order.
template <typename Record>
void copy_config_list(const zd_list* from, std::vector<RecordPtr<Record>>& to)
{
    for (zd_list_node* n = zd_list_first(from); n; n = n->next)
        if (n->data)
            if (RecordPtr<Record> b = working_copy(*static_cast<const Record*>(n->data)))
                to.push_back(std::move(b));
}

// Apply: empties a configuration list from its head, taking each record
// out of the live bindings, then appends and binds a copy of each working
// copy, in order.
template <typename Record>
void replace_config_list(zd_list* list, const std::vector<RecordPtr<Record>>& from)
{
    while (zd_list_node* first = zd_list_first(list)) {
        RecordPtr<Record> r(static_cast<Record*>(zd_list_remove(list, first)));
        if (r)
            set_live(*r, false);
    }
    for (const RecordPtr<Record>& b : from) {
        RecordPtr<Record> copy = config_copy(*b);
        if (!copy)
            continue;
        set_live(*copy, true);
        zd_list_append(list, copy.release());  // the configuration owns it from now on
    }
}

}  // namespace zdm
