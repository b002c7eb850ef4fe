// el_line_bench [LINES]: the cost of the line recogn writes at every card
// read, "(IdCardReader::IdCardRead) Read Card Info Success!", through el
// into a log file. Prints the median time per line over batches of 10,000.
// For instructions per line: valgrind --tool=callgrind
// --toggle-collect=elWriteInfo bin/el_line_bench 20000, and divide.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "el/el_api.h"
#include "os/environment.h"

int main(int argc, char** argv) {
    const long lines = argc > 1 ? std::atol(argv[1]) : 200000;
    // Before the first line, when el reads its settings. A fresh file, and no
    // rotation while measuring.
    std::string log = os::ReadEnv("RECOGN_BENCH_LOG").value_or("el-line-bench.log");
    std::remove(log.c_str());
    os::SetEnv("EL_LOG", log.c_str());
    os::SetEnv("EL_LOG_MAX_BYTES", "4611686018427387904");

    constexpr long kBatch = 10000;
    std::vector<double> perLine;
    for (long done = 0; done < lines; done += kBatch) {
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < kBatch; ++i) {
            elWriteInfo(EL_INFO, "(%s) %s", "IdCardReader::IdCardRead", "Read Card Info Success!");
        }
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        perLine.push_back(took.count() / kBatch);
    }
    std::sort(perLine.begin(), perLine.end());
    std::printf("el line: median %.0f ns per line over %zu batches of %ld (log: %s)\n",
                perLine.empty() ? 0.0 : perLine[perLine.size() / 2], perLine.size(), kBatch, log.c_str());
    std::remove(log.c_str());
    return 0;
}
