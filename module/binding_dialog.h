// What the key and the mouse bindings dialogs share. Each keeps working
// copies of the shell's bindings, shown as rows of a binding list whose
// values name them ("k3", "m0", "w2"; valid until the next rebuild), an
// action list of the shell's actions ("%d %d" values), a parameters entry
// and buttons. The current binding is the chosen row's; it takes the
// chosen action and parameters when it is committed, before another
// becomes current, before a capture and before apply. Add and Modify
// start a capture; nothing reaches the shell's configuration before apply.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "capture.h"
#include "entry_text.h"
#include "frozen_list.h"
#include "records.h"
#include "shared_string.h"

namespace zdm {

// The fields of a working copy that committing it changes.
struct BindingFields {
    int* context = nullptr;  // none: the dialog does not edit contexts
    const char** action = nullptr;
    const char** params = nullptr;
    explicit operator bool() const { return action != nullptr; }
};

// Where the two dialogs differ while they run the same steps.
struct BindingDialogLook {
    const char* frame_title;  // of the binding list's frame (translated)
    const char* add_icon;     // of "Add Binding" and "Delete Binding"; none: no icon
    const char* delete_icon;
    int action_list_height;     // minimum height of the action list (width 200)
    int side_columns;           // columns the frames beside the list span
    const char* value_letters;  // first letters of the binding rows' values, one per list
    size_t value_size;          // the buffer a binding row's value is cut to
    bool updates_add_button;    // updating the buttons enables "Add Binding" too
    void (*ungrab)();           // the shell's grabs that apply lifts meanwhile
    void (*grab)();
};

struct BindingDialog {
    BindingDialog(zd_config_dialog* cfd, const BindingDialogLook& look, const CapturePrompt& prompt);
    BindingDialog(const BindingDialog&) = delete;
    BindingDialog& operator=(const BindingDialog&) = delete;
    // A capture still running would leave handlers pointing at freed data.
    virtual ~BindingDialog() { capture.end(); }

    zd_widget* create_widgets(zd_canvas* canvas);
    int apply();

    // What each dialog does its own way.
    // The working copy a binding row value names, or none.
    virtual BindingFields lookup(const char* value) = 0;
    // Sorts the working copies and refills the binding list with `Rows`.
    virtual void rebuild() = 0;
    // Frees the working copy a binding row value names, if any.
    virtual void erase(const char* value) = 0;
    virtual void clear_bindings() = 0;
    virtual void append_defaults() = 0;
    virtual void write_config(zd_config* config) = 0;
    // Widgets below the parameters, in the table beside the list.
    virtual void add_side_widgets(zd_widget*) {}
    // Shows the current binding's context, where the dialog has one.
    virtual void context_update() {}

    void commit_current();
    // Add (true) and Modify: the next capture adds a binding or changes
    // the current one; a capture already running only learns which.
    void add_or_modify(bool add);
    void buttons_update();
    void params_clear();  // empties and disables the parameters entry
    bool names_binding(const char* value) const;
    // The row that shows the working copy at `index` of the list `letter`
    // names, as the last rebuild numbered it (headers counted); -1 for none.
    int row_of(char letter, size_t index) const;

    // Refills the binding list: frozen while it lasts, then finished,
    // thawed, and "Delete All" enabled exactly when it has rows.
    class Rows {
    public:
        explicit Rows(BindingDialog& d);
        Rows(const Rows&) = delete;
        Rows& operator=(const Rows&) = delete;
        ~Rows();
        void header(const char* text);
        // Appends the row of the working copy at the next index of the
        // list `letter` names, with its value and handler.
        void binding(zd_widget* icon, const char* label, char letter);

    private:
        BindingDialog& d_;
        std::optional<FrozenList> frozen_;
        int count_ = 0;
    };

    const BindingDialogLook& look;
    zd_config_dialog* const cfd;
    zd_canvas* canvas = nullptr;
    SharedString binding_value;  // written by the binding list
    SharedString action_value;   // written by the action list
    SharedString current;        // row value of the current binding
    EntryText params_text;       // kept by the parameters entry
    int context = ZD_BINDING_CONTEXT_ANY;  // kept by a dialog's context radios
    bool adding = false;
    Capture capture;
    zd_widget* binding_list = nullptr;
    zd_widget* action_list = nullptr;
    zd_widget* params_entry = nullptr;
    zd_widget* add_button = nullptr;
    zd_widget* delete_button = nullptr;
    zd_widget* modify_button = nullptr;
    zd_widget* delete_all_button = nullptr;
    std::vector<int> action_headers;  // the header rows of the action list

private:
    void binding_chosen();
    void show_action_of_current();
    void params_update();
    void delete_chosen();
    void delete_all();
    void restore_defaults();
    void show_no_binding();
    zd_widget* button(zd_widget* frame, const char* label, const char* icon, zd_widget_cb func, int col,
                      int row, int span, bool disabled);

    std::vector<int> rows_[2];  // row of each working copy, per list
};

// Sorts `list` by `compare` (negative, zero or positive) over the keys that
// `key_of` makes, once per copy, in one contiguous array with the copies'
// indexes, so the sort does not chase pointers; then the copies are put
// in their places by swapping them along each cycle of the new order.
// Copies whose keys compare equal keep their order. `follow`, when given,
// is an index that moves with its copy.
template <typename Record, typename KeyOf, typename Compare>
void sort_records(std::vector<WorkingCopy<Record>>& list, KeyOf key_of, Compare compare, size_t* follow = nullptr)
{
    using Key = decltype(key_of(*list.front()));
    std::vector<std::pair<Key, size_t>> keys;
    keys.reserve(list.size());
    for (size_t i = 0; i < list.size(); i++)
        keys.emplace_back(key_of(*list[i]), i);
    auto before = [&compare](const auto& a, const auto& b) { return compare(a.first, b.first) < 0; };
    // A list already in order, as applying a dialog leaves the
    // configuration, stays as it is: one pass instead of a sort.
    if (std::is_sorted(keys.begin(), keys.end(), before))
        return;
    std::stable_sort(keys.begin(), keys.end(), before);
    // keys[i].second is the old index of the copy that goes to i.
    for (size_t i = 0; follow && i < keys.size(); i++)
        if (keys[i].second == *follow) {
            *follow = i;
            follow = nullptr;
        }
    for (size_t i = 0; i < keys.size(); i++) {
        size_t j = i;
        while (keys[j].second != i) {
            size_t from = keys[j].second;
            swap(list[j], list[from]);
            keys[j].second = j;
            j = from;
        }
        keys[j].second = j;
    }
}

// The display names of the modifier bits set in `modifiers`, in the order
// of `names`, joined by " + "; other bits are never shown.
struct ModifierName {
    unsigned bit;
    const char* name;
};
std::string modifier_text(unsigned modifiers, const ModifierName (&names)[4], bool translated);

}  // namespace zdm
