// The shell's list: a head record with both ends and a count.
#include <algorithm>
#include <vector>

#include "zandle.h"

// Links caller-owned data pointers in a doubly linked list. Append and remove keep the head in
// step with the nodes: first and last are null exactly when count is 0. The list owns its nodes
// but not the data, so freeing the list or removing a node leaves the data to the caller.
struct zd_list {
    zd_list_node* first = nullptr;
    zd_list_node* last = nullptr;
    unsigned int count = 0;
};

extern "C" {

zd_list* zd_list_new(void)
{
    return new zd_list;
}

void zd_list_free(zd_list* list)
{
    if (!list)
        return;
    while (list->first)
        zd_list_remove(list, list->first);
    delete list;
}

zd_list_node* zd_list_first(const zd_list* list)
{
    return list ? list->first : nullptr;
}

zd_list_node* zd_list_last(const zd_list* list)
{
    return list ? list->last : nullptr;
}

unsigned int zd_list_count(const zd_list* list)
{
    return list ? list->count : 0;
}

zd_list_node* zd_list_append(zd_list* list, void* data)
{
    if (!list)
        return nullptr;
    auto* node = new zd_list_node{data, nullptr, list->last};
    if (list->last)
        list->last->next = node;
    else
        list->first = node;
    list->last = node;
    list->count++;
    return node;
}

// node must belong to list: a node without a neighbour is taken for an end of this list, and the
// count drops regardless.
void* zd_list_remove(zd_list* list, zd_list_node* node)
{
    if (!list || !node)
        return nullptr;
    if (node->prev)
        node->prev->next = node->next;
    else
        list->first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        list->last = node->prev;
    list->count--;
    void* data = node->data;
    delete node;
    return data;
}

void* zd_list_nth(const zd_list* list, unsigned int n)
{
    if (!list || n >= list->count)
        return nullptr;
    zd_list_node* node = list->first;
    while (n--)
        node = node->next;
    return node->data;
}

void zd_list_sort(zd_list* list, unsigned int count, int (*cmp)(const void*, const void*))
{
    if (!list || !cmp)
        return;
    std::vector<void*> items;
    items.reserve(list->count);
    // Only the first count items are sorted: d c b a with count 2 becomes c d b a.
    for (zd_list_node* n = list->first; n && items.size() < count; n = n->next)
        items.push_back(n->data);
    std::stable_sort(items.begin(), items.end(),
                     [cmp](const void* a, const void* b) { return cmp(a, b) < 0; });
    // The nodes stay linked as they were and only their data moves, so a node pointer kept across
    // a sort may carry another item.
    zd_list_node* n = list->first;
    for (void* item : items) {
        n->data = item;
        n = n->next;
    }
}

}  // extern "C"
