// Arbitrary bytes as an XML-RPC client's HTTP requests, and as a method call's XML on its
// own. The first byte chooses whether the radio is there, how the rest is cut into reads
// and whether it is wrapped in a valid HTTP request. Every reply must be a complete HTTP
// reply whose Content-Length is right and whose body is well-formed UTF-8 ending in a line
// break and reads back as an XML-RPC response; the replies never depend on how the bytes
// were cut; whatever the XML reader accepts comes back unchanged through the escaping the
// replies use.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "session_host.h"
#include "share/xmlrpc/xml_reader.h"
#include "share/xmlrpc/xmlrpc_session.h"
#include "share/xmlrpc/xmlrpc_value.h"

namespace tidewell {
namespace {

using fuzzing::check;

void check_replies(std::string_view sent) {
    while (!sent.empty()) {
        check(sent.starts_with("HTTP/1.1 "), "a reply that is not HTTP");
        const auto head_end = sent.find("\r\n\r\n");
        check(head_end != std::string_view::npos, "a reply without the end of its header");
        const std::string_view head = sent.substr(0, head_end);
        const auto at = head.find("\r\nContent-Length: ");
        check(at != std::string_view::npos, "a reply without its length");
        std::size_t length = 0;
        for (std::size_t i = at + 18; i < head.size() && head[i] != '\r'; ++i) length = length * 10 + (head[i] - '0');
        check(sent.size() >= head_end + 4 + length, "a reply shorter than its length");
        const std::string_view body = sent.substr(head_end + 4, length);
        check(!body.empty() && body.back() == '\n', "a reply body without its line break");
        check(fuzzing::well_formed_utf8(body), "a reply body that is not UTF-8");
        if (head.starts_with("HTTP/1.1 200 ")) {
            const XmlDocument doc = read_xml(body);
            check(doc.root && doc.root->name == "methodResponse", "a reply that does not read back");
        }
        sent.remove_prefix(head_end + 4 + length);
    }
}

void check_value(const XmlRpcValue& value) {
    if (value.type == XmlRpcValue::Type::String) {
        const XmlDocument doc = read_xml("<v>" + xml_escape(value.text) + "</v>");
        check(doc.root && doc.root->text == value.text, "a string does not survive its escaping");
    }
    for (const XmlRpcValue& item : value.items) check_value(item);
}

}  // namespace
}  // namespace tidewell

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tidewell;
    if (size == 0) return 0;
    const auto control = data[0];
    const std::string_view raw(reinterpret_cast<const char*>(data + 1), size - 1);

    // Mostly a well-framed request around the bytes, so the XML behind the framing is
    // reached; sometimes the bytes as they are, so the framing itself is tried.
    std::string input(raw);
    if (control & 0x40) {
        input = "POST /RPC2 HTTP/1.1\r\nContent-Length: " + std::to_string(raw.size()) + "\r\n\r\n" + input;
    }
    const std::string_view cuts = raw.substr(0, control & 0x0f);
    const std::string sent = fuzzing::same_whole_or_in_pieces(
        [](SessionHost& host) { return std::make_unique<XmlRpcSession>(host); }, (control & 0x80) != 0, input, cuts);
    check_replies(sent);

    const auto call = parse_method_call(raw);
    if (const auto* parsed = std::get_if<XmlRpcCall>(&call)) {
        fuzzing::check(!parsed->method.empty(), "a call without a method name");
        for (const XmlRpcValue& param : parsed->params) check_value(param);
    }
    return 0;
}
