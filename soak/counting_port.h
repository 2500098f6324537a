// A serial port that passes everything through to the real one and counts the traffic,
// so the soak can tell how much CAT talk the window did and how often the line failed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "cat/serial_port.h"

namespace tidewell::soak {

struct TrafficCounts {
    std::atomic<std::uint64_t> opens{0};          // ports opened
    std::atomic<std::uint64_t> open_failures{0};  // openings the system refused
    std::atomic<std::uint64_t> commands{0};       // commands written (each ends with ";")
    std::atomic<std::uint64_t> bytes_in{0};       // reply bytes read
    std::atomic<std::uint64_t> line_errors{0};    // writes or reads that failed
};

// Wraps `inner` so that every port it opens is counted into `counts`.
PortOpener counting_opener(PortOpener inner, std::shared_ptr<TrafficCounts> counts);

}  // namespace tidewell::soak
