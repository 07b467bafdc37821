/* kelvo-peak-of FILE COMMAND [ARGUMENT...]: runs the command with this
 * program's standard streams, waits for it and writes its peak resident
 * memory in KiB to FILE.
 *
 * Linux counts into a process's peak the memory of the process it was
 * started from, as it was when the command was executed; started from the
 * benchmark, which holds the answers it measured, every command would show
 * at least the benchmark's own size. This program is small, so what it
 * passes on is negligible. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: kelvo-peak-of FILE COMMAND [ARGUMENT...]\n");
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
        perror("fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        perror(argv[2]);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child) {
        perror("wait4");
        return 2;
    }
    FILE *out = fopen(argv[1], "w");
    if (out == NULL || fprintf(out, "%ld\n", usage.ru_maxrss) < 0 || fclose(out) != 0) {
        perror(argv[1]);
        return 2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
