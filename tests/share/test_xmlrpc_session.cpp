// The flrig-compatible XML-RPC session: HTTP requests framed however they arrive, method
// calls answered from the radio as known, sets becoming radio writes answered once done,
// and every malformed, oversized or lying request answered with an HTTP error and a
// close, or with a fault, never with silence or a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "fake_session_host.h"
#include "share/xmlrpc/xmlrpc_session.h"

namespace tidewell::testing {
namespace {

// A method call as Hamlib's FLRig client writes it, declaration, processing instruction,
// CRLFs and all.
std::string call_xml(std::string_view method, std::string_view params = "") {
    // The markup is joined verbatim, with nothing escaped, so a test can pass broken XML on
    // purpose and must escape by hand whatever should stay valid.
    std::string body = "<?xml version=\"1.0\"?>\r\n<?clientid=\"hamlib(4242)\"?>\r\n<methodCall><methodName>";
    body.append(method).append("</methodName>\r\n");
    // Without params the element is left out altogether rather than sent empty, which is how the
    // tests for a missing value are built.
    if (!params.empty()) body.append("<params>").append(params).append("</params>");
    return body + "</methodCall>\r\n";
}

// The argument goes in as raw XML: a typed element, bare text for a string without a type element,
// or something malformed. A call with two values is made by joining two of these.
std::string param(std::string_view value_xml) {
    return "<param><value>" + std::string(value_xml) + "</value></param>";
}

// Arrays in arrays, `depth` deep, never closed.
std::string nested_arrays(int depth) {
    std::string out;
    // Each level opens three elements, so a depth of 40 leaves 120 open.
    for (int i = 0; i < depth; ++i) out += "<value><array><data>";
    return out;
}

// The length is taken from the body as given, so the framing is right even when the body is empty
// or not XML. Extra headers are inserted before the length line, and each must bring its own CRLF.
std::string post(std::string_view body, std::string_view extra_headers = "") {
    return "POST /RPC2 HTTP/1.1\r\nUser-Agent: XMLRPC++ 0.8\r\nHost: 127.0.0.1:12345\r\n"
           "Content-type: text/xml\r\n" + std::string(extra_headers) +
           "Content-length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// One HTTP response cut apart. The headers include the status line and keep the CRLF after the
// last header, so a search for a complete header line also works on the last one.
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
        // Nothing has been removed from the text at this point, so the loop has to be left here;
        // going round again would look at the same bytes for ever.
        if (head_end == std::string::npos || !sent.starts_with("HTTP/1.1 ")) {
            ADD_FAILURE() << "not an HTTP reply: " << sent;
            break;
        }
        Reply r;
        // The prefix checked above is nine characters long, so the three digits of the status
        // start at index 9.
        r.status = std::stoi(sent.substr(9, 3));
        r.headers = sent.substr(0, head_end + 2);
        // Without a length there is no telling where the next reply starts, so splitting stops and
        // the reply in hand is not returned.
        const auto at = r.headers.find("Content-Length: ");
        if (at == std::string::npos) {
            ADD_FAILURE() << "no length: " << r.headers;
            break;
        }
        // The header name with its colon and space is 16 characters; the conversion stops at the
        // CR that ends the line.
        const std::size_t length = std::stoul(r.headers.substr(at + 16));
        // This does not stop the function: on a short body the substr and the erase below are both
        // clamped to what is there, so the loop still ends.
        EXPECT_GE(sent.size(), head_end + 4 + length) << "the body is shorter than its length";
        r.body = sent.substr(head_end + 4, length);
        EXPECT_TRUE(r.body.ends_with('\n')) << "clients read replies line by line: " << r.body;
        // Removes exactly the head, the blank line and the body, so the next round must begin at a
        // status line. Stray bytes between two replies therefore show up as a failure above.
        sent.erase(0, head_end + 4 + length);
        out.push_back(std::move(r));
    }
    return out;
}

// The one value of a result, or "fault <code>: <message>".
std::string result_of(const Reply& reply) {
    // Faults pass this check too: an XML-RPC fault travels in a reply with status 200, and only
    // broken HTTP gets another status.
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.headers.find("Content-Type: text/xml\r\n"), std::string::npos) << reply.headers;
    const std::string& b = reply.body;
    if (b.find("<fault>") != std::string::npos) {
        // The first i4 element is taken as the fault code, and the 4 below skips its opening tag.
        // The 25 skips the marker searched for on the next line. The message is returned still
        // escaped, so expectations spell out the entities.
        const auto code = b.find("<i4>");
        const auto text = b.find("faultString</name><value>");
        return "fault " + b.substr(code + 4, b.find("</i4>") - code - 4) + ": " +
               b.substr(text + 25, b.find("</value>", text + 25) - text - 25);
    }
    // The closing bracket in the search keeps it from matching the enclosing params element. What
    // is returned is the whole value element with its type tags, so comparing it checks the type
    // as well as the text.
    const auto start = b.find("<param>");
    const auto end = b.find("</param>");
    // Returned as text rather than thrown, so that the caller's comparison fails and prints the
    // body it got.
    if (start == std::string::npos || end == std::string::npos) return "malformed: " + b;
    return b.substr(start + 7, end - start - 7);
}

