// The rigctld-compatible session: the handshake and the polls of Hamlib's network client
// answered from the radio as known, in the plain and the extended response forms; sets
// becoming radio writes answered once done; every bad request answered with an error, and
// a flood or an endless line never held.
#include <gtest/gtest.h>

#include <clocale>

#include "fake_session_host.h"
#include "share/rigctld/dump_state.h"
#include "share/rigctld/rigctld_session.h"

namespace tidewell::testing {
namespace {

// Drives the session directly on the test's thread: lines go in through receive, replies collect
// in the fake host, and a test ends a pending write itself with write_finished.
class RigctldTest : public ::testing::Test {
  protected:
    // Supplies the line end and returns only what this line caused, because take empties the
    // buffer. An empty result means the session has not answered.
    std::string ask(std::string_view line) {
        session.receive(std::string(line) + "\n");
        return host.take();
    }

    // Must stay declared before session, which is built on it and has to be destroyed first.
    FakeSessionHost host;
    RigctldSession session{host};
};

// One request line and its exact reply, line breaks included; the table of bad requests uses it
// too.
struct ReadCase {
    const char* line;
    const char* reply;
};

// The values trace back to sample_radio: power 50 reads as 0.500000, and raw meter 143, which is
// S9+10 dB, reads as 10 for STRENGTH but 143 for RAWSTR. With split off, "s" names the active VFO
// as transmitting, while "i" and "x" still read the other one, B.
TEST_F(RigctldTest, ReadsAnswerFromTheRadioAsKnown) {
    const ReadCase cases[] = {
        {"f", "14074000\n"},
        {"f VFOB", "7074000\n"},
        {"\\get_freq", "14074000\n"},
        {"m", "PKTUSB\n0\n"},
        {"m VFOB", "LSB\n0\n"},
        {"v", "VFOA\n"},
        {"s", "0\nVFOA\n"},
        {"i", "7074000\n"},
        {"x", "LSB\n0\n"},
        {"t", "0\n"},
        {"l STRENGTH", "10\n"},
        {"l RAWSTR", "143\n"},
        {"l RFPOWER", "0.500000\n"},
        {"l SWR", "1.000000\n"},
        {"l rfpower_meter", "0.000000\n"},
        {"\\get_powerstat", "1\n"},
        {"\\chk_vfo", "0\n"},
        {"\\get_lock_mode", "0\n"},
        {"\\get_vfo_info VFOB", "7074000\nLSB\n0\n0\n0\n"},
        // The extended forms: a leading "+" (line breaks) or a separator character.
        {"+f", "get_freq:\nFrequency: 14074000\nRPRT 0\n"},
        {";f", "get_freq:;Frequency: 14074000;RPRT 0\n"},
        {"|m", "get_mode:|Mode: PKTUSB|Passband: 0|RPRT 0\n"},
        {"+s", "get_split_vfo:\nSplit: 0\nTX VFO: VFOA\nRPRT 0\n"},
        {"+l STRENGTH", "get_level: STRENGTH\n10\nRPRT 0\n"},
        {",\\get_freq", "get_freq:,Frequency: 14074000,RPRT 0\n"},
        {"+\\chk_vfo", "ChkVFO: 0\n"},
    };
    for (const ReadCase& c : cases) EXPECT_EQ(ask(c.line), c.reply) << c.line;
    EXPECT_TRUE(host.writes.empty());
}

// Split with B active moves transmission to A, so "i" and "f TX" read 14074000 while plain "f"
// reads B's 7074000.
TEST_F(RigctldTest, SplitAndTransmitStateFollowTheRadio) {
    host.radio->split = true;
    host.radio->active = 'B';
    host.radio->transmitting = true;
    EXPECT_EQ(ask("s"), "1\nVFOA\n");
    EXPECT_EQ(ask("i"), "14074000\n");
    EXPECT_EQ(ask("f"), "7074000\n");
    EXPECT_EQ(ask("f TX"), "14074000\n");
    EXPECT_EQ(ask("t"), "1\n");
}

TEST_F(RigctldTest, TheHandshakeDescribesTheRadioAndEndsWithDone) {
    const std::string state = ask("\\dump_state");
    EXPECT_EQ(state, rigctld_dump_state());
    EXPECT_TRUE(state.starts_with("1\n"));
    EXPECT_TRUE(state.ends_with("\ndone\n"));
    // Hamlib's client reads it in lines of fewer than 96 characters.
    std::size_t start = 0;
    while (start < state.size()) {
        const auto end = state.find('\n', start);
        // The length leaves out the line break, so 95 characters is the longest line that passes.
        EXPECT_LT(end - start, 96u) << state.substr(start, end - start);
        start = end + 1;
    }
}

struct WriteCase {
    const char* line;
    ExpectedWrite write;
};

// Each set takes two steps: the line starts exactly one write and gets no reply, then
// write_finished releases the RPRT line.
TEST_F(RigctldTest, SetsBecomeRadioWritesAnsweredOnceDone) {
    using K = RadioWrite::Kind;
    const WriteCase cases[] = {
        {"F 14074000.000000", {K::Frequency, 'A', 14'074'000, "", false, 0}},
        {"F 7074000.6", {K::Frequency, 'A', 7'074'001, "", false, 0}},
        {"F VFOB 7000000", {K::Frequency, 'B', 7'000'000, "", false, 0}},
        {"\\set_freq 3573000", {K::Frequency, 'A', 3'573'000, "", false, 0}},
        {"I 14075000", {K::Frequency, 'B', 14'075'000, "", false, 0}},
        {"M PKTUSB -1", {K::Mode, 'A', 0, "DATA-U", false, 0}},
        {"M usb 0", {K::Mode, 'A', 0, "USB", false, 0}},
        {"M CWR 500", {K::Mode, 'A', 0, "CW-L", false, 0}},
        {"M VFOB RTTY", {K::Mode, 'B', 0, "RTTY-L", false, 0}},
        {"X PKTLSB 0", {K::Mode, 'B', 0, "DATA-L", false, 0}},
        {"V VFOB", {K::ActiveVfo, 'B', 0, "", false, 0}},
        {"V Sub", {K::ActiveVfo, 'B', 0, "", false, 0}},
        {"S 1 VFOB", {K::Split, 'A', 0, "", true, 0}},
        {"S 1 TX", {K::Split, 'A', 0, "", true, 0}},
        {"S 0 VFOA", {K::Split, 'A', 0, "", false, 0}},
        {"T 1", {K::Ptt, 'A', 0, "", true, 0}},
        {"T 0", {K::Ptt, 'A', 0, "", false, 0}},
        {"L RFPOWER 0.25", {K::Power, 'A', 0, "", false, 25}},
        {"L RFPOWER 0", {K::Power, 'A', 0, "", false, 5}},
    };
    for (const WriteCase& c : cases) {
        // The host keeps adding to this list, so without the clear the size check would count
        // earlier cases.
        host.writes.clear();
        EXPECT_EQ(ask(c.line), "") << c.line << ": no answer before the radio has it";
        ASSERT_EQ(host.writes.size(), 1u) << c.line;
        expect_write(host.writes[0], c.write, c.line);
        session.write_finished(WriteOutcome::done());
        EXPECT_EQ(host.take(), "RPRT 0\n") << c.line;
    }
}

// Qt takes the C library's number format from the desktop's language; Hamlib's clients
// write and read numbers with a point all the same.
TEST_F(RigctldTest, NumbersKeepTheirPointUnderACommaDecimalLanguage) {
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    bool comma = false;
    // Platforms spell the same language differently. setlocale returns null and changes nothing
    // for a name it doesn't know, so the first one accepted is used.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = true;
            break;
        }
    }
    if (!comma) GTEST_SKIP() << "no comma-decimal language here: scripts/install-deps.sh makes de_DE.UTF-8";
    EXPECT_EQ(ask("l RFPOWER"), "0.500000\n");
    // The empty reply is ignored here; the test looks at the write itself. A parser following the
    // C locale would stop at the point and give 7074000 or refuse the number.
    ask("F 7074000.6");
    ASSERT_EQ(host.writes.size(), 1u) << "refused";
    EXPECT_EQ(host.writes[0].hz, 7'074'001);
    session.write_finished(WriteOutcome::done());
    EXPECT_EQ(host.take(), "RPRT 0\n");
    // The comma is refused even while the C library itself would take it as the decimal sign.
    EXPECT_EQ(ask("F 7074000,6"), "RPRT -1\n");
    // The locale belongs to the whole process, so leaving it changed would reach the tests that
    // run afterwards.
    std::setlocale(LC_NUMERIC, before.c_str());
}

