/* The floor of a comparison's walk: every folder of the given trees read with getdents64 and
 * one fstatat an entry, relative to its folder, nothing kept. Prints the entries and bytes seen,
 * so the work cannot be left out.
 *
 *   parvane_bench_stat_walk FOLDER...
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

struct linux_dirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

static long long entries, bytes;

static void walk(int dir)
{
    char buffer[32768];
    for (;;) {
        const long n = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            const struct linux_dirent64* entry = (const struct linux_dirent64*)(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            struct stat st;
            if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            ++entries;
            bytes += st.st_size;
            if (S_ISDIR(st.st_mode)) {
                const int below
                    = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (below >= 0) {
                    walk(below);
                    close(below);
                }
            }
        }
    }
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const int root = open(argv[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) {
            perror(argv[i]);
            return 1;
        }
        walk(root);
        close(root);
    }
    printf("%lld entries, %lld bytes\n", entries, bytes);
    return 0;
}
