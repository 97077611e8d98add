/* The end of the add-in's threads, never unloaded (thread_ends.h). */
#include "platform/entry/thread_ends/thread_ends.h"

#include <stddef.h>

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t idle = PTHREAD_COND_INITIALIZER;
static pthread_key_t key;
static int have_key;
/* The open gate's function, null while the gate is closed, and the calls
   of it running now. */
static void (*open_for)(void*);
static long running;

static void thread_ended(void* value) {
    void (*ended)(void*);
    pthread_mutex_lock(&lock);
    ended = open_for;
    if (ended != NULL) ++running;
    pthread_mutex_unlock(&lock);
    if (ended == NULL) return;
    ended(value);
    pthread_mutex_lock(&lock);
    if (--running == 0) pthread_cond_broadcast(&idle);
    pthread_mutex_unlock(&lock);
}

int qn_thread_ends_open(void (*ended)(void*), pthread_key_t* key_out) {
    int opened = 0;
    pthread_mutex_lock(&lock);
    if (!have_key) have_key = pthread_key_create(&key, thread_ended) == 0;
    if (have_key && open_for == NULL && ended != NULL) {
        open_for = ended;
        *key_out = key;
        opened = 1;
    }
    pthread_mutex_unlock(&lock);
    return opened;
}

void qn_thread_ends_close(void (*ended)(void*), int wait) {
    pthread_mutex_lock(&lock);
    if (open_for == ended) {
        open_for = NULL;
        while (wait && running > 0) pthread_cond_wait(&idle, &lock);
    }
    pthread_mutex_unlock(&lock);
}
