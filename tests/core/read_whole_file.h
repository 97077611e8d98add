/* A whole file as a NUL-terminated text from malloc, or NULL; for the C
 * programs of these tests. */
#ifndef QN_TESTS_CORE_READ_WHOLE_FILE_H
#define QN_TESTS_CORE_READ_WHOLE_FILE_H

#include <stdio.h>
#include <stdlib.h>

static char* read_file(const char* path) {
    FILE* in = fopen(path, "rb");
    char* text = NULL;
    long size;
    if (in == NULL) return NULL;
    if (fseek(in, 0, SEEK_END) == 0 && (size = ftell(in)) >= 0 && fseek(in, 0, SEEK_SET) == 0 &&
        (text = malloc((size_t)size + 1)) != NULL) {
        if (fread(text, 1, (size_t)size, in) != (size_t)size) {
            free(text);
            text = NULL;
        } else {
            text[size] = 0;
        }
    }
    fclose(in);
    return text;
}

#endif