// Several errors share a code: both PTT refusals give -9, and a radio that is away or has failed
// gives -6. The message text "no" does not appear in the reply.
TEST_F(RigctldTest, AFailedWriteReportsItsHamlibCode) {
    struct Case {
        ShareError error;
        const char* reply;
    };
    const Case cases[] = {
        {ShareError::PttNotAllowed, "RPRT -9\n"}, {ShareError::PttHeld, "RPRT -9\n"},
        {ShareError::RadioAway, "RPRT -6\n"},     {ShareError::RadioFailed, "RPRT -6\n"},
        {ShareError::Busy, "RPRT -14\n"},         {ShareError::BadArgument, "RPRT -1\n"},
    };
    for (const Case& c : cases) {
        ask("T 1");
        session.write_finished(WriteOutcome::failed(c.error, "no"));
        EXPECT_EQ(host.take(), c.reply);
    }
    // In the extended form the echoed command is held back with the result: ask has already
    // emptied the buffer, yet the last take still returns both lines.
    ask("+T 1");
    session.write_finished(WriteOutcome::failed(ShareError::PttNotAllowed, "no"));
    EXPECT_EQ(host.take(), "set_ptt: 1\nRPRT -9\n");
}

// Replies carry no request number, so a client matches them by order, and "f" must not overtake
// the set before it. It reads 14074000 rather than 7000000 because the fake host never applies
// writes to its view.
TEST_F(RigctldTest, LinesBehindAWriteWaitForIt) {
    session.receive("F 7000000\nf\nm\n");
    EXPECT_EQ(host.take(), "");
    ASSERT_EQ(host.writes.size(), 1u);
    session.write_finished(WriteOutcome::done());
    EXPECT_EQ(host.take(), "RPRT 0\n14074000\nPKTUSB\n0\n");
}

