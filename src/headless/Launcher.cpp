// `ostralyn`: finds out which executable runs the mode the arguments ask for
// and becomes it, with the same arguments. The engine command mode and the
// tool server live in `ostralyn-engine`, the windowed application, the
// snapshot renderer and the Apple Ads modes in `ostralyn-desktop`; both sit in
// this executable's own folder. It holds no library at all, not even the C
// library: starting the C library costs more than all the launcher does, and
// the executable it becomes starts its own again. So it asks the kernel
// itself for the four things it needs.

#include <asm/errno.h>
#include <asm/unistd.h>
#include <linux/fcntl.h>
#include <linux/limits.h>

#include <cstddef>

namespace {

long kernel(long number, long a, long b = 0, long c = 0, long d = 0) {
#if defined(__x86_64__)
    long result;
    register long r10 asm("r10") = d;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10)
                 : "rcx", "r11", "memory");
    return result;
#elif defined(__aarch64__)
    register long x8 asm("x8") = number;
    register long x0 asm("x0") = a;
    register long x1 asm("x1") = b;
    register long x2 asm("x2") = c;
    register long x3 asm("x3") = d;
    asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3) : "memory");
    return x0;
#else
#error "the launcher calls the kernel itself only on x86-64 and AArch64"
#endif
}

template <class Pointer>
long word(Pointer* pointer) {
    return reinterpret_cast<long>(pointer);
}

bool same(const char* a, const char* b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// Text built up in a fixed buffer; what does not fit is left off.
struct Text {
    char bytes[2 * PATH_MAX];
    std::size_t size = 0;

    Text& operator<<(const char* more) {
        for (; *more && size < sizeof bytes; ++more) bytes[size++] = *more;
        return *this;
    }
};

bool lightMode(long argc, char** argv) {
    for (long i = 1; i < argc; ++i)
        if (same(argv[i], "--engine") || same(argv[i], "--mcp")) return true;
    return false;
}

// `name` in this executable's folder; never looked up on PATH, so without
// our own folder it names nothing.
void besideSelf(const char* name, Text& path) {
    char self[PATH_MAX];
    long size = kernel(__NR_readlinkat, AT_FDCWD, word("/proc/self/exe"), word(self), sizeof self - 1);
    if (size <= 0) return;
    while (size > 0 && self[size - 1] != '/') --size;
    if (size == 0) return;
    self[size] = '\0';
    path << self << name;
    // A path cut short would name another file.
    if (path.size >= PATH_MAX) path.size = 0;
}

// The C library's words for what execve() reports.
const char* reason(long error) {
    switch (error) {
    case ENOENT: return "No such file or directory";
    case EACCES: return "Permission denied";
    case EPERM: return "Operation not permitted";
    case ENOEXEC: return "Exec format error";
    case ENOTDIR: return "Not a directory";
    case ELOOP: return "Too many levels of symbolic links";
    case ENAMETOOLONG: return "File name too long";
    case ETXTBSY: return "Text file busy";
    case E2BIG: return "Argument list too long";
    case ENOMEM: return "Cannot allocate memory";
    case EIO: return "Input/output error";
    case EISDIR: return "Is a directory";
    case EINVAL: return "Invalid argument";
    case EMFILE: return "Too many open files";
    case ENFILE: return "Too many open files in system";
    case EAGAIN: return "Resource temporarily unavailable";
    case ELIBBAD: return "Accessing a corrupted shared library";
    default: return nullptr;
    }
}

void tell(const Text& text) {
    for (std::size_t written = 0; written < text.size;) {
        long n = kernel(__NR_write, 2, word(text.bytes + written), static_cast<long>(text.size - written));
        if (n == -EINTR) continue;
        if (n <= 0) return;
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace

// Called from _start with the stack the kernel started the process on: the
// argument count, the arguments, a null, the environment.
extern "C" [[noreturn]] void launch(long* stack) {
    const long argc = stack[0];
    char** argv = reinterpret_cast<char**>(stack + 1);
    char** environment = argv + argc + 1;

    const bool light = lightMode(argc, argv);
    Text path;
    besideSelf(light ? "ostralyn-engine" : "ostralyn-desktop", path);
    path.bytes[path.size] = '\0';
    // The program name stays the user's; the rest of the arguments go as they are.
    const long error = -kernel(__NR_execve, word(path.bytes), word(argv), word(environment));

    Text message;
    message << "ostralyn: cannot start " << path.bytes << ": ";
    if (const char* words = reason(error)) {
        message << words;
    } else {
        char number[24], *digits = number + sizeof number;
        *--digits = '\0';
        for (long rest = error; rest > 0 || *digits == '\0'; rest /= 10) *--digits = static_cast<char>('0' + rest % 10);
        message << "Unknown error " << digits;
    }
    message << ".\n";
    if (light)
        message << "The engine command mode and the tool server live in ostralyn-engine, which is installed beside "
                   "ostralyn.\n";
    else
        message << "The windowed application, the snapshot renderer and the Apple Ads modes live in "
                   "ostralyn-desktop, which is installed beside ostralyn.\n";
    tell(message);
    for (;;) kernel(__NR_exit_group, 1);
}

// The process starts here, with no C library to set anything up: launch()
// gets the initial stack pointer and a stack aligned for calls.
#if defined(__x86_64__)
asm(R"(
    .text
    .globl _start
    .type _start, @function
_start:
    xor %ebp, %ebp
    mov %rsp, %rdi
    and $-16, %rsp
    call launch
    hlt
)");
#elif defined(__aarch64__)
asm(R"(
    .text
    .globl _start
    .type _start, %function
_start:
    mov x29, #0
    mov x30, #0
    mov x0, sp
    bl launch
)");
#endif
