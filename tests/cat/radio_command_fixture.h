// A connected YaesuCAT over a scripted port and a virtual clock, with a table of answers
// standing in for the radio. Tests change single answers and then check the commands
// written, the pauses taken and the values read.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cat/clock.h"
#include "cat/yaesu_cat.h"
#include "support/scripted_port.h"

namespace tidewell::testing {

// Answers of a radio in receive on 40 m, VFO A active, for every command a snapshot reads.
inline std::map<std::string, std::string> receiving_radio() {
    return {
        {"TX", "TX0;"},         {"MX", "MX0;"},         {"VS", "VS0;"},
        {"FA", "FA007074000;"}, {"FB", "FB014074000;"}, {"MD0", "MD02;"},
        {"MD1", "MD11;"},       {"ID", "ID0761;"},      {"ST", "ST0;"},
        {"AG0", "AG0128;"},     {"SQ0", "SQ0010;"},     {"RG0", "RG0255;"},
        {"PC", "PC050;"},       {"MG", "MG040;"},       {"FN", "FN0;"},
        {"BY", "BY1;"},         {"SM0", "SM0042;"},     {"NB0", "NB01;"},
        {"NR0", "NR00;"},       {"CO00", "CO000001;"},  {"PA0", "PA02;"},
        {"RM3", "RM3045000;"},  {"RM4", "RM4012000;"},  {"RM5", "RM5100000;"},
        {"RM6", "RM6020000;"},  {"RM", "RM6020000;"},
    };
}

class RadioCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        script->responder = [this](const std::string& written) {
            std::string command = written;
            if (!command.empty() && command.back() == ';') command.pop_back();
            if (on_command) on_command(command);
            const auto it = answers.find(command);
            return it == answers.end() ? std::string() : it->second;
        };
        cat.connect("COM3", 38400);
        script->clear();
        clock->clear_sleeps();
    }

    // Commands written to the port, without their ";".
    std::vector<std::string> commands() {
        std::vector<std::string> out;
        for (std::string written : script->writes_snapshot()) {
            if (!written.empty() && written.back() == ';') written.pop_back();
            out.push_back(written);
        }
        return out;
    }
    std::vector<std::string> wire() { return script->writes_snapshot(); }
    std::vector<double> sleeps() { return clock->sleeps(); }

    // Makes the next `count` writes fail as a write time-out would.
    void fail_next_writes(int count) {
        std::lock_guard<std::mutex> guard(script->mutex);
        script->failing_writes = count;
    }

    std::shared_ptr<PortScript> script = std::make_shared<PortScript>();
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    YaesuCAT cat{scripted_opener(script), clock};
    std::map<std::string, std::string> answers = receiving_radio();
    // Called for every command the radio receives, before it answers.
    std::function<void(const std::string& command)> on_command;
};

// Runs `action` and returns the message of the tidewell::Error it throws; fails the test
// when it throws nothing.
template <typename ErrorType = Error, typename Action>
std::string error_of(Action&& action) {
    try {
        action();
    } catch (const ErrorType& error) {
        return error.what();
    }
    ADD_FAILURE() << "no error thrown";
    return {};
}

}  // namespace tidewell::testing
