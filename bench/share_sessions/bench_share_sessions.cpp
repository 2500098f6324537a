// Prints what answering one client request costs on the servers' thread, from the bytes
// read to the reply handed over: a WSJT-X style poll (VFO, split, frequency, mode, PTT)
// in each protocol, request by request, median and 99th percentile, and the XML-RPC
// session's cost as a multiple of the rigctld session's, measured in the same run.
// Figures only; nothing here fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "share/rigctld/rigctld_session.h"
#include "share/session.h"
#include "share/xmlrpc/xmlrpc_session.h"

using namespace tidewell;
using Clock = std::chrono::steady_clock;

namespace {

class BenchHost : public SessionHost {
  public:
    BenchHost() {
        radio.hz_a = 14'074'000;
        radio.hz_b = 7'074'000;
        radio.mode_a = "DATA-U";
        radio.mode_b = "LSB";
        radio.s_meter = 143;
    }
    std::optional<RadioView> view() override { return radio; }
    void submit(const RadioWrite&) override {}
    void send(std::string_view bytes) override { sent += bytes.size(); }
    void close() override {}

    RadioView radio;
    std::size_t sent = 0;
};

std::string xmlrpc_post(const std::string& method) {
    const std::string body = "<?xml version=\"1.0\"?>\r\n<?clientid=\"hamlib(4242)\"?>\r\n<methodCall><methodName>" +
                             method + "</methodName>\r\n</methodCall>\r\n";
    return "POST /RPC2 HTTP/1.1\r\nUser-Agent: XMLRPC++ 0.8\r\nHost: 127.0.0.1:12345\r\n"
           "Content-type: text/xml\r\nContent-length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct Figures {
    double median_us;
    double p99_us;
};

Figures measure(ProtocolSession& session, const std::vector<std::string>& requests, int rounds) {
    std::vector<double> us;
    us.reserve(requests.size() * static_cast<std::size_t>(rounds));
    for (int r = 0; r < rounds; ++r) {
        for (const std::string& request : requests) {
            const auto start = Clock::now();
            session.receive(request);
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[us.size() * 99 / 100]};
}

}  // namespace

int main() {
    constexpr int kRounds = 20'000;
    const std::vector<std::string> rigctld_poll = {"v\n", "s\n", "f\n", "m\n", "t\n"};
    std::vector<std::string> xmlrpc_poll;
    for (const char* m : {"rig.get_AB", "rig.get_split", "rig.get_vfoA", "rig.get_modeA", "rig.get_ptt"})
        xmlrpc_poll.push_back(xmlrpc_post(m));

    BenchHost rigctld_host, xmlrpc_host;
    RigctldSession rigctld(rigctld_host);
    XmlRpcSession xmlrpc(xmlrpc_host);
    measure(rigctld, rigctld_poll, 1000);  // warm-up
    measure(xmlrpc, xmlrpc_poll, 1000);
    const Figures base = measure(rigctld, rigctld_poll, kRounds);
    const Figures x = measure(xmlrpc, xmlrpc_poll, kRounds);

    std::printf("one poll request, %d rounds of 5 requests, session only (no sockets):\n", kRounds);
    std::printf("  rigctld  median %7.2f us   p99 %7.2f us\n", base.median_us, base.p99_us);
    std::printf("  XML-RPC  median %7.2f us   p99 %7.2f us   (%.1f x rigctld median, %.1f x p99)\n", x.median_us,
                x.p99_us, x.median_us / base.median_us, x.p99_us / base.p99_us);
    std::printf("  goal for reads: p99 below 2000 us end to end; the session's share is the above\n");
    return 0;
}
