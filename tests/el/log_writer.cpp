// el_log_writer COUNT TAG [same]: writes COUNT entries "P<TAG> N<n> <payload>"
// through el, as a second process sharing the log of a test; with "same",
// COUNT times the one entry "P<TAG> same", which el folds.
#include <cstdlib>
#include <cstring>
#include <string>

#include "el/el_api.h"

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "same") == 0)) {
        return 64;
    }
    const int count = std::atoi(argv[1]);
    for (int n = 0; n < count; ++n) {
        if (argc == 4) {
            elWriteInfo(EL_INFO, "P%s same", argv[2]);
            continue;
        }
        const std::string payload(static_cast<std::size_t>(1 + (n * 37) % 200), 'p');
        elWriteInfo(EL_INFO, "P%s N%d %s", argv[2], n, payload.c_str());
    }
    return 0;
}
