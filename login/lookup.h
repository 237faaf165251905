// Allocation that never comes back empty-handed, and lookups in the user and
// group databases that return records the caller owns outright, so later
// lookups, a change of root or closing the databases cannot change them.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>

#include <cstdlib>
#include <memory>

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// A heap string (or other malloc'd object) with one owner.
using HeapChars = std::unique_ptr<char, FreeDeleter>;
template <typename T>
using HeapPtr = std::unique_ptr<T, FreeDeleter>;

// Frees a deep copy of a passwd or group record with all its strings.
struct PasswdDeleter {
    void operator()(passwd* p) const;
};
struct GroupDeleter {
    void operator()(group* g) const;
};
using PasswdPtr = std::unique_ptr<passwd, PasswdDeleter>;
using GroupPtr = std::unique_ptr<group, GroupDeleter>;

// `size` bytes of fresh memory. When none can be had (and `size` is not 0),
// prints "malloc(%d) failed" and ends the program with status 13. The caller
// owns the result and puts it into an owner at once.
void* must_alloc(size_t size);
// A heap copy of `text`, made with must_alloc.
HeapChars must_strdup(const char* text);

// Deep copies; none when memory runs out part way.
PasswdPtr copy_passwd(const passwd& record);
GroupPtr copy_group(const group& record);

// Owned copies of database records; none when there is no such entry or the
// lookup fails. Out of memory for the lookup itself ends the program (13).
PasswdPtr xgetpwnam(const char* name);
GroupPtr xgetgrnam(const char* name);
GroupPtr xgetgrgid(gid_t gid);

// Makes a failed C++ allocation end the program with status 13 and a
// message, like must_alloc, instead of throwing.
void install_new_handler();