// Only the line feed ends a line: "f" and the carriage return alone get no reply. The carriage
// return is stripped, and the blank line is neither answered nor counted, which leaves three
// requests.
TEST_F(RigctldTest, LinesArriveInAnyPieces) {
    session.receive("f");
    session.receive("\r");
    EXPECT_EQ(host.take(), "");
    session.receive("\nv\n\nt\r\n");
    EXPECT_EQ(host.take(), "14074000\nVFOA\n0\n");
    EXPECT_EQ(session.requests(), 3u);
    EXPECT_EQ(session.last_command(), "t");
}

// The codes separate three cases: -4 for an unknown command, -1 for bad arguments, and -11 for a
// known command that is not available here. 1e400 overflows a double and nan is no frequency, so
// both must be refused even if the number parser accepts their form.
TEST_F(RigctldTest, BadRequestsGetAnErrorNeverSilence) {
    const ReadCase cases[] = {
        {"zz", "RPRT -4\n"},               // no such command
        {"\\bogus", "RPRT -4\n"},
        {"W", "RPRT -4\n"},
        {"\x01\xff\x80", "RPRT -4\n"},
        {"+\\bogus 1", "bogus: 1\nRPRT -4\n"},
        {"+", "RPRT -4\n"},
        {"F", "RPRT -1\n"},                // arguments missing or too many
        {"f 1 2", "RPRT -1\n"},
        {"F abc", "RPRT -1\n"},
        {"F nan", "RPRT -1\n"},
        {"F -7000000", "RPRT -1\n"},
        {"F 1e400", "RPRT -1\n"},
        {"M FOO 0", "RPRT -1\n"},
        {"M USB wide", "RPRT -1\n"},
        {"V VFOC", "RPRT -1\n"},
        {"S 2 VFOB", "RPRT -1\n"},
        {"S 1 VFOA", "RPRT -1\n"},         // split transmits on the other VFO
        {"T 7", "RPRT -1\n"},
        {"l FOO", "RPRT -1\n"},
        {"+l FOO", "get_level: FOO\nRPRT -1\n"},
        {"L STRENGTH 1", "RPRT -11\n"},    // a meter cannot be set
        {"L RFPOWER 1.5", "RPRT -1\n"},
        {"\\set_powerstat 0", "RPRT -11\n"},  // nor the radio switched off
        {"\\set_vfo_opt 1", "RPRT -11\n"},
        {"1", "RPRT -11\n"},
    };
    for (const ReadCase& c : cases) EXPECT_EQ(ask(c.line), c.reply) << c.line;
    EXPECT_TRUE(host.writes.empty());
    EXPECT_FALSE(host.closed);
}