// Fixture with one client connection to a fake host. The tests play both neighbours of the
// session: they feed it bytes as the client would, and report the outcome of a radio write as the
// host would. GoogleTest builds a new fixture for each test, so request counts and recorded writes
// start afresh.
class XmlRpcTest : public ::testing::Test {
  protected:
    // Sends one call and returns its answer; "" when none came.
    std::string ask(std::string_view method, std::string_view params = "") {
        // A call that becomes a radio write is not answered here, so the result is empty. The
        // caller must then use finish before asking again, since later requests wait behind the
        // write.
        session.receive(post(call_xml(method, params)));
        const auto replies = replies_in(host.take());
        if (replies.empty()) return "";
        EXPECT_EQ(replies.size(), 1u);
        return result_of(replies.front());
    }
    // Ends the pending write with the given outcome and returns the one reply this releases. Any
    // other number of replies gives a text that matches no expected answer.
    std::string finish(const WriteOutcome& outcome) {
        session.write_finished(outcome);
        const auto replies = replies_in(host.take());
        return replies.size() == 1 ? result_of(replies.front()) : "no single reply";
    }

    // Must stay declared before the session: members are constructed in the order of their
    // declaration, and the session is built from the host.
    FakeSessionHost host;
    XmlRpcSession session{host};
};

// The expected value is the full value element, because the difference between an untyped string
// and an i4 is part of what is tested.
struct ReadCase {
    const char* method;
    const char* value;
};

TEST_F(XmlRpcTest, ReadsAnswerFromTheRadioAsKnown) {
    host.radio->tx_power = 85;  // half of the meter's 100 W scale
    host.radio->tx_swr = 30;    // 2:1
    host.radio->keyer_wpm = 27;
    // Method names are case-sensitive: with the meter at 30, rig.get_swr gives the meter position
    // 50 while rig.get_SWR gives the ratio 2.0. The rows also fix which answers are bare strings
    // and which are i4.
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
        {"rig.get_sideband", "<value>U</value>"},
        {"rig.get_split", "<value><i4>0</i4></value>"},
        {"rig.get_ptt", "<value><i4>0</i4></value>"},
        {"rig.get_smeter", "<value>64</value>"},  // S9+10 dB
        {"rig.get_notch", "<value><i4>0</i4></value>"},
        {"rig.cwio_get_wpm", "<value><i4>27</i4></value>"},
        {"rig.get_power", "<value><i4>50</i4></value>"},
        {"rig.get_pwrmeter_scale", "<value><i4>1</i4></value>"},
        {"rig.get_pwrmeter", "<value>50</value>"},
        {"rig.get_swrmeter", "<value>50</value>"},
        {"rig.get_swr", "<value>50</value>"},
        {"rig.get_SWR", "<value>2.0</value>"},
    };
    for (const ReadCase& c : cases) EXPECT_EQ(ask(c.method), c.value) << c.method;
    // Reads are answered from the state the host holds and must not cause a radio write.
    EXPECT_TRUE(host.writes.empty());
    // Each call counts once, and the last command is the name from the latest request, here the
    // last row of the table.
    EXPECT_EQ(session.requests(), std::size(cases));
    EXPECT_EQ(session.last_command(), "rig.get_SWR");
}

