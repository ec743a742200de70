/*
 * Gives the fuzz harnesses a private folder tree and writes their input into files. The first
 * fuzz_sim_root call builds the tree and changes the whole process (simulator root, working
 * folder, clock); later calls only return the path.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "os/os_clock.h"
#include "os/os_paths.h"

const std::string &fuzz_sim_root() {
    static const std::string root = [] {
        // In memory where the system has it: the harnesses that write files
        // would otherwise wait for the disk on every input.
        char tmpl[] = "/dev/shm/vexor-fuzz-XXXXXX";
        if (access("/dev/shm", W_OK) != 0)
            memcpy(tmpl, "/tmp/", 5);
        if (!mkdtemp(tmpl)) {
            perror("mkdtemp");
            abort();
        }
        std::string r = tmpl;
        os_set_sim_root(r.c_str());
        if (os_sim_prepare() != 0 || chdir((r + "/work").c_str()) != 0) {
            fprintf(stderr, "fuzz: cannot prepare %s\n", r.c_str());
            abort();
        }
        os_clock_use_virtual(1'000'000, true);
        return r;
    }();
    return root;
}

void fuzz_write_file(const std::string &path, const uint8_t *data, size_t size) {
    os_mkdirs(path.substr(0, path.rfind('/')));
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    size_t done = 0;
    while (done < size) {
        // write may take fewer bytes than asked, so each turn goes on from done. An error ends the
        // loop and leaves a shorter file, with no report to the caller.
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
}
