// The flrig-compatible XML-RPC session: HTTP requests framed however they arrive, method
// calls answered from the radio as known, sets becoming radio writes answered once done,
// and every malformed, oversized or lying request answered with an HTTP error and a
// close, or with a fault, never with silence or a crash.
#include <gtest/gtest.h>

#include "fake_session_host.h"
#include "share/xmlrpc/xmlrpc_session.h"

namespace tidewell::testing {
namespace {

// A method call as Hamlib's FLRig client writes it, declaration, processing instruction,
// CRLFs and all.
std::string call_xml(std::string_view method, std::string_view params = "") {
    std::string body = "<?xml version=\"1.0\"?>\r\n<?clientid=\"hamlib(4242)\"?>\r\n<methodCall><methodName>";
    body.append(method).append("</methodName>\r\n");
    if (!params.empty()) body.append("<params>").append(params).append("</params>");
    return body + "</methodCall>\r\n";
}

std::string param(std::string_view value_xml) {
    return "<param><value>" + std::string(value_xml) + "</value></param>";
}

// Arrays in arrays, `depth` deep, never closed.
std::string nested_arrays(int depth) {
    std::string out;
    for (int i = 0; i < depth; ++i) out += "<value><array><data>";
    return out;
}

std::string post(std::string_view body, std::string_view extra_headers = "") {
    return "POST /RPC2 HTTP/1.1\r\nUser-Agent: XMLRPC++ 0.8\r\nHost: 127.0.0.1:12345\r\n"
           "Content-type: text/xml\r\n" + std::string(extra_headers) +
           "Content-length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

struct Reply {
    int status = 0;
    std::string headers;
    std::string body;
};

// Splits what was sent into HTTP replies, checking each one's framing on the way.
std::vector<Reply> replies_in(std::string sent) {
    std::vector<Reply> out;
    while (!sent.empty()) {
        const auto head_end = sent.find("\r\n\r\n");
        if (head_end == std::string::npos || !sent.starts_with("HTTP/1.1 ")) {
            ADD_FAILURE() << "not an HTTP reply: " << sent;
            break;
        }
        Reply r;
        r.status = std::stoi(sent.substr(9, 3));
        r.headers = sent.substr(0, head_end + 2);
        const auto at = r.headers.find("Content-Length: ");
        if (at == std::string::npos) {
            ADD_FAILURE() << "no length: " << r.headers;
            break;
        }
        const std::size_t length = std::stoul(r.headers.substr(at + 16));
        EXPECT_GE(sent.size(), head_end + 4 + length) << "the body is shorter than its length";
        r.body = sent.substr(head_end + 4, length);
        EXPECT_TRUE(r.body.ends_with('\n')) << "clients read replies line by line: " << r.body;
        sent.erase(0, head_end + 4 + length);
        out.push_back(std::move(r));
    }
    return out;
}

// The one value of a result, or "fault <code>: <message>".
std::string result_of(const Reply& reply) {
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.headers.find("Content-Type: text/xml\r\n"), std::string::npos) << reply.headers;
    const std::string& b = reply.body;
    if (b.find("<fault>") != std::string::npos) {
        const auto code = b.find("<i4>");
        const auto text = b.find("faultString</name><value>");
        return "fault " + b.substr(code + 4, b.find("</i4>") - code - 4) + ": " +
               b.substr(text + 25, b.find("</value>", text + 25) - text - 25);
    }
    const auto start = b.find("<param>");
    const auto end = b.find("</param>");
    if (start == std::string::npos || end == std::string::npos) return "malformed: " + b;
    return b.substr(start + 7, end - start - 7);
}

class XmlRpcTest : public ::testing::Test {
  protected:
    // Sends one call and returns its answer; "" when none came.
    std::string ask(std::string_view method, std::string_view params = "") {
        session.receive(post(call_xml(method, params)));
        const auto replies = replies_in(host.take());
        if (replies.empty()) return "";
        EXPECT_EQ(replies.size(), 1u);
        return result_of(replies.front());
    }
    std::string finish(const WriteOutcome& outcome) {
        session.write_finished(outcome);
        const auto replies = replies_in(host.take());
        return replies.size() == 1 ? result_of(replies.front()) : "no single reply";
    }