// fldigi places its audio offset by the sideband and fills its width box from the table;
// the width itself is not read from the radio, so it reads as unknown where the mode has
// more than one.
TEST_F(XmlRpcTest, SidebandAndWidthTableFollowTheMode) {
    struct Case {
        const char* mode;
        const char* sideband;
        std::size_t widths;
        const char* narrowest;
        const char* width;
    };
    // The columns are the mode, its sideband letter, the number of widths offered, the first width
    // in the table, and the width reported. A mode with a single width reports that one; with
    // several, or none for an unknown mode, the answer is Unknown.
    const Case cases[] = {
        {"LSB", "L", 23, "300", "Unknown"},    {"USB", "U", 23, "300", "Unknown"},
        {"CW-L", "L", 18, "50", "Unknown"},    {"CW-U", "U", 18, "50", "Unknown"},
        {"RTTY-L", "L", 18, "50", "Unknown"},  {"RTTY-U", "U", 18, "50", "Unknown"},
        {"DATA-L", "L", 18, "50", "Unknown"},  {"DATA-U", "U", 18, "50", "Unknown"},
        {"PSK", "U", 18, "50", "Unknown"},     {"AM", "U", 1, "9000", "9000"},
        {"AM-N", "U", 1, "6000", "6000"},      {"FM", "U", 1, "16000", "16000"},
        {"FM-N", "U", 1, "9000", "9000"},      {"DATA-FM", "U", 1, "16000", "16000"},
        {"DATA-FM-N", "U", 1, "9000", "9000"}, {"Unknown(Z)", "U", 0, "", "Unknown"},
    };
    // A width is answered as an array of two strings of which the second is empty.
    const auto width = [](const char* w) {
        return "<value><array><data><value>" + std::string(w) + "</value><value></value></data></array></value>";
    };
    for (const Case& c : cases) {
        // The active VFO's mode counts; B is active here.
        host.radio->active = 'B';
        host.radio->mode_b = c.mode;
        // A is put in a mode that differs from most rows, so that reading the wrong VFO shows. For
        // CW-L on B, a session looking at A would answer U and 23 widths instead of L and 18.
        host.radio->mode_a = "USB";
        EXPECT_EQ(ask("rig.get_sideband"), "<value>" + std::string(c.sideband) + "</value>") << c.mode;
        EXPECT_EQ(ask("rig.get_bw"), width(c.width)) << c.mode;
        EXPECT_EQ(ask("rig.get_bwB"), width(c.width)) << c.mode;
        const std::string table = ask("rig.get_bws");
        // The table is an array inside an array, and the first entry of the inner one is a label,
        // not a width. Counting starts behind this prefix so that the label is left out.
        const std::string head = "<value><array><data><value><array><data><value>Bandwidth</value>";
        // An assertion that stops the test, because the counting and the substr below rely on the
        // prefix being there.
        ASSERT_TRUE(table.starts_with(head)) << table;
        std::size_t widths = 0;
        for (auto at = table.find("<value>", head.size()); at != std::string::npos; at = table.find("<value>", at + 1))
            ++widths;
        EXPECT_EQ(widths, c.widths) << c.mode;
        // The unknown mode has no first width to compare; its table holds the label alone.
        if (c.widths > 0) {
            EXPECT_TRUE(table.substr(head.size()).starts_with("<value>" + std::string(c.narrowest) + "</value>"))
                << table;
        }
    }
    // A was left in USB by the last round while B is active, so this asks for the VFO that is not
    // active.
    EXPECT_EQ(ask("rig.get_bwA"), width("Unknown")) << "A is in USB";
}

TEST_F(XmlRpcTest, TheKeyerSpeedNotReadYetIsAFaultAndNeverARadioRead) {
    // The speed is optional in the radio's state. When it is absent the client gets a fault with
    // the same code as for a radio that is away, and no write is started to fetch it.
    host.radio->keyer_wpm.reset();
    EXPECT_EQ(ask("rig.cwio_get_wpm"), "fault 5: The keyer speed has not been read from the radio yet");
    EXPECT_TRUE(host.writes.empty());
}

// The notch and the keyer speed are the radio's own: a client may switch off a notch
// that is not on, and is told plainly that nothing else is taken.
TEST_F(XmlRpcTest, NotchKeyerSpeedAndWidthSetsAreRefusedExceptSwitchingTheNotchOff) {
    struct Case {
        const char* method;
        std::string params;
        std::string answer;
    };
    // Three outcomes are told apart: 0 for the notch is accepted, a value of the right type that
    // is not shared gives fault 4, and a value of the wrong type gives fault 3 naming what was
    // sent.
    const Case cases[] = {
        {"rig.set_notch", param("<i4>0</i4>"), "<value></value>"},
        {"rig.set_notch", param("<i4>1000</i4>"), "fault 4: The notch is not shared with clients"},
        {"rig.set_notch", param("<string>high</string>"),
         "fault 3: rig.set_notch takes a notch frequency in hertz, not the string \"high\""},
        {"rig.cwio_set_wpm", param("<i4>25</i4>"),
         "fault 4: The keyer speed is set at the radio; it is not shared with clients"},
        {"rig.set_bw", param("<i4>13</i4>"), "fault 4: The filter width is not shared with clients"},
    };
    // All of these are answered at once, the accepted one included, so no finish is needed between
    // the rows.
    for (const Case& c : cases) EXPECT_EQ(ask(c.method, c.params), c.answer) << c.method << c.params;
    EXPECT_EQ(ask("rig.get_notch"), "<value><i4>0</i4></value>");
    // Switching off a notch that is already off is answered without involving the radio.
    EXPECT_TRUE(host.writes.empty());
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
    // The return value is dropped because the call stays unanswered until the write is finished
    // below.
    ask("rig.set_modeA", param("PSK"));
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(host.writes[0].mode, "PSK");
    // Releases the connection. Without it the rig.get_info call that follows would wait behind the
    // mode write and come back empty.
    finish(WriteOutcome::done());

    const std::string info = ask("rig.get_info");
    EXPECT_NE(info.find("Frequency A: 14074000"), std::string::npos) << info;
    EXPECT_NE(info.find("PTT: RX"), std::string::npos) << info;
}

