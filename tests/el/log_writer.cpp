// el_log_writer COUNT TAG: writes COUNT entries "P<TAG> N<n> <payload>"
// through el, as a second process sharing the log of a test.
#include <cstdlib>
#include <string>

#include "el/el_api.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        return 64;
    }
    const int count = std::atoi(argv[1]);
    for (int n = 0; n < count; ++n) {
        const std::string payload(static_cast<std::size_t>(1 + (n * 37) % 200), 'p');
        elWriteInfo(EL_INFO, "P%s N%d %s", argv[2], n, payload.c_str());
    }
    return 0;
}
