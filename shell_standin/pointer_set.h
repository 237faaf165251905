// A set of pointers in one array of slots, found by linear probing from a
// slot chosen by the pointer's bits. The host asks "is this a widget that
// exists?" on every call a dialog makes, and a dialog of thousands of rows
// adds and removes an icon widget per row: a node per pointer, as a
// general hash set keeps, would make each of those an allocation and each
// lookup a walk through memory spread over the whole heap. Here a lookup
// reads one or two neighbouring slots, and adding or removing allocates
// nothing until the array doubles. Removing shifts the pointers that
// follow in the run back, so no slot is ever marked "removed" and lookups
// stay short however many pointers come and go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zdh {

template <typename T>
class PointerSet {
public:
    size_t size() const { return size_; }

    bool contains(const T* p) const { return holding(p) != kAbsent; }

    // False when `p` was in the set already (or is null).
    bool insert(T* p)
    {
        if (!p)
            return false;
        if ((size_ + 1) * 2 > slots_.size())
            grow();
        size_t i = find(p);
        if (slots_[i] == p)
            return false;
        slots_[i] = p;
        size_++;
        return true;
    }

    // False when `p` was not in the set.
    bool erase(const T* p)
    {
        size_t hole = holding(p);
        if (hole == kAbsent)
            return false;
        // Each pointer after the hole, up to the next empty slot, moves
        // into it unless its own slot lies after the hole (cyclically), so
        // every pointer stays reachable from its own slot without a gap.
        for (size_t j = next(hole); slots_[j]; j = next(j)) {
            const size_t home = slot_of(slots_[j]);
            const bool stays = hole <= j ? hole < home && home <= j : hole < home || home <= j;
            if (!stays) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole] = nullptr;
        size_--;
        return true;
    }

    // Empties the set and gives its memory back.
    void clear() { *this = PointerSet(); }

    // Whether `pred` holds for any pointer in the set (in no set order).
    template <typename Pred>
    bool any(Pred pred) const
    {
        for (T* p : slots_)
            if (p && pred(p))
                return true;
        return false;
    }

private:
    static constexpr size_t kAbsent = SIZE_MAX;

    // The slot that holds `p`; kAbsent when the set does not hold it.
    size_t holding(const T* p) const
    {
        if (!p || slots_.empty())
            return kAbsent;
        const size_t i = find(p);
        return slots_[i] == p ? i : kAbsent;
    }
    size_t next(size_t i) const { return (i + 1) & (slots_.size() - 1); }

    // Fibonacci hashing: the top bits of the pointer times 2^64/phi. The
    // low bits of a pointer (its alignment) carry no information; the
    // multiplication spreads the others over the top.
    size_t slot_of(const T* p) const
    {
        const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> shift_);
    }

    // The slot holding `p`, or the empty slot where it would go.
    size_t find(const T* p) const
    {
        size_t i = slot_of(p);
        while (slots_[i] && slots_[i] != p)
            i = next(i);
        return i;
    }

    void grow()
    {
        std::vector<T*> old(slots_.empty() ? 16 : slots_.size() * 2, nullptr);
        old.swap(slots_);
        shift_ = 64;
        for (size_t n = slots_.size(); n > 1; n /= 2)
            shift_--;
        for (T* p : old)
            if (p)
                slots_[find(p)] = p;
    }

    std::vector<T*> slots_;  // a power of two of them, at most half in use
    size_t size_ = 0;
    unsigned shift_ = 64;  // 64 - log2(slots)
};

}  // namespace zdh