TEST_F(XmlRpcTest, SplitAndTransmitStateFollowTheRadio) {
    host.radio->split = true;
    // With B active, the calls that name no VFO answer for B, here 7074000 and LSB, while B's own
    // calls need no such switch.
    host.radio->active = 'B';
    host.radio->transmitting = true;
    EXPECT_EQ(ask("rig.get_split"), "<value><i4>1</i4></value>");
    EXPECT_EQ(ask("rig.get_AB"), "<value>B</value>");
    EXPECT_EQ(ask("rig.get_vfo"), "<value>7074000</value>");
    EXPECT_EQ(ask("rig.get_mode"), "<value>LSB</value>");
    EXPECT_EQ(ask("rig.get_ptt"), "<value><i4>1</i4></value>");
}

// A set call, its raw parameters and the single radio write it must turn into.
struct WriteCase {
    const char* method;
    std::string params;
    ExpectedWrite write;
};

TEST_F(XmlRpcTest, SetsBecomeRadioWritesAnsweredOnceDone) {
    using K = RadioWrite::Kind;
    // The write's fields after the kind are the VFO, the hertz, the mode name, the on/off flag and
    // the watts; those a kind does not use are expected at the plain values shown. Some values are
    // adjusted on the way: 7074000.6 Hz is rounded to 7074001, rtty-u becomes upper case, a number
    // sent as text with spaces around it is accepted, and a power of 0 is raised to 5 W.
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
        // The fake host keeps adding to this list, so it is emptied to let index 0 be the write of
        // this row.
        host.writes.clear();
        EXPECT_EQ(ask(c.method, c.params), "") << c.method << ": no answer before the radio has it";
        // Stops the test when the count is wrong, since the next line reads the first element.
        ASSERT_EQ(host.writes.size(), 1u) << c.method << c.params;
        expect_write(host.writes[0], c.write, c.method + (" " + c.params));
        // As flrig answers: 1 for a mode, an empty string for the rest.
        const bool mode = c.write.kind == K::Mode;
        // The answer is released only here, after the host reports the write done. It also frees
        // the session for the next row.
        EXPECT_EQ(finish(WriteOutcome::done()), mode ? "<value><i4>1</i4></value>" : "<value></value>") << c.method;
    }
}

TEST_F(XmlRpcTest, AFailedWriteIsAFaultWithItsMessage) {
    struct Case {
        ShareError error;
        int code;
    };
    // Several errors share a fault code: both PTT refusals become one, and shutting down is
    // reported like a failed radio.
    const Case cases[] = {
        {ShareError::PttNotAllowed, kFaultPttRefused}, {ShareError::PttHeld, kFaultPttRefused},
        {ShareError::RadioAway, kFaultRadioAway},      {ShareError::RadioFailed, kFaultRadioFailed},
        {ShareError::Busy, kFaultBusy},                {ShareError::BadArgument, kFaultBadArgument},
        {ShareError::ShuttingDown, kFaultRadioFailed},
    };
    for (const Case& c : cases) {
        // The same call serves for all rows, since the error comes from the outcome and not from
        // the request. Each round must finish its write or the next call would be held back.
        ask("rig.set_ptt", param("<i4>1</i4>"));
        // The message holds characters that are special in XML, so it must be escaped in the
        // reply; result_of does not undo that.
        EXPECT_EQ(finish(WriteOutcome::failed(c.error, "PTT from clients is off & <unkeyed>")),
                  "fault " + std::to_string(c.code) + ": PTT from clients is off &amp; &lt;unkeyed&gt;");
    }
    // A failed write is an ordinary answer, not a reason to drop the client.
    EXPECT_FALSE(host.closed);
}

TEST_F(XmlRpcTest, BadCallsGetAFaultAndTheConnectionStays) {
    struct Case {
        std::string body;
        int code;
    };
    // A value that does not fit its declared type, such as nan or 1e400 as a double, makes the
    // whole request bad. A value that reads well but does not suit the method, such as the string
    // fast for a frequency, is a bad argument. The width set is refused as not supported even with
    // its value missing, so that refusal comes before the count of values is checked. A power of
    // 150 is refused, not lowered to the limit.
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
    // All rows go through one session, so each also shows that the bad call before it left the
    // framing in step.
    for (const Case& c : cases) {
        session.receive(post(c.body));
        const auto replies = replies_in(host.take());
        // Exactly one reply per request is what lets a client pair answers with calls; the lines
        // below also need the first element to exist.
        ASSERT_EQ(replies.size(), 1u) << c.body;
        // Only the code is compared. The colon ends the number, so a code cannot match as the
        // beginning of a longer one.
        EXPECT_TRUE(result_of(replies[0]).starts_with("fault " + std::to_string(c.code) + ":"))
            << c.body << " → " << result_of(replies[0]);
    }
    EXPECT_TRUE(host.writes.empty());
    EXPECT_FALSE(host.closed);
    EXPECT_EQ(ask("rig.get_vfoA"), "<value>14074000</value>") << "the connection still serves";
}

