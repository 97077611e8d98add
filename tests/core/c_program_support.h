/* What the C programs of these tests share: the library opened and set up,
 * an export found or the program ended, a whole file as a text, and the
 * address space the process holds. */
#ifndef QN_TESTS_CORE_C_PROGRAM_SUPPORT_H
#define QN_TESTS_CORE_C_PROGRAM_SUPPORT_H

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

/* The address of an export of `library` (RTLD_DEFAULT, null, for a library
   linked with the program). A missing one ends the program with 2, naming
   it, without running the exit handlers of a library that may be inside
   calls. */
static inline void* export_or_exit(void* library, const char* program, const char* name) {
    void* found = dlsym(library, name);
    if (found == NULL) {
        fprintf(stderr, "%s: %s is not exported\n", program, name);
        _exit(2);
    }
    return found;
}

/* The library at `path` opened (dlopen), or the program ended with 2,
   naming dlopen's reason. */
static inline void* open_or_exit(const char* path, const char* program) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "%s: %s\n", program, dlerror());
        _exit(2);
    }
    return library;
}

#ifdef QUENNEX_H
/* The library's one-time set-up run, or the program ended with `status`
   (for the programs that include the library's header first). */
static inline void setup_or_exit(void* library, const char* program, int status) {
    const qn_char16* message = NULL;
    if (((__typeof__(qn_SetupDLL)*)export_or_exit(library, program, "qn_SetupDLL"))(&message) != 1) {
        fprintf(stderr, "%s: the set-up failed\n", program);
        _exit(status);
    }
}
#endif

/* A whole file as a NUL-terminated text from malloc, or NULL. */
static inline char* read_file(const char* path) {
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

/* The address space the process holds now, read without taking memory
   (fopen would). 0 when it cannot be read. */
static inline unsigned long long address_space_bytes(void) {
    char text[128];
    int fd = open("/proc/self/statm", O_RDONLY);
    ssize_t n;
    if (fd < 0) return 0;
    n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return 0;
    text[n] = 0;
    return strtoull(text, NULL, 10) * (unsigned long long)sysconf(_SC_PAGESIZE);
}

#endif
