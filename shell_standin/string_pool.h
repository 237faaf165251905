// The shell's shared-string pool: one copy of each distinct text, counted
// by reference. A pooled string lives in a slot of a large block with its
// count in a header just before the characters, so releasing it or taking
// another reference finds the count from the pointer alone, and slots are
// handed out in the order strings are first pooled. A pointer is checked
// against the blocks before anything behind it is read, so a string the
// pool never gave out, or one released once too often, is reported and
// not touched. Under AddressSanitizer the characters of a free slot are
// poisoned: a module reading a string it released is caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace zdh {

class StringPool {
public:
    StringPool() = default;
    StringPool(const StringPool&) = delete;
    StringPool& operator=(const StringPool&) = delete;
    ~StringPool();

    // The pooled copy of the text, with one more reference. A text that
    // is itself a pooled string is that string.
    const char* add(const char* text);
    // One more reference to a pooled string; false (and nothing changed)
    // for a pointer the pool does not hold.
    bool ref(const char* shared);
    // One reference fewer; the string goes at the last. False (and
    // nothing changed) for a pointer the pool does not hold.
    bool release(const char* shared);

    long refs() const { return refs_; }     // references held, all strings
    size_t size() const { return count_; }  // distinct strings held
    void clear();

private:
    struct Header {
        uint32_t refs;
        uint32_t length;
        uint64_t hash;
    };
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;  // bytes in the block
        size_t used = 0;  // bytes handed out as slots, from the start
        size_t slot = 0;  // bytes per slot
    };
    struct IndexEntry {
        uint64_t hash = 0;
        Header* header = nullptr;  // null: empty
    };

    Header* find_slot(const char* p) const;
    Header* find_text(std::string_view text, uint64_t hash) const;
    Header* new_slot(size_t length);
    void index_insert(Header* h);
    void index_erase(Header* h);

    std::map<const char*, Block> blocks_;       // by first byte
    std::vector<std::deque<Header*>> free_;     // free slots per size class, oldest first
    std::vector<Block*> growing_;               // the block each size class carves from
    std::vector<IndexEntry> index_;             // open addressing on the hash
    size_t count_ = 0;
    long refs_ = 0;
};

}  // namespace zdh