// A client that gets the call wrong is told what was wrong; nothing reaches the radio and
// the connection keeps serving.
TEST_F(XmlRpcTest, WrongValuesAreNamedInTheFault) {
    struct Case {
        std::string body;
        std::string answer;
    };
    // Two params in one call. The number of values is checked before their types, so the fault
    // speaks of the count although each value alone would be a valid frequency.
    const std::string two = param("<double>7074000</double>") + param("<double>7076000</double>");
    // The faults quote the value with its type, and long input is kept out of them: a string of
    // 100 letters is cut with an ellipsis, and an overlong method name is given by its length
    // only. In the last row that length is 4 for the prefix plus 10240, hence 10244.
    const Case cases[] = {
        {call_xml("rig.set_vfoA", two), "fault 3: rig.set_vfoA takes one value; the call carried 2"},
        {call_xml("rig.set_ptt"), "fault 3: rig.set_ptt takes one value; the call carried none"},
        {call_xml("rig.get_vfo", param("A")), "fault 3: rig.get_vfo takes no value; the call carried 1"},
        {call_xml("rig.cwio_get_wpm", param("<i4>1</i4>") + param("<i4>2</i4>")),
         "fault 3: rig.cwio_get_wpm takes no value; the call carried 2"},
        {call_xml("rig.set_vfoA", param("<string>fast</string>")),
         "fault 3: rig.set_vfoA takes a frequency in hertz, not the string \"fast\""},
        {call_xml("rig.set_vfo", param("<boolean>1</boolean>")),
         "fault 3: rig.set_vfo takes a frequency in hertz, not the boolean true"},
        {call_xml("rig.set_vfoB", param("<array><data><value>7074000</value></data></array>")),
         "fault 3: rig.set_vfoB takes a frequency in hertz, not an array"},
        {call_xml("rig.set_ptt", param("on")), "fault 3: rig.set_ptt takes 0 or 1, not the string \"on\""},
        {call_xml("rig.set_ptt", param("<struct></struct>")), "fault 3: rig.set_ptt takes 0 or 1, not a struct"},
        {call_xml("rig.set_split", param("<double>0.5</double>")),
         "fault 3: rig.set_split takes 0 or 1, not the double 0.5"},
        {call_xml("rig.set_mode", param("<i4>2</i4>")), "fault 3: rig.set_mode takes a mode name, not the integer 2"},
        {call_xml("rig.set_AB", param("<i4>1</i4>")), "fault 3: rig.set_AB takes a VFO, A or B, not the integer 1"},
        {call_xml("rig.set_power", param("<base64>NTA=</base64>")),
         "fault 3: rig.set_power takes a power of 5 to 100 W, not base64 data"},
        {call_xml("rig.set_modeA", param(std::string(100, 'X'))),
         "fault 3: Not a mode of this radio: the string \"XXXXXXXXXXXXXXXXXXXXXXXX…\""},
        {call_xml(std::string(10 * 1024, 'r')), "fault 2: Method name too long: 10240 characters (at most 64)"},
        {call_xml("rig." + std::string(10 * 1024, 'x'), param("<i4>1</i4>")),
         "fault 2: Method name too long: 10244 characters (at most 64)"},
    };
    for (const Case& c : cases) {
        session.receive(post(c.body));
        const auto replies = replies_in(host.take());
        // The body is shortened for the failure message, because some rows carry a name of over
        // ten thousand characters.
        ASSERT_EQ(replies.size(), 1u) << c.body.substr(0, 200);
        // Unlike the test before, this compares the full message, so a change of wording in the
        // session has to be made here as well.
        EXPECT_EQ(result_of(replies[0]), c.answer);
    }
    EXPECT_TRUE(host.writes.empty());
    EXPECT_FALSE(host.closed);
    // The window's client list shows the request short, whatever its size.
    EXPECT_EQ(session.last_command(), "(malformed request)");
    EXPECT_EQ(ask("rig.get_vfoA"), "<value>14074000</value>") << "the connection still serves";
}

