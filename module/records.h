// Owning the shell's binding records: they are calloc'ed C records whose
// strings are shared-string references, freed with their strings.
#pragma once

#include <cstdlib>
#include <memory>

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

// Hands a record to a configuration list, which owns it from then on.
template <typename Record>
void append_to(zd_list* list, RecordPtr<Record> r)
{
    zd_list_append(list, r.release());
}

// Empties a configuration list from its head; `before_free` sees each
// record (to remove its live binding) before it is freed.
template <typename Record, typename Fn>
void empty_list(zd_list* list, Fn before_free)
{
    while (zd_list_node* first = zd_list_first(list)) {
        RecordPtr<Record> r(static_cast<Record*>(zd_list_remove(list, first)));
        if (r)
            before_free(*r);
    }
}

// A new reference to a string when it is present and not empty, none
// otherwise.
const char* ref_if_text(const char* shared);

}  // namespace zdm
