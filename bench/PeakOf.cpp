// PeakOf FILE PROGRAM [ARGUMENT...]: runs the program (looked up on PATH)
// and writes its peak resident size in KiB to FILE; exits as it did. Linux
// counts in a child's peak the memory of the process it was forked from, so
// a benchmark that has grown reads its children's peaks through this small
// process instead of starting them itself.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return 1;
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 1;
    std::fprintf(out, "%ld\n", usage.ru_maxrss);
    std::fclose(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