TEST_F(XmlRpcTest, EntitiesCharacterReferencesAndCdataAreRead) {
    // Different spellings of the same mode. In the second, reference 85 is U, the S is literal and
    // hexadecimal 42 is B; comments and CDATA must vanish without splitting the text around them.
    const std::string cases[] = {
        param("&#x55;SB"), param("&#85;S&#x42;"), param("<![CDATA[USB]]>"), param("<!-- a note -->USB"),
        param("<string>U<!-- x -->SB</string>"),
    };
    for (const std::string& p : cases) {
        host.writes.clear();
        ask("rig.set_modeA", p);
        ASSERT_EQ(host.writes.size(), 1u) << p;
        EXPECT_EQ(host.writes[0].mode, "USB") << p;
        // Each accepted spelling starts a write that has to be ended before the next request is
        // looked at.
        finish(WriteOutcome::done());
    }
    // The predefined entities in a name that is then quoted back, escaped again.
    EXPECT_EQ(ask("rig.set_modeA", param("&lt;&amp;&gt;&quot;&apos;")),
              "fault 3: Not a mode of this radio: the string \"&lt;&amp;&gt;\"'\"");
}

TEST_F(XmlRpcTest, WhileTheRadioIsAwayReadsAndWritesFaultButTheHandshakeWorks) {
    // The session stays the same and only the radio's state disappears, as when a radio is
    // unplugged under a connected client.
    host.radio.reset();
    for (const char* method : {"rig.get_vfoA", "rig.get_modeA", "rig.get_ptt", "rig.get_smeter", "rig.get_AB"})
        EXPECT_EQ(ask(method), "fault 5: The radio is not connected") << method;
    // With no radio a set is refused straight away, so an answer comes without any write being
    // finished.
    EXPECT_EQ(ask("rig.set_ptt", param("<i4>0</i4>")), "fault 5: The radio is not connected");
    // The version and the mode list do not depend on the radio's state, so a client can still get
    // through its opening calls.
    EXPECT_EQ(ask("main.get_version"), "<value>1.4.7</value>");
    EXPECT_NE(ask("rig.get_modes").find("DATA-U"), std::string::npos);
    EXPECT_TRUE(host.writes.empty());
}

TEST_F(XmlRpcTest, RequestsArriveInAnyPiecesAndAnyNumberPerRead) {
    const std::string one = post(call_xml("rig.get_vfoA"));
    // The view points at a loop variable that is gone after each round, so the session has to copy
    // what it needs for later. The single reply checked below shows that no part is answered
    // early.
    for (const char c : one) session.receive(std::string_view(&c, 1));
    auto replies = replies_in(host.take());
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(result_of(replies[0]), "<value>14074000</value>");

    // Three in one read, the last cut short and finished by the next read.
    const std::string last = post(call_xml("rig.get_AB"));
    // The body already ends in a CRLF counted by its length, so the extra one here lies between
    // two requests and must be skipped. The cut after 30 bytes falls inside the name of the second
    // line's header, 21 bytes being the request line.
    session.receive(post(call_xml("rig.get_modeA")) + "\r\n" + post(call_xml("rig.get_vfoB")) + last.substr(0, 30));
    replies = replies_in(host.take());
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(result_of(replies[0]), "<value>DATA-U</value>");
    EXPECT_EQ(result_of(replies[1]), "<value>7074000</value>");
    // The rest completes the third request, which shows that the 30 bytes were kept across two
    // answers.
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
    // The reads are held back too, although they could be answered at once: replies must leave in
    // the order of the requests.
    EXPECT_EQ(host.take(), "");
    ASSERT_EQ(host.writes.size(), 1u);
    // This one call sends the write's answer and then works through all that waited, so no further
    // bytes from the client are needed.
    session.write_finished(WriteOutcome::done());
    const auto replies = replies_in(host.take());
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(result_of(replies[0]), "<value></value>");
    EXPECT_EQ(result_of(replies[1]), "<value>14074000</value>");  // the fake radio does not change
    EXPECT_EQ(result_of(replies[2]), "<value><i4>0</i4></value>");
}

TEST_F(XmlRpcTest, AClientAskingToCloseIsAnsweredThenClosed) {
    const std::string body = call_xml("rig.get_vfoA");
    // The first asks for the close in a header; the second does not ask, but HTTP/1.0 closes
    // unless told otherwise.
    const std::string requests[] = {
        post(body, "Connection: close\r\n"),
        "POST / HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
    };
    for (const std::string& request : requests) {
        // Each request ends its connection, so each gets a host and session of its own instead of
        // the fixture's.
        FakeSessionHost h;
        XmlRpcSession s{h};
        // The request is sent twice in one read, and the second copy must be dropped although it
        // is complete and valid.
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
    // The explicit keep-alive overrides the HTTP/1.0 default.
    EXPECT_FALSE(host.closed);
}

TEST_F(XmlRpcTest, BrokenHttpIsAnsweredWithItsStatusAndClosed) {
    const std::string body = call_xml("rig.get_vfoA");
    // A correct length for the rows that test something else, so that the length cannot be what
    // they are refused for.
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    struct Case {
        std::string request;
        int status;
    };
    // A declared length of 70000 is refused from the header alone, with no body sent. The binary
    // row gives its size explicitly because it holds zero bytes, at which a plain C string would
    // end. The long header row has no blank line, so the limit must act before the header is
    // complete. Repeated lengths that differ are refused rather than one of them being chosen.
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
        // There may be more than one reply: in the last row the first ten bytes count as a body of
        // their own, and the error comes for what follows. That is why the checks look at the last
        // reply.
        const auto replies = replies_in(sent);
        ASSERT_FALSE(replies.empty()) << c.request;
        EXPECT_EQ(replies.back().status, c.status) << c.request;
        EXPECT_NE(replies.back().headers.find("Connection: close"), std::string::npos);
        EXPECT_TRUE(h.closed) << c.request;
        EXPECT_TRUE(h.writes.empty());
        // Even a well-formed request must be ignored once the session has closed.
        s.receive(post(body));
        EXPECT_EQ(h.take(), "") << "nothing after the close";
    }
}

