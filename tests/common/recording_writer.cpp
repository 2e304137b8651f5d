// A logger for the tests: appends a recording's lines to a file at a steady
// rate, as a battery tester's logger writes them, keeping the file open.
// Each line goes out in two writes cut at a random byte, so that a reader
// meets lines without their end and UTF-16 units cut in half.
//
//   recording_writer SOURCE TARGET LINES_PER_SECOND SEED [PAUSE_MS]
//
// SOURCE holds the bytes to append (UTF-16LE lines); TARGET must exist.
// PAUSE_MS (default 30) is the time between the two halves of a line.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s SOURCE TARGET LINES_PER_SECOND SEED [PAUSE_MS]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const int fd = ::open(argv[2], O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        std::perror(argv[2]);
        return 1;
    }
    const double rate = std::atof(argv[3]);
    std::mt19937 random(static_cast<unsigned>(std::atoi(argv[4])));
    const auto pause = std::chrono::milliseconds(argc > 5 ? std::atoi(argv[5]) : 30);
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / (rate > 0 ? rate : 10)));

    auto put = [fd](const unsigned char* p, size_t n) {
        while (n > 0) {
            const ssize_t w = ::write(fd, p, n);
            if (w <= 0)
                std::exit(1);
            p += w;
            n -= static_cast<size_t>(w);
        }
    };
    auto next = std::chrono::steady_clock::now();
    for (size_t begin = 0; begin < bytes.size();) {
        // One line: up to and including its LF unit.
        size_t end = begin;
        while (end + 1 < bytes.size() && !(bytes[end] == '\n' && bytes[end + 1] == 0))
            end += 2;
        end = std::min(end + 2, bytes.size());
        const size_t cut = begin + 1 + random() % (end - begin - 1 > 0 ? end - begin - 1 : 1);
        put(bytes.data() + begin, cut - begin);
        std::this_thread::sleep_for(pause);
        put(bytes.data() + cut, end - cut);
        begin = end;
        next += period;
        std::this_thread::sleep_until(next);
    }
    ::close(fd);
    return 0;
}
