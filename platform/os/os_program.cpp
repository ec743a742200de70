/*
 * Spawns a program with its standard output on a pipe, passes what arrives to the callback on the
 * calling thread, and reaps the child once the pipe reaches its end. Draining comes before
 * waiting, since a child blocked on a full pipe would never exit. The call therefore blocks until
 * the output is closed and the program has ended.
 */
#include "os/os_program.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

#define PROGRAM_READ_PIECE 256

int program_run(const std::vector<std::string> &argv,
                const std::function<void(const char *, size_t)> &on_output) {
    if (argv.empty())
        return -1;
    int out[2];
    // Close-on-exec keeps both pipe ends out of the program; the copy made on descriptor 1 below
    // does not carry the flag.
    if (pipe2(out, O_CLOEXEC) != 0)
        return -1;
    // These pointers borrow argv's strings, which outlive the spawn; the list must end with a null
    // pointer.
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    // posix_spawn rather than fork: safe with the other threads running.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // The program starts as from a shell: no signal blocked, none ignored,
    // whatever this process's threads block or ignore for themselves.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &fa, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    // The parent's write end has to go, or the read loop would never see end of file.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return -1;
    }
    char buf[PROGRAM_READ_PIECE];
    for (;;) {
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (on_output)
            on_output(buf, size_t(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