TEST_F(XmlRpcTest, AHalfRequestWaitsWithoutAnAnswerOrAClose) {
    // A body shorter than it says is only known once the client goes quiet; the server
    // lets idle clients go.
    session.receive("POST /RPC2 HTTP/1.1\r\nContent-Length: 500\r\n\r\n<methodCall>");
    // The body now has 12 + 400 = 412 of the 500 bytes announced, so the request is still
    // incomplete.
    session.receive(std::string(400, ' '));
    EXPECT_EQ(host.take(), "");
    EXPECT_FALSE(host.closed);
    // A request is counted once it is complete, not when its header has been read.
    EXPECT_EQ(session.requests(), 0u);
}

TEST_F(XmlRpcTest, AClientFloodingBehindAWriteIsCutOff) {
    // Left unfinished on purpose, so that everything received from here on has to wait.
    session.receive(post(call_xml("rig.set_ptt", param("<i4>0</i4>"))));
    // One piece stays within the limit and two go over it: with a limit of 1000, that would be 501
    // and then 1002 bytes. Newlines count as waiting bytes even though blank lines between
    // requests are skipped when they are read.
    const std::string junk(XmlRpcSession::kMaxWaiting / 2 + 1, '\n');
    session.receive(junk);
    EXPECT_FALSE(host.closed);
    session.receive(junk);
    EXPECT_TRUE(host.closed);
    // The radio's outcome can arrive after the client was cut off; the session must take it and
    // send nothing.
    session.write_finished(WriteOutcome::done());
    EXPECT_EQ(host.take(), "") << "nothing more for a closed client";
}

// One call of a recorded client session (fixtures/flrig_client_calls.txt).
struct RecordedCall {
    // The name of the bracketed heading the call stands under, used in failure messages and to
    // check that both clients are covered.
    std::string section;
    // Line number in the fixture file, so that a failure can be traced to the recording.
    int line = 0;
    std::string method;
    std::vector<std::pair<std::string, std::string>> values;  // type, text
    std::string answer;                                       // the type flrig answered with
};

