/*
 * Keeps one counted copy of each distinct text in slots carved from large blocks. A string is
 * found by its address through the sorted map of blocks, or by its characters through a hash table
 * of pointers to slot headers. Adding tries the address, then the text, and takes a new slot last;
 * the final release takes the string out of the hash table before it gives the slot back.
 */
#include "string_pool.h"

#include <cstring>
#include <functional>
#include <new>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace zdh {

namespace {

// Slots of 32, 64, ... 4096 bytes, header included; a longer string gets
// a block of its own, freed with it.
constexpr size_t kSmallestSlot = 32;
constexpr size_t kClasses = 8;
constexpr size_t kFirstBlock = 64 * 1024;
constexpr size_t kLargestBlock = 1024 * 1024;

// Header and end mark take 17 bytes, so 15 characters need 32 bytes (class 0), 16 need 33 (class
// 1), and 4080 need 4097, more than the largest slot.
size_t size_class(size_t bytes)
{
    size_t c = 0;
    while (c < kClasses && (kSmallestSlot << c) < bytes)
        c++;
    return c;  // kClasses: a string of its own block
}

uint64_t hash_of(std::string_view text)
{
    return std::hash<std::string_view>{}(text);
}

}  // namespace

StringPool::~StringPool()
{
    clear();
}

// Manual poison comes off before the heap gets the memory back. The free lists, growing blocks and
// index point into the blocks, so all are emptied together; the next add sizes them again.
void StringPool::clear()
{
    for (auto& [base, block] : blocks_)
        POOL_UNPOISON(block.bytes.get(), block.size);
    blocks_.clear();
    free_.clear();
    growing_.clear();
    index_.clear();
    count_ = 0;
    refs_ = 0;
}

StringPool::Header* StringPool::find_slot(const char* p) const
{
    auto it = blocks_.upper_bound(p);  // the first block starting after p
    if (it == blocks_.begin())
        return nullptr;
    --it;
    const Block& b = it->second;
    // Computed from the addresses alone, without reading at p. With 32-byte slots, offset 48
    // passes (48 % 32 is 16, the header's size) and 49 does not; beyond `used` no header has been
    // written yet.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(b.bytes.get());
    if (offset >= b.used || offset % b.slot != sizeof(Header))
        return nullptr;
    auto* h = std::launder(reinterpret_cast<Header*>(b.bytes.get() + offset - sizeof(Header)));
    return h->refs ? h : nullptr;  // a free slot holds no string
}

StringPool::Header* StringPool::find_text(std::string_view text, uint64_t hash) const
{
    if (index_.empty())
        return nullptr;
    // The size is a power of two, so the mask works as a modulo. The table is at most half full,
    // so every probe ends at an empty entry.
    const size_t mask = index_.size() - 1;
    for (size_t i = hash & mask; index_[i].header; i = (i + 1) & mask) {
        const IndexEntry& e = index_[i];
        if (e.hash == hash && e.header->length == text.size() &&
            std::memcmp(reinterpret_cast<const char*>(e.header + 1), text.data(), text.size()) == 0)
            return e.header;
    }
    return nullptr;
}

StringPool::Header* StringPool::new_slot(size_t length)
{
    const size_t bytes = sizeof(Header) + length + 1;
    const size_t c = size_class(bytes);
    char* slot;
    size_t slot_size;
    if (c == kClasses) {
        // Rounded up to 16: 4097 bytes become 4112. With `slot` equal to the whole block,
        // find_slot accepts one offset in it.
        slot_size = (bytes + 15) / 16 * 16;
        Block b;
        b.bytes = std::make_unique<char[]>(slot_size);
        b.size = b.used = b.slot = slot_size;
        slot = b.bytes.get();
        blocks_.emplace(slot, std::move(b));
    } else {
        slot_size = kSmallestSlot << c;
        if (free_.size() < kClasses) {
            free_.resize(kClasses);
            growing_.resize(kClasses, nullptr);
        }
        if (!free_[c].empty()) {
            slot = reinterpret_cast<char*>(free_[c].front());
            free_[c].pop_front();
        } else {
            Block* g = growing_[c];
            if (!g || g->used == g->size) {
                // A class's blocks grow from 64K by doubling up to 1M. Each is a multiple of every
                // slot size, so `used` meets `size` exactly.
                const size_t size = g ? std::min(g->size * 2, kLargestBlock) : kFirstBlock;
                Block b;
                b.bytes = std::make_unique_for_overwrite<char[]>(size);
                b.size = size;
                b.slot = slot_size;
                POOL_POISON(b.bytes.get(), size);
                char* base = b.bytes.get();
                g = growing_[c] = &blocks_.emplace(base, std::move(b)).first->second;
            }
            slot = g->bytes.get() + g->used;
            g->used += slot_size;
            // The header stays readable from here on, even while the slot is free, because
            // find_slot reads its count.
            POOL_UNPOISON(slot, sizeof(Header));
        }
    }
    POOL_UNPOISON(slot + sizeof(Header), slot_size - sizeof(Header));
    return new (slot) Header{0, static_cast<uint32_t>(length), 0};
}

