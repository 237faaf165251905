/*
 * Looks up users and groups through the reentrant library calls and hands back deep copies with a
 * single owner. The three xget functions differ only in the call and copy step they pass to
 * lookup(), which owns the scratch record and buffer and retries with more room when needed. The
 * copy is made before that buffer is freed, since the scratch record's strings point into it. A
 * null result can mean no entry, a failed lookup or a copy that ran out of memory.
 */
#include "lookup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "i18n.h"

void* must_alloc(size_t size)
{
    void* p = std::malloc(size);
    // malloc may return null for a size of 0, which is not a failure.
    if (p == nullptr && size != 0) {
        std::fprintf(stderr, _("malloc(%d) failed\n"), static_cast<int>(size));
        std::exit(13);
    }
    return p;
}

HeapChars must_strdup(const char* text)
{
    // One more byte for the terminator: "abc" takes 4.
    const size_t n = std::strlen(text) + 1;
    HeapChars copy(static_cast<char*>(must_alloc(n)));
    std::memcpy(copy.get(), text, n);
    return copy;
}

void PasswdDeleter::operator()(passwd* p) const
{
    // Fields may still be null when a copy was abandoned half way; free ignores those.
    if (p == nullptr)
        return;
    std::free(p->pw_name);
    std::free(p->pw_passwd);
    std::free(p->pw_gecos);
    std::free(p->pw_dir);
    std::free(p->pw_shell);
    std::free(p);
}

void GroupDeleter::operator()(group* g) const
{
    if (g == nullptr)
        return;
    std::free(g->gr_name);
    std::free(g->gr_passwd);
    // The list is null if copying stopped before it was allocated. A partly filled list still ends
    // properly, because copy_group allocates it zeroed.
    if (g->gr_mem != nullptr) {
        for (char** m = g->gr_mem; *m != nullptr; ++m)
            std::free(*m);
        std::free(g->gr_mem);
    }
    std::free(g);
}

namespace {

// A copy of a possibly null string; false when memory runs out.
bool dup_field(const char* from, char*& to)
{
    // A null source counts as success and stays null, so false means only that memory ran out.
    to = nullptr;
    if (from == nullptr)
        return true;
    to = ::strdup(from);
    return to != nullptr;
}

[[noreturn]] void lookup_out_of_memory(const char* lookup)
{
    std::fprintf(stderr, _("%s: out of memory\n"), lookup);
    std::exit(13);
}

// The shared pattern of the reentrant lookups: grow the buffer by four
// (then to the largest size) while the library reports ERANGE.
template <typename Record, typename Deleter, typename Call, typename Copy>
std::unique_ptr<Record, Deleter> lookup(const char* name, Call call, Copy copy)
{
    // Held with the plain deleter, not PasswdDeleter or GroupDeleter: the strings lie inside
    // `buffer` and must not be freed one by one.
    HeapPtr<Record> record(static_cast<Record*>(std::calloc(1, sizeof(Record))));
    if (!record)
        lookup_out_of_memory(name);
    size_t size = 256;
    HeapChars buffer;
    for (;;) {
        // The first round passes null, which makes realloc act as malloc. After a success the old
        // block belongs to realloc, so the owner has to let go of it without freeing before it
        // takes the new one.
        char* grown = static_cast<char*>(std::realloc(buffer.get(), size));
        if (grown == nullptr)
            lookup_out_of_memory(name);
        (void)buffer.release();
        buffer.reset(grown);

        Record* result = nullptr;
        // Cleared in every round, so that an ERANGE left from an earlier call is not taken for
        // this one's.
        errno = 0;
        const int status = call(record.get(), buffer.get(), size, &result);
        if (status == 0 && result == record.get())
            return copy(*record);
        // getpwnam_r reports the error as its result; errno is kept as a
        // second source for libraries that set only that.
        const int error = status != 0 ? status : errno;
        // A missing entry, with status 0, a null result and errno still 0, also leaves here.
        if (error != ERANGE)
            return nullptr;
        // Sizes run 256, 1024, 4096 and so on to 0x40000000, reached after eleven steps. The limit
        // keeps the multiplication from overflowing; the next and last size is SIZE_MAX.
        if (size < 0x40000000u)
            size *= 4;
        else if (size != SIZE_MAX)
            size = SIZE_MAX;
        else
            return nullptr;
    }
}

}  // namespace

PasswdPtr copy_passwd(const passwd& from)
{
    // Zeroed memory lets an early return below free the half-made record through its deleter.
    PasswdPtr to(static_cast<passwd*>(std::calloc(1, sizeof(passwd))));
    if (!to)
        return nullptr;
    to->pw_uid = from.pw_uid;
    to->pw_gid = from.pw_gid;
    if (!dup_field(from.pw_name, to->pw_name) || !dup_field(from.pw_passwd, to->pw_passwd) ||
        !dup_field(from.pw_gecos, to->pw_gecos) || !dup_field(from.pw_dir, to->pw_dir) ||
        !dup_field(from.pw_shell, to->pw_shell))
        return nullptr;
    return to;
}

GroupPtr copy_group(const group& from)
{
    GroupPtr to(static_cast<group*>(std::calloc(1, sizeof(group))));
    if (!to)
        return nullptr;
    to->gr_gid = from.gr_gid;
    if (!dup_field(from.gr_name, to->gr_name) || !dup_field(from.gr_passwd, to->gr_passwd))
        return nullptr;
    size_t count = 0;
    while (from.gr_mem != nullptr && from.gr_mem[count] != nullptr)
        ++count;
    // One extra slot holds the closing null: two members need three. A source without a list gets
    // an empty one, not a null pointer.
    to->gr_mem = static_cast<char**>(std::calloc(count + 1, sizeof(char*)));
    if (to->gr_mem == nullptr)
        return nullptr;
    for (size_t i = 0; i < count; ++i) {
        if (!dup_field(from.gr_mem[i], to->gr_mem[i]))
            return nullptr;
    }
    return to;
}

PasswdPtr xgetpwnam(const char* name)
{
    return lookup<passwd, PasswdDeleter>(
        "xgetpwnam",
        [name](passwd* r, char* buf, size_t size, passwd** result) {
            return ::getpwnam_r(name, r, buf, size, result);
        },
        [](const passwd& r) { return copy_passwd(r); });
}

GroupPtr xgetgrnam(const char* name)
{
    return lookup<group, GroupDeleter>(
        "xgetgrnam",
        [name](group* r, char* buf, size_t size, group** result) {
            return ::getgrnam_r(name, r, buf, size, result);
        },
        [](const group& r) { return copy_group(r); });
}

GroupPtr xgetgrgid(gid_t gid)
{
    return lookup<group, GroupDeleter>(
        "xgetgrgid",
        [gid](group* r, char* buf, size_t size, group** result) {
            return ::getgrgid_r(gid, r, buf, size, result);
        },
        [](const group& r) { return copy_group(r); });
}

namespace {

void on_new_failure()
{
    // Written with write and left with _exit, so that nothing here needs the heap that has just
    // run out. The handler must not return, or operator new would try the allocation again.
    static const char text[] = "login: out of memory\n";
    ssize_t ignored = ::write(STDERR_FILENO, text, sizeof text - 1);
    (void)ignored;
    _exit(13);
}

}  // namespace

void install_new_handler()
{
    // This covers operator new only; the malloc, calloc and strdup calls above keep their own
    // checks.
    std::set_new_handler(on_new_failure);
}
