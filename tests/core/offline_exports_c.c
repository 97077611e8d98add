/* Calls the JSON pair the way a C program does, through the C
   header alone. */
#include <stddef.h>
#include <string.h>

#include "include/quennex.h"

/* Evaluates the request and copies the answer into buffer. Returns 1 with
   the answer copied, 0 when the entry returned null, -1 when the answer does
   not fit. */
int qn_c_evaluate(const char* request, char* buffer, size_t size) {
    char* response = qn_offline_evaluate_json(request);
    int result;
    if (response == NULL) return 0;
    if (strlen(response) + 1 > size) {
        result = -1;
    } else {
        memcpy(buffer, response, strlen(response) + 1);
        result = 1;
    }
    qn_offline_free(response);
    return result;
}

void qn_c_free_null(void) {
    qn_offline_free(NULL);
}
