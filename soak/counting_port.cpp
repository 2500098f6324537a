/*
 * Wraps a port opener so that the ports it yields tally their traffic into one shared set of
 * counters. The opener runs the inner one, records how it went and hands back a CountingPort,
 * which owns the real port and forwards every call to it, counting around reads and writes.
 * Failures are counted and then rethrown, so callers see the same exceptions as with the bare
 * port.
 */
#include "soak/counting_port.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace tidewell::soak {

namespace {

class CountingPort : public SerialPort {
  public:
    CountingPort(std::unique_ptr<SerialPort> inner, std::shared_ptr<TrafficCounts> counts)
        : _inner(std::move(inner)), _counts(std::move(counts)) {}

    bool is_open() const override { return _inner->is_open(); }
    void set_rts(bool asserted) override { _inner->set_rts(asserted); }
    void discard_input() override { _inner->discard_input(); }
    void discard_output() override { _inner->discard_output(); }

    void write_and_drain(std::string_view bytes) override {
        // Counted before the write, so the commands of a write that then throws are included;
        // "FA;MD0;" adds two.
        _counts->commands +=
            static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), ';'));
        try {
            _inner->write_and_drain(bytes);
        } catch (...) {
            ++_counts->line_errors;
            throw;
        }
    }

    std::string read_available() override {
        try {
            std::string bytes = _inner->read_available();
            _counts->bytes_in += bytes.size();
            return bytes;
        } catch (...) {
            ++_counts->line_errors;
            throw;
        }
    }

    void close() noexcept override { _inner->close(); }

  private:
    std::unique_ptr<SerialPort> _inner;
    std::shared_ptr<TrafficCounts> _counts;
};

}  // namespace

PortOpener counting_opener(PortOpener inner, std::shared_ptr<TrafficCounts> counts) {
    return [inner = std::move(inner), counts = std::move(counts)](
               const std::string& name, int baud) -> std::unique_ptr<SerialPort> {
        std::unique_ptr<SerialPort> port;
        try {
            port = inner(name, baud);
        } catch (...) {
            ++counts->open_failures;
            throw;
        }
        // A null port goes back as it is, counted neither as an opening nor as a failure.
        if (!port) return port;
        ++counts->opens;
        return std::make_unique<CountingPort>(std::move(port), counts);
    };
}

}  // namespace tidewell::soak
