/* The end of the add-in's threads: a thread's storage is given back when
 * the thread ends, by a destructor of a pthread key that the C library
 * runs on the ending thread. That destructor must not be code of the
 * add-in: a thread may end while the program unloads the add-in (once
 * every call has returned), and the C library may have taken the key's
 * destructor a moment before the unload deleted the key, then run it after
 * the add-in's code was gone. So the key and its destructor live here, in a
 * small library of their own that is never unloaded (linked with -z
 * nodelete), and the destructor calls into the add-in only through a gate:
 * open from the add-in's load to the start of its unload, which closes it
 * and waits until every call through it has returned.
 *
 * One load of the add-in holds the gate at a time; the key is the
 * process's, made on the first open and never deleted, so a thread may
 * still hold, under a later load, a value that an earlier load set: the
 * function called receives it and must tell it from its own.
 */
#ifndef QN_PLATFORM_ENTRY_THREAD_ENDS_H
#define QN_PLATFORM_ENTRY_THREAD_ENDS_H

#include <pthread.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the gate for `ended`, which every thread that ends with a value of
   the key set is then given (on the ending thread) until the gate closes;
   the key in *key. 0, with nothing opened, when another load holds the gate
   or no key can be made. */
__attribute__((visibility("default"))) int qn_thread_ends_open(void (*ended)(void* value), pthread_key_t* key);

/* Closes the gate that `ended` holds: no ending thread calls it any more.
   With `wait`, returns only once every call of it through the gate has
   returned. Takes no memory. */
__attribute__((visibility("default"))) void qn_thread_ends_close(void (*ended)(void* value), int wait);

#ifdef __cplusplus
}
#endif

#endif