// An empty view makes every radio request fail inside the session, even "T 0", so nothing reaches
// the host. The handshake needs no radio and lets a client connect first.
TEST_F(RigctldTest, WhileTheRadioIsAwayReadsAndWritesFailButTheHandshakeWorks) {
    host.radio.reset();
    for (const char* line : {"f", "m", "t", "l STRENGTH", "F 7000000", "T 0", "\\get_powerstat"})
        EXPECT_EQ(ask(line), "RPRT -6\n") << line;
    EXPECT_EQ(ask("+t"), "get_ptt:\nRPRT -6\n");
    EXPECT_EQ(ask("\\chk_vfo"), "0\n");
    EXPECT_TRUE(ask("\\dump_state").ends_with("done\n"));
    EXPECT_TRUE(host.writes.empty());
}

// The refusal comes as soon as the limit is passed, without waiting for a line end, and only once
// per line. In the last piece, "ff" still belongs to the refused line; the "f" after the line
// break is the first new request.
TEST_F(RigctldTest, AnOverlongLineIsRefusedAndSkippedToItsEnd) {
    const std::string huge(RigctldSession::kMaxLine + 10, 'f');
    session.receive(huge);
    EXPECT_EQ(host.take(), "RPRT -1\n");
    session.receive(huge + huge);  // still the same line: nothing more
    EXPECT_EQ(host.take(), "");
    session.receive("ff\nf\n");
    EXPECT_EQ(host.take(), "14074000\n");
    EXPECT_EQ(ask(huge), "RPRT -1\n") << "whole in one piece";
    EXPECT_FALSE(host.closed);
}

// The unfinished "T 0" makes everything behind it wait. Each batch is just over half the limit, so
// one fits and two exceed it: a limit of 1000 would give 501, then 1002.
TEST_F(RigctldTest, AClientFloodingBehindAWriteIsCutOff) {
    session.receive("T 0\n");
    const std::string lines(RigctldSession::kMaxWaiting / 2 + 1, '\n');
    session.receive(lines);
    EXPECT_FALSE(host.closed);
    session.receive(lines);
    EXPECT_TRUE(host.closed);
    // A write can finish after its client was cut off, so this late call must be accepted and send
    // nothing.
    session.write_finished(WriteOutcome::done());
    EXPECT_EQ(host.take(), "") << "nothing more for a closed client";
}

// The reply goes out as well as the close, and later input from the same client is ignored.
TEST_F(RigctldTest, QuitAnswersAndCloses) {
    EXPECT_EQ(ask("q"), "RPRT 0\n");
    EXPECT_TRUE(host.closed);
    EXPECT_EQ(ask("f"), "");
}

}  // namespace
}  // namespace tidewell::testing