void StringPool::index_insert(Header* h)
{
    // The 33rd string doubles a table of 64 (66 > 64). Duplicates are not looked for: add has
    // already searched for the text.
    if ((count_ + 1) * 2 > index_.size()) {
        std::vector<IndexEntry> old(std::max<size_t>(64, index_.size() * 2));
        old.swap(index_);
        const size_t mask = index_.size() - 1;
        for (const IndexEntry& e : old) {
            if (!e.header)
                continue;
            size_t i = e.hash & mask;
            while (index_[i].header)
                i = (i + 1) & mask;
            index_[i] = e;
        }
    }
    const size_t mask = index_.size() - 1;
    size_t i = h->hash & mask;
    while (index_[i].header)
        i = (i + 1) & mask;
    index_[i] = IndexEntry{h->hash, h};
    count_++;
}

void StringPool::index_erase(Header* h)
{
    const size_t mask = index_.size() - 1;
    size_t hole = h->hash & mask;
    while (index_[hole].header != h)
        hole = (hole + 1) & mask;
    // Close the gap: move back every later entry of the run that may not
    // sit past the hole (its home is not cyclically in (hole, j]).
    for (size_t j = (hole + 1) & mask; index_[j].header; j = (j + 1) & mask) {
        const size_t home = index_[j].hash & mask;
        // With hole 3 and j 5, home 4 stays and home 3 moves. Across the wrap, with hole 62 and j
        // 1, homes 63 and 0 stay and 61 moves.
        const bool stays = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!stays) {
            index_[hole] = index_[j];
            hole = j;
        }
    }
    index_[hole] = IndexEntry{};
    count_--;
}

const char* StringPool::add(const char* text)
{
    if (Header* h = find_slot(text)) {
        h->refs++;
        refs_++;
        return text;
    }
    const std::string_view s(text);
    const uint64_t hash = hash_of(s);
    Header* h = find_text(s, hash);
    if (!h) {
        h = new_slot(s.size());
        h->hash = hash;
        char* chars = reinterpret_cast<char*>(h + 1);
        std::memcpy(chars, s.data(), s.size());
        chars[s.size()] = '\0';
        index_insert(h);
    }
    h->refs++;
    refs_++;
    return reinterpret_cast<const char*>(h + 1);
}

bool StringPool::ref(const char* shared)
{
    Header* h = find_slot(shared);
    if (!h)
        return false;
    h->refs++;
    refs_++;
    return true;
}

bool StringPool::release(const char* shared)
{
    Header* h = find_slot(shared);
    if (!h)
        return false;
    refs_--;
    if (--h->refs)
        return true;
    // This reads the header's hash, so it must come before a block of its own is freed below.
    index_erase(h);
    char* slot = reinterpret_cast<char*>(h);
    const size_t bytes = sizeof(Header) + h->length + 1;
    const size_t c = size_class(bytes);
    if (c == kClasses) {
        blocks_.erase(slot);
        return true;
    }
    POOL_POISON(slot + sizeof(Header), (kSmallestSlot << c) - sizeof(Header));
    free_[c].push_back(h);
    return true;
}

}  // namespace zdh