std::vector<RecordedCall> recorded_calls() {
    // The directory macro has to expand to a string literal, since it is joined to the file name
    // by the compiler. A file that cannot be opened gives an empty list, which the caller turns
    // into a failure.
    std::ifstream in(SHARE_FIXTURE_DIR "/flrig_client_calls.txt");
    std::vector<RecordedCall> calls;
    std::string section, text;
    // The count goes up in the loop header, so skipped comments, blank lines and headings are
    // numbered too and the figure matches the file.
    for (int line = 1; std::getline(in, text); ++line) {
        if (text.empty() || text.starts_with('#')) continue;
        if (text.starts_with('[')) {
            // For the heading [hamlib open] the bracket is at index 12, so 11 characters are taken
            // from index 1.
            section = text.substr(1, text.find(']') - 1);
            continue;
        }
        RecordedCall call;
        call.section = section;
        call.line = line;
        std::istringstream words(text);
        words >> call.method;
        // A line is the method, any number of type:text words, then an arrow and the answer's
        // type. Words are split at white space, so a recorded text cannot contain a space. A line
        // without an arrow leaves the answer empty, which no type matches.
        for (std::string word; words >> word;) {
            if (word == "->") {
                words >> call.answer;
                break;
            }
            // Only the first colon separates, so the text may contain more of them. In a word
            // without a colon, the whole word becomes both type and text.
            const auto colon = word.find(':');
            call.values.emplace_back(word.substr(0, colon), word.substr(colon + 1));
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

// Whether a value has the type the fixture names: string, i4, double, array(T...) (a list
// of T) or array(T,U) (exactly those).
bool has_type(const XmlRpcValue& value, std::string_view type) {
    using Type = XmlRpcValue::Type;
    if (!type.starts_with("array(")) {
        // An exact match with no conversion: an integer does not pass for a double, nor a numeric
        // string for an integer.
        return (type == "string" && value.type == Type::String) || (type == "i4" && value.type == Type::Int) ||
               (type == "double" && value.type == Type::Double);
    }
    if (value.type != Type::Array || !type.ends_with(')')) return false;
    // Drops the six characters of the opening and the closing bracket, leaving what may itself
    // contain arrays.
    std::string_view inner = type.substr(6, type.size() - 7);
    if (inner.ends_with("...")) {
        inner.remove_suffix(3);
        // An empty array is refused, because it would say nothing about the type of its items.
        return !value.items.empty() &&
               std::all_of(value.items.begin(), value.items.end(), [&](const XmlRpcValue& item) {
                   return has_type(item, inner);
               });
    }
    std::vector<std::string_view> parts;
    // Splits at commas outside any brackets. From array(string...),string the comma at depth 0
    // gives two parts, array(string...) and string. The loop runs one step past the end so that
    // the last part is added as well, and the size test comes first so that this step reads no
    // character.
    for (int depth = 0, start = 0, i = 0; i <= static_cast<int>(inner.size()); ++i) {
        if (i == static_cast<int>(inner.size()) || (inner[i] == ',' && depth == 0)) {
            parts.push_back(inner.substr(start, i - start));
            start = i + 1;
        } else if (inner[i] == '(') {
            ++depth;
        } else if (inner[i] == ')') {
            --depth;
        }
    }
    // The exact form demands the same number of items, and also makes the indexing below valid.
    if (parts.size() != value.items.size()) return false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!has_type(value.items[i], parts[i])) return false;
    }
    return true;
}

// What fldigi 4.1 and Hamlib's FLRig backend called of flrig, replayed in their order:
// every answer flrig gave is given, with flrig's type, since these clients convert the
// value to the type they expect and treat anything else as a failure (fldigi then logs
// and retries on every 200 ms poll). Only what flrig itself refused is refused.
TEST_F(XmlRpcTest, RecordedFldigiAndHamlibSessionsGetFlrigsAnswerTypes) {
    // The sideband check at the end of the loop expects L, which follows from this mode.
    host.radio->mode_a = "LSB";
    // Without a speed the keyer read would be answered with a fault instead of a value.
    host.radio->keyer_wpm = 20;
    const auto calls = recorded_calls();
    ASSERT_FALSE(calls.empty()) << "fixture not found";
    std::set<std::string> sections;
    for (const RecordedCall& call : calls) {
        sections.insert(call.section);
        std::string params;
        for (const auto& [type, text] : call.values) {
            // Both clients send strings without a type element.
            params += param(type == "string" ? text : "<" + type + ">" + text + "</" + type + ">");
        }
        const std::string where = call.section + ", line " + std::to_string(call.line) + ": " + call.method;
        // The recording does not say which calls are sets. A call counts as one if it added a
        // write to the host's list, and only then is there something to finish.
        const std::size_t writes_before = host.writes.size();
        session.receive(post(call_xml(call.method, params)));
        if (host.writes.size() > writes_before) session.write_finished(WriteOutcome::done());
        const auto replies = replies_in(host.take());
        ASSERT_EQ(replies.size(), 1u) << where;
        const std::string& body = replies[0].body;
        if (call.answer == "fault") {
            EXPECT_NE(body.find("<fault>"), std::string::npos) << where;
            continue;
        }
        // An unexpected fault is reported with its text and the replay goes on, so one run shows
        // all the calls that differ.
        if (body.find("<fault>") != std::string::npos) {
            ADD_FAILURE() << where << " → " << result_of(replies[0]);
            continue;
        }
        // The answer's value read back through the call reader.
        const std::string value = result_of(replies[0]);
        // The reader takes method calls only, so the answered value is wrapped in a made-up call.
        // The text is still escaped at this point, and the reader decodes it.
        const auto read = parse_method_call("<methodCall><methodName>answer</methodName><params><param>" + value +
                                            "</param></params></methodCall>");
        // Checked first because std::get throws when the variant holds the other alternative.
        ASSERT_TRUE(std::holds_alternative<XmlRpcCall>(read)) << where << " → " << value;
        EXPECT_TRUE(has_type(std::get<XmlRpcCall>(read).params.front(), call.answer))
            << where << " → " << value << ", flrig answered " << call.answer;
        if (call.method == "rig.get_sideband") {
            EXPECT_EQ(value, "<value>L</value>") << where;
        }
    }
    // Guards against a fixture that has lost one client's recording, which the loop alone would
    // not notice.
    EXPECT_TRUE(sections.contains("fldigi receive poll") && sections.contains("hamlib open"));
    EXPECT_FALSE(host.closed);
}

}  // namespace
}  // namespace tidewell::testing
