// A serial port for tests that answers from a script and records everything the link did
// to it, in order: discards, writes, reads, RTS and close. The script is shared, so the
// test keeps its handle while the link owns the port.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cat/serial_port.h"
#include "radio/errors.h"

namespace tidewell::testing {

struct PortScript {
    std::mutex mutex;
    // Everything that happened, in order: "open COM1 38400", "rts 1", "discard_input",
    // "discard_output", "write FA;", "read", "close".
    std::vector<std::string> events;
    std::vector<std::string> writes;  // the bytes of every successful write, in order
    // Gives the bytes the radio sends back for one written command ("" for silence).
    std::function<std::string(const std::string& written)> responder;
    // Fixed replies by exact command, used when no responder is set; a missing entry is silence.
    std::vector<std::pair<std::string, std::string>> replies;
    std::string unread;                // bytes waiting to be read
    int permission_denied_writes = 0;  // this many next writes fail with permission denied
    int failing_writes = 0;            // this many next writes fail with another error
    bool fail_open = false;
    bool fail_rts = false;
    bool hung_up = false;  // reads and writes fail as after a USB unplug
    int opens = 0;
    int closes = 0;

    std::vector<std::string> events_snapshot() {
        std::lock_guard<std::mutex> guard(mutex);
        return events;
    }
    std::vector<std::string> writes_snapshot() {
        std::lock_guard<std::mutex> guard(mutex);
        return writes;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(mutex);
        events.clear();
        writes.clear();
    }
    void reply(std::string command, std::string answer) {
        std::lock_guard<std::mutex> guard(mutex);
        for (auto& entry : replies) {
            if (entry.first == command) {
                entry.second = std::move(answer);
                return;
            }
        }
        replies.emplace_back(std::move(command), std::move(answer));
    }
};

class ScriptedPort : public SerialPort {
public:
    explicit ScriptedPort(std::shared_ptr<PortScript> script) : _script(std::move(script)) {}

    bool is_open() const override {
        std::lock_guard<std::mutex> guard(_script->mutex);
        return _open;
    }
    void set_rts(bool asserted) override {
        std::lock_guard<std::mutex> guard(_script->mutex);
        _script->events.push_back(std::string("rts ") + (asserted ? "1" : "0"));
        if (_script->fail_rts) throw SerialError("RTS not supported");
    }
    void discard_input() override {
        std::lock_guard<std::mutex> guard(_script->mutex);
        _script->events.push_back("discard_input");
        _script->unread.clear();
    }
    void discard_output() override {
        std::lock_guard<std::mutex> guard(_script->mutex);
        _script->events.push_back("discard_output");
    }
    void write_and_drain(std::string_view bytes) override {
        std::function<std::string(const std::string&)> responder;
        std::string written(bytes);
        {
            std::lock_guard<std::mutex> guard(_script->mutex);
            _script->events.push_back("write " + written);
            if (_script->hung_up) throw SerialError("write failed: the port has hung up");
            if (_script->permission_denied_writes > 0) {
                --_script->permission_denied_writes;
                throw PermissionDeniedError("write failed: Permission denied");
            }
            if (_script->failing_writes > 0) {
                --_script->failing_writes;
                throw SerialError("Write timeout");
            }
            _script->writes.push_back(written);
            responder = _script->responder;
            if (!responder) {
                for (const auto& entry : _script->replies) {
                    if (entry.first == written) _script->unread += entry.second;
                }
                return;
            }
        }
        const std::string answer = responder(written);  // outside the lock: may take its time
        std::lock_guard<std::mutex> guard(_script->mutex);
        _script->unread += answer;
    }
    std::string read_available() override {
        std::lock_guard<std::mutex> guard(_script->mutex);
        _script->events.push_back("read");
        if (_script->hung_up) throw SerialError("read failed: the port has hung up");
        std::string out;
        out.swap(_script->unread);
        return out;
    }
    void close() noexcept override {
        std::lock_guard<std::mutex> guard(_script->mutex);
        if (_open) {
            _open = false;
            ++_script->closes;
            _script->events.push_back("close");
        }
    }

private:
    std::shared_ptr<PortScript> _script;
    bool _open = true;  // guarded by the script's mutex
};

// Opens ScriptedPorts on the shared script, recording "open {name} {baud}".
inline PortOpener scripted_opener(std::shared_ptr<PortScript> script) {
    return [script](const std::string& name, int baud) -> std::unique_ptr<SerialPort> {
        {
            std::lock_guard<std::mutex> guard(script->mutex);
            script->events.push_back("open " + name + " " + std::to_string(baud));
            if (script->fail_open) throw SerialError("could not open port " + name + ": No such file or directory");
            ++script->opens;
        }
        return std::make_unique<ScriptedPort>(script);
    };
}

}  // namespace tidewell::testing
