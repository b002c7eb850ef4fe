/* The smallest host: read the card on the reader, print two fields. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <recogn.h>

/* Field index into buf (of size bytes): 1 when it is there and fits. */
static int get_field(int index, char* buf, int size) {
    int needed = GetIdCardData(index, NULL);
    return needed > 0 && needed <= size && GetIdCardData(index, buf) == needed;
}

/* Size query first, then a buffer that large. */
static void print_field(const char* label, int index) {
    int size = GetIdCardData(index, NULL);
    char* text = size > 0 ? malloc((size_t)size) : NULL;
    if (text && GetIdCardData(index, text) == size) printf("%s: %s\n", label, text);
    free(text);
}

/* Only table B (the permanent-residence card) has its two constants. */
static int is_table_b(void) {
    char unknown[16], kind[16];
    return get_field(RECOGN_B_UNKNOWN, unknown, sizeof unknown) && strcmp(unknown, RECOGN_B_UNKNOWN_TEXT) == 0 &&
           get_field(RECOGN_B_CARD_KIND, kind, sizeof kind) && strcmp(kind, RECOGN_B_CARD_KIND_GBK) == 0;
}

int main(void) {
    if (InitIdCard() != 0) {
        fprintf(stderr, "the reader is not ready (see el.log beside the library)\n");
        return 2;
    }
    int status = ReadIdCard() == 0 ? 0 : 1;
    if (status == 0) {
        print_field("Name", RECOGN_A_NAME); /* index 1 in both tables */
        print_field("ID number", is_table_b() ? RECOGN_B_ID_NUMBER : RECOGN_A_ID_NUMBER);
    } else {
        fprintf(stderr, "no card on the reader\n");
    }
    DeinitIdCard();
    return status;
}
