// The shell's binding records and the dialogs' working copies of them.
// The configuration's records are calloc'ed C records whose strings are
// shared-string references, freed with their strings. A dialog keeps its
// working copies by value, side by side, each holding its own references;
// on apply it hands new records back to the configuration and the live
// bindings.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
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

// A record of the configuration's kind.
template <typename Record>
using RecordPtr = std::unique_ptr<Record, RecordFree>;

template <typename Record>
RecordPtr<Record> new_record()
{
    return RecordPtr<Record>(static_cast<Record*>(std::calloc(1, sizeof(Record))));
}

// A dialog's working copy: a record kept by value, zero-filled when made,
// whose string references go with it.
template <typename Record>
class WorkingCopy {
public:
    WorkingCopy() = default;
    WorkingCopy(WorkingCopy&& o) noexcept : r_(std::exchange(o.r_, Record{})) {}
    WorkingCopy& operator=(WorkingCopy&& o) noexcept
    {
        std::swap(r_, o.r_);  // what this held goes with `o`
        return *this;
    }
    ~WorkingCopy() { release_strings(&r_); }
    friend void swap(WorkingCopy& a, WorkingCopy& b) noexcept { std::swap(a.r_, b.r_); }
    Record* get() { return &r_; }
    const Record* get() const { return &r_; }
    Record* operator->() { return &r_; }
    const Record* operator->() const { return &r_; }
    Record& operator*() { return r_; }
    const Record& operator*() const { return r_; }

private:
    Record r_{};
};

// The position of `b` in `list`; the list's size when it is not there.
template <typename Record>
size_t index_of(const std::vector<WorkingCopy<Record>>& list, const Record* b)
{
    return std::find_if(list.begin(), list.end(), [b](const WorkingCopy<Record>& p) { return p.get() == b; }) -
           list.begin();
}

// Takes new references to the strings a copied record names (a key
// binding's key as a pooled copy of its text).
void take_strings(key_binding& r);
template <typename Record>
void take_strings(Record& r)
{
    r.action = zd_stringshare_ref(r.action);
    r.params = zd_stringshare_ref(r.params);
}

// The copy of a working copy that apply hands to the configuration; none
// for a binding that is not written (a key binding without a key cannot
// fire, and it drops empty strings).
RecordPtr<key_binding> config_copy(const key_binding& b);
template <typename Record>
RecordPtr<Record> config_copy(const Record& b)
{
    RecordPtr<Record> copy = new_record<Record>();
    if (copy) {
        *copy = b;
        take_strings(*copy);
    }
    return copy;
}

// Adds a binding to (bound) or removes it from the shell's live bindings.
void set_live(const key_binding& r, bool bound);
void set_live(const mouse_binding& r, bool bound);
void set_live(const wheel_binding& r, bool bound);
void set_live(const acpi_binding& r, bool bound);

// Appends a working copy of each record of a configuration list, in order.
template <typename Record>
void copy_config_list(const zd_list* from, std::vector<WorkingCopy<Record>>& to)
{
    to.reserve(to.size() + zd_list_count(from));
    for (zd_list_node* n = zd_list_first(from); n; n = n->next)
        if (n->data) {
            Record& b = *to.emplace_back();
            b = *static_cast<const Record*>(n->data);
            take_strings(b);
        }
}

// Apply: empties a configuration list from its head, taking each record
// out of the live bindings, then appends and binds a copy of each working
// copy, in order.
template <typename Record>
void replace_config_list(zd_list* list, const std::vector<WorkingCopy<Record>>& from)
{
    while (zd_list_node* first = zd_list_first(list)) {
        RecordPtr<Record> r(static_cast<Record*>(zd_list_remove(list, first)));
        if (r)
            set_live(*r, false);
    }
    for (const WorkingCopy<Record>& b : from) {
        RecordPtr<Record> copy = config_copy(*b);
        if (!copy)
            continue;
        set_live(*copy, true);
        zd_list_append(list, copy.release());  // the configuration owns it from now on
    }
}

}  // namespace zdm
