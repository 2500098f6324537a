// Prunes a generated log file with half of its rows past the retention cutoff and prints
// the throughput on a warm page cache and the peak resident memory, next to a file ten
// times smaller: the streaming prune should cost the same memory for both.
//
//   tidewell_prune_bench [size in MB, default 1024] [parent folder, default /tmp]
//   tidewell_prune_bench --generate <file> <MB> | --read <file> | --prune <file>
//
// Every measurement runs in a fresh child process so its peak RSS is its own. The files
// live in a temporary folder that is removed at the end.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/csv.h"
#include "files/csv_log.h"
#include "files/log_time.h"

namespace fs = std::filesystem;
using tidewell::LocalDateTime;

namespace {

constexpr LocalDateTime kCutoff{2024, 5, 1, 0, 0, 0};

// Messages of the kinds the program logs, some needing quotes, one spanning lines.
const std::vector<std::string> kMessages = {
    "CAT TX: FA007200000; RX: FA007200000;",
    "TX meters: PO 42% ALC 3% SWR 12 COMP 0%",
    "Polling heartbeat: 25 snapshots, last 0.21 s",
    "Error: Unexpected reply for FA: \"?;\"",
    "Set frequency 7.200000 MHz (VFO A), mode LSB, band 40m",
    "Scanner: signal S7 at 7.074000 MHz, pausing 4 s",
    "Saved COM port: /dev/ttyUSB0 — will auto-connect in 200 ms",
    "Recorder: 3.0 s captured\nshared through the clipboard, 288044 bytes",
};

std::string timestamp(long long second_of_span, int start_month) {
    LocalDateTime t{2024, start_month, 1, 0, 0, 0};
    t.second = static_cast<int>(second_of_span % 60);
    t.minute = static_cast<int>(second_of_span / 60 % 60);
    t.hour = static_cast<int>(second_of_span / 3600 % 24);
    t.day = 1 + static_cast<int>(second_of_span / 86400 % 28);
    return tidewell::format_log_timestamp(t);
}

// Old rows (March) for the first half of the bytes, recent rows (May) for the second.
void generate(const fs::path& path, std::size_t bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::perror("create");
        std::exit(1);
    }
    std::string chunk;
    std::size_t written = 0;
    long long row = 0;
    tidewell::append_csv_row(chunk, {"timestamp_local", "event", "details"});
    while (written + chunk.size() < bytes) {
        const bool old = written + chunk.size() < bytes / 2;
        const auto& message = kMessages[static_cast<std::size_t>(row) % kMessages.size()];
        tidewell::append_csv_row(
            chunk, {timestamp(row, old ? 3 : 5), row % 3 == 0 ? "CAT" : "INFO", message});
        ++row;
        if (chunk.size() >= (1 << 20)) {
            std::fwrite(chunk.data(), 1, chunk.size(), out);
            written += chunk.size();
            chunk.clear();
        }
    }
    std::fwrite(chunk.data(), 1, chunk.size(), out);
    std::fclose(out);
}

void warm_cache(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::vector<char> buffer(1 << 20);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Child modes: print the elapsed seconds on stdout.
int run_child(const std::string& mode, const fs::path& path) {
    const auto start = std::chrono::steady_clock::now();
    if (mode == "--read") {
        std::error_code error;
        auto file = tidewell::FileHandle::open(path, tidewell::FileHandle::Mode::Read, error);
        tidewell::CsvReader reader(tidewell::file_source(file));
        std::size_t rows = 0;
        while (reader.next() == tidewell::CsvReader::Status::Row) ++rows;
        if (reader.failure() != tidewell::CsvReader::Failure::None) return 2;
    } else {
        const auto result = tidewell::prune_log_file(path, kCutoff);
        if (result.outcome != tidewell::PruneOutcome::Rewritten) {
            std::fprintf(stderr, "prune failed: %s\n", result.error.c_str());
            return 2;
        }
    }
    std::printf("%.6f\n", seconds_since(start));
    return 0;
}

struct Measurement {
    double seconds = 0;      // wall clock
    double cpu_seconds = 0;  // user + system: what the code costs when the cores are shared
    long peak_rss_kb = 0;
};

double cpu_seconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Seconds to write `bytes` to a new file and fsync it: the floor the disk sets for the
// rewrite of the retained rows.
double synced_write_seconds(const fs::path& path, std::size_t bytes) {
    const std::string block(1 << 20, 'x');
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::size_t done = 0; done < bytes; done += block.size()) {
        if (::write(fd, block.data(), block.size()) < 0) break;
    }
    ::fsync(fd);
    ::close(fd);
    const double seconds = seconds_since(start);
    fs::remove(path);
    return seconds;
}

Measurement measure(const std::string& mode, const fs::path& path) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) std::exit(1);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe_fds[1], STDOUT_FILENO);
        ::close(pipe_fds[0]);
        ::execl("/proc/self/exe", "tidewell_prune_bench", mode.c_str(), path.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    char text[64] = {};
    const ssize_t got = ::read(pipe_fds[0], text, sizeof text - 1);
    ::close(pipe_fds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s %s failed\n", mode.c_str(), path.c_str());
        std::exit(1);
    }
    return {std::strtod(text, nullptr), cpu_seconds(usage), usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv) {
    // For profiling by hand: --generate <path> <MB>, then --read <path> or --prune <path>.
    if (argc == 4 && std::string(argv[1]) == "--generate") {
        generate(argv[2], static_cast<std::size_t>(std::strtod(argv[3], nullptr) * 1e6));
        return 0;
    }
    if (argc == 3 && argv[1][0] == '-') return run_child(argv[1], argv[2]);

    const double size_mb = argc > 1 ? std::strtod(argv[1], nullptr) : 1024.0;
    const fs::path parent = argc > 2 ? argv[2] : "/tmp";
    std::string pattern = (parent / "tidewell-prune-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;

    std::printf(
        "MB = 10^6 bytes; throughput is input size / time; CPU = user + system of the run\n");
    std::printf("%-6s %8s | %7s %7s %9s | %7s %7s %9s %9s | %8s | %12s\n", "file", "MB", "read s",
                "cpu s", "MB/s cpu", "prune s", "cpu s", "MB/s wall", "MB/s cpu", "sync MB/s",
                "peak RSS KiB");
    for (const double mb : {size_mb / 10, size_mb}) {
        const auto path = folder / "rig_log.csv";
        generate(path, static_cast<std::size_t>(mb * 1e6));
        const double actual_mb = static_cast<double>(fs::file_size(path)) / 1e6;
        warm_cache(path);
        const auto read = measure("--read", path);
        warm_cache(path);
        const auto prune = measure("--prune", path);
        const auto kept_bytes = fs::file_size(path);
        const double sync_mb_s = static_cast<double>(kept_bytes) / 1e6 /
                                 synced_write_seconds(folder / "sync.bin", kept_bytes);
        std::printf("%-6s %8.1f | %7.3f %7.3f %9.0f | %7.3f %7.3f %9.0f %9.0f | %8.0f | %12ld\n",
                    mb < size_mb ? "small" : "large", actual_mb, read.seconds, read.cpu_seconds,
                    actual_mb / read.cpu_seconds, prune.seconds, prune.cpu_seconds,
                    actual_mb / prune.seconds, actual_mb / prune.cpu_seconds, sync_mb_s,
                    std::max(read.peak_rss_kb, prune.peak_rss_kb));
        fs::remove(path);
    }
    fs::remove_all(folder);
    return 0;
}
