// Order, labels and grouping of the key binding list.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "frozen_list.h"
#include "keybind_dialog.h"
#include "translate.h"

namespace zdm {

namespace {

constexpr unsigned modifier_bits = ZD_BINDING_MODIFIER_SHIFT | ZD_BINDING_MODIFIER_CTRL |
                                   ZD_BINDING_MODIFIER_ALT | ZD_BINDING_MODIFIER_WIN;
// Labels and headers fit a 256-byte buffer.
constexpr size_t text_limit = 255;

void append_bounded(std::string& s, const char* text)
{
    size_t room = text_limit - std::min(text_limit, s.size());
    s.append(text, std::min(room, std::strlen(text)));
}

// The set modifiers, always in the order CTRL, ALT, SHIFT, WIN.
std::string modifier_text(unsigned modifiers)
{
    static const struct {
        unsigned bit;
        const char* name;
    } names[] = {
        {ZD_BINDING_MODIFIER_CTRL, N_("CTRL")},
        {ZD_BINDING_MODIFIER_ALT, N_("ALT")},
        {ZD_BINDING_MODIFIER_SHIFT, N_("SHIFT")},
        {ZD_BINDING_MODIFIER_WIN, N_("WIN")},
    };
    std::string s;
    for (const auto& n : names) {
        if (!(modifiers & n.bit))
            continue;
        if (!s.empty())
            append_bounded(s, " + ");
        append_bounded(s, tr(n.name));
    }
    return s;
}

}  // namespace

int keybind_compare(const key_binding* a, const key_binding* b)
{
    int na = std::popcount(a->modifiers & modifier_bits);
    int nb = std::popcount(b->modifiers & modifier_bits);
    if (na != nb)
        return na < nb ? -1 : 1;
    if (a->modifiers != b->modifiers)
        return a->modifiers < b->modifiers ? -1 : 1;
    size_t la = a->key ? std::strlen(a->key) : 0;
    size_t lb = b->key ? std::strlen(b->key) : 0;
    if (la != lb)
        return la < lb ? -1 : 1;
    int c = zd_util_strcmp(a->key, b->key);
    return (c > 0) - (c < 0);
}

std::string keybind_label(const key_binding* b)
{
    std::string s = modifier_text(b->modifiers);
    if (!blank(b->key)) {
        if (!s.empty())
            append_bounded(s, " + ");
        std::string key = b->key;
        key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
        append_bounded(s, key.c_str());
    }
    if (s.empty())
        append_bounded(s, tr("<None>"));
    return s;
}

std::string keybind_header(unsigned modifiers)
{
    std::string s = modifier_text(modifiers);
    if (s.empty())
        append_bounded(s, tr("Single key"));
    return s;
}

key_binding* keybind_lookup(keybind_dialog_data* d, const char* value)
{
    int i = -1;
    if (blank(value) || std::sscanf(value, "k%d", &i) != 1 || i < 0 ||
        static_cast<size_t>(i) >= d->key_bindings.size())
        return nullptr;
    return d->key_bindings[static_cast<size_t>(i)].get();
}

int keybind_list_rebuild(keybind_dialog_data* d, const key_binding* target)
{
    int result = -1;
    {
        FrozenList frozen(d->canvas, d->binding_list);
        zd_widget_ilist_clear(d->binding_list);
        zd_widget_ilist_go(d->binding_list);
        if (!d->key_bindings.empty()) {
            std::stable_sort(d->key_bindings.begin(), d->key_bindings.end(),
                             [](const KeyBindingPtr& a, const KeyBindingPtr& b) {
                                 return keybind_compare(a.get(), b.get()) < 0;
                             });
            int row = 0;
            long previous = -1;
            for (size_t i = 0; i < d->key_bindings.size(); i++) {
                const key_binding* b = d->key_bindings[i].get();
                if (static_cast<long>(b->modifiers) != previous) {
                    zd_widget_ilist_header_append(d->binding_list, nullptr,
                                                  keybind_header(b->modifiers).c_str());
                    row++;
                    previous = b->modifiers;
                }
                char value[64];
                std::snprintf(value, sizeof value, "k%zu", i);
                zd_widget_ilist_append(d->binding_list, nullptr, keybind_label(b).c_str(),
                                       keybind_binding_selected, d, value);
                if (b == target)
                    result = row;
                row++;
            }
        }
        zd_widget_ilist_go(d->binding_list);
    }
    zd_widget_disabled_set(d->delete_all_button, d->key_bindings.empty());
    return result;
}

}  // namespace zdm
