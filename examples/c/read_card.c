/* The smallest host: read the card on the reader, print two fields. */
#include <stdio.h>
#include <stdlib.h>

#include <recogn.h>

/* Size query first, then a buffer that large. */
static void print_field(const char* label, int index) {
    int size = GetIdCardData(index, NULL);
    char* text = size > 0 ? malloc((size_t)size) : NULL;
    if (text && GetIdCardData(index, text) == size) printf("%s: %s\n", label, text);
    free(text);
}

int main(void) {
    if (InitIdCard() != 0) {
        fprintf(stderr, "the reader is not ready (see el.log beside the library)\n");
        return 2;
    }
    int status = ReadIdCard() == 0 ? 0 : 1;
    if (status == 0) {
        print_field("Name", RECOGN_A_NAME); /* index 1 in both tables */
        print_field("ID number", RECOGN_A_ID_NUMBER); /* table B: RECOGN_B_ID_NUMBER */
    } else {
        fprintf(stderr, "no card on the reader\n");
    }
    DeinitIdCard();
    return status;
}
