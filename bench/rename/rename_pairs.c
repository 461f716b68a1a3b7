/* The peer of the in-place benchmark: one process renaming FOLDER/OLD to FOLDER/NEW with
 * rename(2) for every "OLD<TAB>NEW" line of PAIRS, as mv would one pair at a time. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: rename_pairs FOLDER PAIRS\n");
        return 2;
    }
    FILE* pairs = fopen(argv[2], "r");
    if (!pairs) {
        perror(argv[2]);
        return 2;
    }
    char line[8192], from[16400], to[16400];
    int failed = 0;
    while (fgets(line, sizeof line, pairs)) {
        line[strcspn(line, "\n")] = '\0';
        char* tab = strchr(line, '\t');
        if (!tab || !tab[1])
            continue;
        *tab = '\0';
        snprintf(from, sizeof from, "%s/%s", argv[1], line);
        snprintf(to, sizeof to, "%s/%s", argv[1], tab + 1);
        if (rename(from, to) != 0) {
            perror(from);
            failed = 1;
        }
    }
    fclose(pairs);
    return failed;
}
