/* The floor of a count: every folder of the tree read with getdents64, and each file whose name
 * ends in the extension opened relative to its folder and read whole into one buffer (grown to
 * the largest file), nothing searched. Prints the files and bytes read, so the work cannot be
 * left out.
 *
 *   parvane_bench_read_all FOLDER EXTENSION      e.g. corpus txt
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

/* The layout in which the kernel fills the buffer for SYS_getdents64. Records vary in length, so
   d_reclen, not sizeof, leads to the next one. */
struct linux_dirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

static const char* suffix; /* ".txt" */
static size_t suffix_length;
static char* content;
/* Size of the allocation behind content; the two change together. The buffer is reused from file
   to file and never shrinks. */
static size_t capacity = 1 << 20;
static long long files, bytes;

static void read_whole(int dir, const char* name)
{
    const int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    size_t length = 0;
    for (;;) {
        /* A full buffer must grow before the next read: a read of 0 bytes returns 0, which would
           pass for the end of the file. A file of exactly 1,048,576 bytes thus doubles the buffer
           once before its end is seen. */
        if (length == capacity) {
            capacity *= 2;
            if (!(content = realloc(content, capacity))) {
                perror("realloc");
                exit(1);
            }
        }
        const ssize_t n = read(fd, content + length, capacity - length);
        if (n <= 0)
            break;
        length += (size_t)n;
    }
    close(fd);
    ++files;
    bytes += (long long)length;
}

static void walk(int dir)
{
    /* On the stack, not static: the records of this folder are still being stepped through while
       walk runs on a folder below. */
    char buffer[32768];
    for (;;) {
        const long n = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            const struct linux_dirent64* entry = (const struct linux_dirent64*)(buffer + at);
            /* Stepped before any continue, so a skipped entry cannot hold the loop in place. */
            at += entry->d_reclen;
            const char* name = entry->d_name;
            /* Following "." or ".." would walk the same folders again without end. */
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            unsigned char type = entry->d_type;
            struct stat st;
            /* Some file systems leave the type unknown, so it is asked for here. A symbolic link
               stays DT_UNKNOWN and is passed over. */
            if (type == DT_UNKNOWN && fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            if (type == DT_DIR) {
                const int below
                    = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (below >= 0) {
                    walk(below);
                    close(below);
                }
            } else if (type == DT_REG) {
                const size_t length = strlen(name);
                /* Strictly longer, so a file named just ".txt" is not read. For "a.TXT", 5 > 4 and
                   the comparison starts at name + 1, ignoring case. */
                if (length > suffix_length
                    && strcasecmp(name + length - suffix_length, suffix) == 0)
                    read_whole(dir, name);
            }
        }
    }
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: parvane_bench_read_all FOLDER EXTENSION\n");
        return 2;
    }
    char dotted[256];
    snprintf(dotted, sizeof dotted, ".%s", argv[2]);
    suffix = dotted;
    suffix_length = strlen(dotted);
    if (!(content = malloc(capacity))) {
        perror("malloc");
        return 1;
    }
    const int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        perror(argv[1]);
        return 1;
    }
    walk(root);
    close(root);
    free(content);
    printf("%lld files, %lld bytes\n", files, bytes);
    return 0;
}