    FakeSessionHost host;
    XmlRpcSession session{host};
};

struct ReadCase {
    const char* method;
    const char* value;
};

TEST_F(XmlRpcTest, ReadsAnswerFromTheRadioAsKnown) {
    host.radio->tx_power = 85;  // half of the meter's 100 W scale
    host.radio->tx_swr = 30;
    const ReadCase cases[] = {
        {"main.get_version", "<value>1.4.7</value>"},
        {"rig.get_xcvr", "<value>FTdx10</value>"},
        {"rig.get_vfoA", "<value>14074000</value>"},
        {"rig.get_vfoB", "<value>7074000</value>"},
        {"rig.get_vfo", "<value>14074000</value>"},
        {"rig.get_AB", "<value>A</value>"},
        {"rig.get_mode", "<value>DATA-U</value>"},
        {"rig.get_modeA", "<value>DATA-U</value>"},
        {"rig.get_modeB", "<value>LSB</value>"},
        {"rig.get_bwA", "<value><array><data><value>0</value><value></value></data></array></value>"},
        {"rig.get_split", "<value><i4>0</i4></value>"},
        {"rig.get_ptt", "<value><i4>0</i4></value>"},
        {"rig.get_smeter", "<value><i4>64</i4></value>"},  // S9+10 dB
        {"rig.get_power", "<value><i4>50</i4></value>"},
        {"rig.get_pwrmeter_scale", "<value><i4>1</i4></value>"},
        {"rig.get_pwrmeter", "<value><i4>50</i4></value>"},
        {"rig.get_swr", "<value><i4>50</i4></value>"},
        {"rig.get_SWR", "<value><i4>50</i4></value>"},
    };
    for (const ReadCase& c : cases) EXPECT_EQ(ask(c.method), c.value) << c.method;
    EXPECT_TRUE(host.writes.empty());
    EXPECT_EQ(session.requests(), std::size(cases));
    EXPECT_EQ(session.last_command(), "rig.get_SWR");
}

TEST_F(XmlRpcTest, TheModeListIsTheRadiosInFlrigsNamesAndInfoDescribesTheRadio) {
    const std::string modes = ask("rig.get_modes");
    for (const char* mode : {"LSB", "USB", "CW-U", "CW-L", "RTTY-L", "RTTY-U", "DATA-U", "DATA-L", "DATA-FM", "FM-N"})
        EXPECT_NE(modes.find("<value>" + std::string(mode) + "</value>"), std::string::npos) << mode;
    // Hamlib's FLRig client confuses PSK with RTTY-U, so it is not offered…
    EXPECT_EQ(modes.find("PSK"), std::string::npos);
    // …but a radio in PSK says so, and a client may choose it by name.
    host.radio->mode_a = "PSK";
    EXPECT_EQ(ask("rig.get_modeA"), "<value>PSK</value>");
    ask("rig.set_modeA", param("PSK"));
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(host.writes[0].mode, "PSK");
    finish(WriteOutcome::done());

    const std::string info = ask("rig.get_info");
    EXPECT_NE(info.find("Frequency A: 14074000"), std::string::npos) << info;
    EXPECT_NE(info.find("PTT: RX"), std::string::npos) << info;
}

TEST_F(XmlRpcTest, SplitAndTransmitStateFollowTheRadio) {
    host.radio->split = true;
    host.radio->active = 'B';
    host.radio->transmitting = true;
    EXPECT_EQ(ask("rig.get_split"), "<value><i4>1</i4></value>");
    EXPECT_EQ(ask("rig.get_AB"), "<value>B</value>");
    EXPECT_EQ(ask("rig.get_vfo"), "<value>7074000</value>");
    EXPECT_EQ(ask("rig.get_mode"), "<value>LSB</value>");
    EXPECT_EQ(ask("rig.get_ptt"), "<value><i4>1</i4></value>");
}

struct WriteCase {
    const char* method;
    std::string params;
    ExpectedWrite write;
};

TEST_F(XmlRpcTest, SetsBecomeRadioWritesAnsweredOnceDone) {
    using K = RadioWrite::Kind;
    const WriteCase cases[] = {
        {"rig.set_vfoA", param("<double>14074000</double>"), {K::Frequency, 'A', 14'074'000, "", false, 0}},
        {"rig.set_vfoB", param("<double>14080000.000000</double>"), {K::Frequency, 'B', 14'080'000, "", false, 0}},
        {"rig.set_vfoA", param("<double>7074000.6</double>"), {K::Frequency, 'A', 7'074'001, "", false, 0}},
        {"rig.set_vfoA", param("<i4>3573000</i4>"), {K::Frequency, 'A', 3'573'000, "", false, 0}},
        {"rig.set_vfoA", param(" 1840000 "), {K::Frequency, 'A', 1'840'000, "", false, 0}},
        {"rig.set_vfo", param("<double>7000000</double>"), {K::Frequency, 'A', 7'000'000, "", false, 0}},
        {"rig.set_frequency", param("<double>7000000</double>"), {K::Frequency, 'A', 7'000'000, "", false, 0}},
        {"rig.set_modeA", param("USB"), {K::Mode, 'A', 0, "USB", false, 0}},
        {"rig.set_modeB", param("<string>DATA-L</string>"), {K::Mode, 'B', 0, "DATA-L", false, 0}},
        {"rig.set_mode", param("rtty-u"), {K::Mode, 'A', 0, "RTTY-U", false, 0}},
        {"rig.set_AB", param("B"), {K::ActiveVfo, 'B', 0, "", false, 0}},
        {"rig.set_split", param("<i4>1</i4>"), {K::Split, 'A', 0, "", true, 0}},
        {"rig.set_split", param("<boolean>0</boolean>"), {K::Split, 'A', 0, "", false, 0}},
        {"rig.set_ptt", param("<i4>1</i4>"), {K::Ptt, 'A', 0, "", true, 0}},
        {"rig.set_ptt", param("<int>0</int>"), {K::Ptt, 'A', 0, "", false, 0}},
        {"rig.set_power", param("<i4>30</i4>"), {K::Power, 'A', 0, "", false, 30}},
        {"rig.set_power", param("<i4>0</i4>"), {K::Power, 'A', 0, "", false, 5}},
    };
    for (const WriteCase& c : cases) {
        host.writes.clear();
        EXPECT_EQ(ask(c.method, c.params), "") << c.method << ": no answer before the radio has it";
        ASSERT_EQ(host.writes.size(), 1u) << c.method << c.params;
        expect_write(host.writes[0], c.write, c.method + (" " + c.params));
        EXPECT_EQ(finish(WriteOutcome::done()), "<value></value>") << c.method;
    }
}

TEST_F(XmlRpcTest, AFailedWriteIsAFaultWithItsMessage) {
    struct Case {
        ShareError error;
        int code;
    };
    const Case cases[] = {
        {ShareError::PttNotAllowed, kFaultPttRefused}, {ShareError::PttHeld, kFaultPttRefused},
        {ShareError::RadioAway, kFaultRadioAway},      {ShareError::RadioFailed, kFaultRadioFailed},
        {ShareError::Busy, kFaultBusy},                {ShareError::BadArgument, kFaultBadArgument},
        {ShareError::ShuttingDown, kFaultRadioFailed},
    };
    for (const Case& c : cases) {
        ask("rig.set_ptt", param("<i4>1</i4>"));
        EXPECT_EQ(finish(WriteOutcome::failed(c.error, "PTT from clients is off & <unkeyed>")),
                  "fault " + std::to_string(c.code) + ": PTT from clients is off &amp; &lt;unkeyed&gt;");
    }
    EXPECT_FALSE(host.closed);
}

TEST_F(XmlRpcTest, BadCallsGetAFaultAndTheConnectionStays) {
    struct Case {
        std::string body;
        int code;
    };
    const Case cases[] = {
        {call_xml("rig.get_bogus"), kFaultUnknownMethod},
        {call_xml("rig.set_vfoA"), kFaultBadArgument},  // the value missing
        {call_xml("rig.set_vfoA", param("<double>nan</double>")), kFaultBadRequest},
        {call_xml("rig.set_vfoA", param("<string>fast</string>")), kFaultBadArgument},
        {call_xml("rig.set_vfoA", param("<i4>-7000000</i4>")), kFaultBadArgument},
        {call_xml("rig.set_vfoA", param("<double>1e400</double>")), kFaultBadRequest},
        {call_xml("rig.set_modeA", param("WFM")), kFaultBadArgument},
        {call_xml("rig.set_modeA", param("<i4>2</i4>")), kFaultBadArgument},
        {call_xml("rig.set_AB", param("C")), kFaultBadArgument},
        {call_xml("rig.set_ptt", param("<i4>2</i4>")), kFaultBadArgument},
        {call_xml("rig.set_split", param("<double>0.5</double>")), kFaultBadArgument},
        {call_xml("rig.set_power", param("<i4>150</i4>")), kFaultBadArgument},
        {call_xml("rig.set_bwA", param("<i4>2400</i4>")), kFaultNotSupported},
        {call_xml("rig.set_bwA"), kFaultNotSupported},
        // Not XML, or not a method call.
        {"", kFaultBadRequest},
        {"\x01\xff\xfe binary \x80", kFaultBadRequest},
        {"<methodCall><methodName>rig.get_vfoA</methodName>", kFaultBadRequest},
        {"<methodCall><methodName>rig.get_vfoA</methodName></methodcall>", kFaultBadRequest},
        {"<methodResponse><params/></methodResponse>", kFaultBadRequest},
        {"<methodCall><params/></methodCall>", kFaultBadRequest},
        {"<methodCall><methodName>rig get</methodName></methodCall>", kFaultBadRequest},
        {"<methodCall><methodName>rig.get_vfoA</methodName></methodCall><methodCall/>", kFaultBadRequest},
        {call_xml("rig.set_ptt", param("<i4>1</i4><i4>0</i4>")), kFaultBadRequest},
        {call_xml("rig.set_ptt", param("<float>1</float>")), kFaultBadRequest},
        {call_xml("rig.set_ptt", param("<boolean>yes</boolean>")), kFaultBadRequest},
        // What could make a small request expand or reach outside: no DTD, no entities
        // beyond the five predefined ones, no endless nesting.
        {"<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaa\">]><methodCall><methodName>&a;</methodName></methodCall>",
         kFaultBadRequest},
        {"<!DOCTYPE m SYSTEM \"file:///etc/passwd\"><methodCall><methodName>rig.get_vfoA</methodName></methodCall>",
         kFaultBadRequest},
        {call_xml("rig.set_modeA", param("&xxe;")), kFaultBadRequest},
        {call_xml("rig.set_modeA", param("&#0;")), kFaultBadRequest},
        {call_xml("rig.set_modeA", param("&#xD800;")), kFaultBadRequest},
        {call_xml("rig.set_modeA", param("&#99999999999;")), kFaultBadRequest},
        {call_xml("rig.set_modeA", param("a < b")), kFaultBadRequest},
        {call_xml("rig.set_modeA", param("<![CDATA[USB")), kFaultBadRequest},
        {call_xml("rig.get_vfoA", "<!-- unfinished"), kFaultBadRequest},
        {"<methodCall><methodName>rig.get_vfoA</methodName><params><param><value>" + nested_arrays(40),
         kFaultBadRequest},
    };
    for (const Case& c : cases) {
        session.receive(post(c.body));
        const auto replies = replies_in(host.take());
        ASSERT_EQ(replies.size(), 1u) << c.body;
        EXPECT_TRUE(result_of(replies[0]).starts_with("fault " + std::to_string(c.code) + ":"))
            << c.body << " → " << result_of(replies[0]);
    }
    EXPECT_TRUE(host.writes.empty());
    EXPECT_FALSE(host.closed);
    EXPECT_EQ(ask("rig.get_vfoA"), "<value>14074000</value>") << "the connection still serves";
}

TEST_F(XmlRpcTest, EntitiesCharacterReferencesAndCdataAreRead) {
    const std::string cases[] = {
        param("&#x55;SB"), param("&#85;S&#x42;"), param("<![CDATA[USB]]>"), param("<!-- a note -->USB"),
        param("<string>U<!-- x -->SB</string>"),
    };
    for (const std::string& p : cases) {
        host.writes.clear();
        ask("rig.set_modeA", p);
        ASSERT_EQ(host.writes.size(), 1u) << p;
        EXPECT_EQ(host.writes[0].mode, "USB") << p;
        finish(WriteOutcome::done());
    }
    // The predefined entities in a name that is then quoted back, escaped again.
    EXPECT_EQ(ask("rig.set_modeA", param("&lt;&amp;&gt;&quot;&apos;")), "fault 3: Not a mode of this radio");
}

TEST_F(XmlRpcTest, WhileTheRadioIsAwayReadsAndWritesFaultButTheHandshakeWorks) {
    host.radio.reset();
    for (const char* method : {"rig.get_vfoA", "rig.get_modeA", "rig.get_ptt", "rig.get_smeter", "rig.get_AB"})
        EXPECT_EQ(ask(method), "fault 5: The radio is not connected") << method;
    EXPECT_EQ(ask("rig.set_ptt", param("<i4>0</i4>")), "fault 5: The radio is not connected");
    EXPECT_EQ(ask("main.get_version"), "<value>1.4.7</value>");
    EXPECT_NE(ask("rig.get_modes").find("DATA-U"), std::string::npos);
    EXPECT_TRUE(host.writes.empty());
}

TEST_F(XmlRpcTest, RequestsArriveInAnyPiecesAndAnyNumberPerRead) {
    const std::string one = post(call_xml("rig.get_vfoA"));
    for (const char c : one) session.receive(std::string_view(&c, 1));
    auto replies = replies_in(host.take());
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(result_of(replies[0]), "<value>14074000</value>");

    // Three in one read, the last cut short and finished by the next read.
    const std::string last = post(call_xml("rig.get_AB"));
    session.receive(post(call_xml("rig.get_modeA")) + "\r\n" + post(call_xml("rig.get_vfoB")) + last.substr(0, 30));
    replies = replies_in(host.take());
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(result_of(replies[0]), "<value>DATA-U</value>");
    EXPECT_EQ(result_of(replies[1]), "<value>7074000</value>");
    session.receive(last.substr(30));
    replies = replies_in(host.take());
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(result_of(replies[0]), "<value>A</value>");
    EXPECT_NE(replies[0].headers.find("Connection: keep-alive"), std::string::npos);
    EXPECT_FALSE(host.closed);
}

TEST_F(XmlRpcTest, RequestsBehindAWriteWaitForIt) {
    session.receive(post(call_xml("rig.set_vfoA", param("<double>7000000</double>"))) +
                    post(call_xml("rig.get_vfoA")) + post(call_xml("rig.get_ptt")));
    EXPECT_EQ(host.take(), "");
    ASSERT_EQ(host.writes.size(), 1u);
    session.write_finished(WriteOutcome::done());
    const auto replies = replies_in(host.take());
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(result_of(replies[0]), "<value></value>");
    EXPECT_EQ(result_of(replies[1]), "<value>14074000</value>");  // the fake radio does not change
    EXPECT_EQ(result_of(replies[2]), "<value><i4>0</i4></value>");
}

TEST_F(XmlRpcTest, AClientAskingToCloseIsAnsweredThenClosed) {
    const std::string body = call_xml("rig.get_vfoA");
    const std::string requests[] = {
        post(body, "Connection: close\r\n"),
        "POST / HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
    };
    for (const std::string& request : requests) {
        FakeSessionHost h;
        XmlRpcSession s{h};
        s.receive(request + request);
        const auto replies = replies_in(h.take());
        ASSERT_EQ(replies.size(), 1u) << "nothing after the close: " << request;
        EXPECT_EQ(result_of(replies[0]), "<value>14074000</value>");
        EXPECT_NE(replies[0].headers.find("Connection: close"), std::string::npos);
        EXPECT_TRUE(h.closed);
    }
    // HTTP/1.0 may ask to stay.
    session.receive("POST / HTTP/1.0\r\nConnection: Keep-Alive\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\n\r\n" + body);
    EXPECT_EQ(replies_in(host.take()).size(), 1u);
    EXPECT_FALSE(host.closed);
}

TEST_F(XmlRpcTest, BrokenHttpIsAnsweredWithItsStatusAndClosed) {
    const std::string body = call_xml("rig.get_vfoA");
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    struct Case {
        std::string request;
        int status;
    };
    const Case cases[] = {
        {"GET /RPC2 HTTP/1.1\r\nHost: x\r\n\r\n", 405},
        {"PUT /RPC2 HTTP/1.1\r\n" + length + "\r\n" + body, 405},
        {"POST /RPC2 HTTP/1.1\r\nContent-Type: text/xml\r\n\r\n" + body, 411},
        {"POST /RPC2 HTTP/1.1\r\nContent-Length: 12x\r\n\r\n" + body, 400},
        {"POST /RPC2 HTTP/1.1\r\nContent-Length: -5\r\n\r\n" + body, 400},
        {"POST /RPC2 HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 400},
        {"POST /RPC2 HTTP/1.1\r\nContent-Length: 10\r\nContent-Length: 12\r\n\r\n", 400},
        {"POST /RPC2 HTTP/1.1\r\nContent-Length: 70000\r\n\r\n", 413},
        {"POST /RPC2 HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 501},
        {"POST /RPC2 HTTP/2.0\r\n" + length + "\r\n" + body, 505},
        {"POST /RPC2\r\n" + length + "\r\n" + body, 400},
        {"POST  /RPC2 HTTP/1.1\r\n" + length + "\r\n" + body, 400},
        {"POST /RPC2 HTTP/1.1\r\nContent-Length " + std::to_string(body.size()) + "\r\n\r\n" + body, 400},
        {"POST /RPC2 HTTP/1.1\r\n folded: line\r\n" + length + "\r\n" + body, 400},
        {std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15), 400},  // TLS, not HTTP
        {"POST /RPC2 HTTP/1.1\r\nX: " + std::string(HttpRequestReader::kMaxHeader, 'x'), 431},
        // A body longer than it says: what is left over is no request.
        {"POST /RPC2 HTTP/1.1\r\nContent-Length: 10\r\n\r\n" + body, 400},
    };
    for (const Case& c : cases) {
        FakeSessionHost h;
        XmlRpcSession s{h};
        s.receive(c.request);
        const std::string sent = h.take();
        const auto replies = replies_in(sent);
        ASSERT_FALSE(replies.empty()) << c.request;
        EXPECT_EQ(replies.back().status, c.status) << c.request;
        EXPECT_NE(replies.back().headers.find("Connection: close"), std::string::npos);
        EXPECT_TRUE(h.closed) << c.request;
        EXPECT_TRUE(h.writes.empty());
        s.receive(post(body));
        EXPECT_EQ(h.take(), "") << "nothing after the close";
    }
}

TEST_F(XmlRpcTest, AHalfRequestWaitsWithoutAnAnswerOrAClose) {
    // A body shorter than it says is only known once the client goes quiet; the server
    // lets idle clients go.
    session.receive("POST /RPC2 HTTP/1.1\r\nContent-Length: 500\r\n\r\n<methodCall>");
    session.receive(std::string(400, ' '));
    EXPECT_EQ(host.take(), "");
    EXPECT_FALSE(host.closed);
    EXPECT_EQ(session.requests(), 0u);
}

TEST_F(XmlRpcTest, AClientFloodingBehindAWriteIsCutOff) {
    session.receive(post(call_xml("rig.set_ptt", param("<i4>0</i4>"))));
    const std::string junk(XmlRpcSession::kMaxWaiting / 2 + 1, '\n');
    session.receive(junk);
    EXPECT_FALSE(host.closed);
    session.receive(junk);
    EXPECT_TRUE(host.closed);
    session.write_finished(WriteOutcome::done());
    EXPECT_EQ(host.take(), "") << "nothing more for a closed client";
}

}  // namespace
}  // namespace tidewell::testing
