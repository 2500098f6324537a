// Arbitrary bytes as a rigctld client's requests. The first byte chooses whether the
// radio is there and how the rest is cut into reads. Every line gives a reply, and every
// reply ends with a line break; the replies never depend on how the bytes were cut.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "session_host.h"
#include "share/rigctld/rigctld_command.h"
#include "share/rigctld/rigctld_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tidewell;
    if (size == 0) return 0;
    const auto control = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view cuts = input.substr(0, control & 0x0f);

    const std::string sent = fuzzing::same_whole_or_in_pieces(
        [](SessionHost& host) { return std::make_unique<RigctldSession>(host); }, (control & 0x80) != 0, input, cuts);
    fuzzing::check(sent.empty() || sent.back() == '\n', "a reply without its line break");

    // The line parser alone, on every line, including ones the session would refuse for
    // their length.
    std::size_t start = 0;
    while (start <= input.size()) {
        const auto end = input.find('\n', start);
        const std::string_view line = input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const RigctldRequest request = parse_rigctld_line(line);
        fuzzing::check(request.name.size() <= line.size(), "a command name longer than its line");
        if (request.command) {
            fuzzing::check(request.bad_arguments ||
                               (static_cast<int>(request.args.size()) >= request.command->min_args &&
                                static_cast<int>(request.args.size()) <= request.command->max_args),
                           "arguments outside the command's count passed as good");
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return 0;
}
