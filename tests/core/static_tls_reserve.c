/*
 * qn_static_tls_reserve: two copies of the library under two file names,
 * each loaded while the other is still loaded and then the older one
 * unloaded, cycle after cycle, use up the C library's reserve of static
 * thread-local storage, as include/quennex.h says beside its remedy: a
 * dlopen then answers null with "cannot allocate memory in static TLS
 * block", the copy still loaded goes on answering, and a larger reserve
 * (GLIBC_TUNABLES=glibc.rtld.optional_static_tls=4096) puts the failure
 * off. (One copy loaded and unloaded again and again never uses it up:
 * reload_cycles does that 200 times.)
 *
 *   qn_static_tls_reserve --library PATH [--most N]
 *
 * Copies the library into a fresh folder, runs the cycles until a dlopen
 * fails (at most N, 3000 by default), then runs itself again with the
 * larger reserve and compares. Prints the cycle each run failed at and
 * exits 0 when every statement holds, else 1.
 *   qn_static_tls_reserve --count PATH_A PATH_B N
 * (the second run) prints the number of the dlopen that failed, 0 for none.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static const char* const kFull = "cannot allocate memory in static TLS block";

/* The number of the first dlopen that fails, 0 when none of `most` does;
   `message` receives its reason. The copy still loaded then answers a
   call, and is unloaded. */
static int cycles_until_full(const char* a, const char* b, int most, char* message, size_t room, int* answers) {
    void* held[2] = {NULL, NULL};
    int failed = 0;
    message[0] = 0;
    *answers = 1;
    for (int i = 1; i <= most; ++i) {
        const int k = (i - 1) % 2;
        void* library = dlopen(k == 0 ? a : b, RTLD_NOW | RTLD_LOCAL);
        if (library == NULL) {
            snprintf(message, room, "%s", dlerror());
            failed = i;
            break;
        }
        held[k] = library;
        if (held[1 - k] != NULL) {
            dlclose(held[1 - k]);
            held[1 - k] = NULL;
        }
    }
    for (int k = 0; k < 2; ++k) {
        if (held[k] == NULL) continue;
        /* The JSON pair needs no set-up: a request it refuses still answers. */
        char* (*evaluate)(const char*) = (char* (*)(const char*))dlsym(held[k], "qn_offline_evaluate_json");
        void (*release)(char*) = (void (*)(char*))dlsym(held[k], "qn_offline_free");
        char* answer = evaluate != NULL && release != NULL ? evaluate("{}") : NULL;
        if (answer == NULL) *answers = 0;
        else release(answer);
        dlclose(held[k]);
    }
    return failed;
}

static int copy_file(const char* from, const char* to) {
    char buffer[1 << 16];
    int in = open(from, O_RDONLY), out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0755);
    ssize_t n = 0;
    int ok = in >= 0 && out >= 0;
    while (ok && (n = read(in, buffer, sizeof buffer)) > 0) ok = write(out, buffer, (size_t)n) == n;
    if (n < 0) ok = 0;
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    return ok;
}

/* The failing cycle of a second run of this program with the larger
   reserve, or -1 when it could not be had. */
static int count_with_larger_reserve(const char* self, const char* a, const char* b, int most) {
    char most_text[16], result[32] = {0};
    int channel[2], status = 0;
    pid_t child;
    posix_spawn_file_actions_t actions;
    snprintf(most_text, sizeof most_text, "%d", most);
    char* argv[] = {(char*)self, "--count", (char*)a, (char*)b, most_text, NULL};
    size_t count = 0;
    while (environ[count] != NULL) ++count;
    char** env = calloc(count + 2, sizeof *env);
    if (env == NULL || pipe(channel) != 0) return -1;
    size_t used = 0;
    for (size_t i = 0; i < count; ++i)
        if (strncmp(environ[i], "GLIBC_TUNABLES=", 15) != 0) env[used++] = environ[i];
    env[used++] = "GLIBC_TUNABLES=glibc.rtld.optional_static_tls=4096";
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    const int spawned = posix_spawn(&child, self, &actions, NULL, argv, env);
    posix_spawn_file_actions_destroy(&actions);
    free(env);
    close(channel[1]);
    if (spawned != 0) {
        close(channel[0]);
        return -1;
    }
    ssize_t n = read(channel[0], result, sizeof result - 1);
    close(channel[0]);
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || n <= 0) return -1;
    return atoi(result);
}

int main(int argc, char** argv) {
    char message[512];
    int answers = 0;
    if (argc == 5 && strcmp(argv[1], "--count") == 0) {
        printf("%d\n", cycles_until_full(argv[2], argv[3], atoi(argv[4]), message, sizeof message, &answers));
        return 0;
    }
    const char* library = NULL;
    int most = 3000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--library") == 0) library = argv[i + 1];
        else if (strcmp(argv[i], "--most") == 0) most = atoi(argv[i + 1]);
    }
    if (library == NULL) {
        fprintf(stderr, "usage: qn_static_tls_reserve --library PATH [--most N]\n");
        return 2;
    }
    char folder[] = "/tmp/qn-tls-reserve-XXXXXX", a[64], b[64];
    if (mkdtemp(folder) == NULL) return 2;
    snprintf(a, sizeof a, "%s/a.xll", folder);
    snprintf(b, sizeof b, "%s/b.xll", folder);
    if (!copy_file(library, a) || !copy_file(library, b)) {
        fprintf(stderr, "qn_static_tls_reserve: cannot copy %s\n", library);
        return 2;
    }
    const int failed = cycles_until_full(a, b, most, message, sizeof message, &answers);
    const int later = count_with_larger_reserve("/proc/self/exe", a, b, most);
    unlink(a);
    unlink(b);
    rmdir(folder);
    printf("default reserve: dlopen %d failed (%s); 4096 bytes: dlopen %d failed\n", failed, message, later);
    int ok = 1;
    if (failed == 0) ok = 0, fprintf(stderr, "no dlopen of %d failed\n", most);
    else if (strstr(message, kFull) == NULL) ok = 0, fprintf(stderr, "the failure says: %s\n", message);
    if (!answers) ok = 0, fprintf(stderr, "the copy still loaded did not answer\n");
    if (later <= failed && later != 0) ok = 0, fprintf(stderr, "the larger reserve did not put the failure off\n");
    if (later < 0) ok = 0, fprintf(stderr, "the run with the larger reserve failed\n");
    return ok ? 0 : 1;
}
