// The quoted form of a reply inside messages; operators' tools compare these texts.
#include <gtest/gtest.h>

#include <string>

#include "radio/quoted_reply.h"

namespace tidewell::testing {
namespace {

struct QuotedCase {
    std::string reply;
    std::string quoted;
};

TEST(QuotedReply, FollowsTheQuoteAndEscapeRules) {
    const QuotedCase cases[] = {
        {"", "''"},
        {"FA014230000;", "'FA014230000;'"},
        {"a\\b", "'a\\\\b'"},
        {"\t\n\r", "'\\t\\n\\r'"},
        {std::string("\x01\x1f\x7f", 3), "'\\x01\\x1f\\x7f'"},
        {std::string("A\0B", 3), "'A\\x00B'"},
        {"it's", "\"it's\""},
        {"say \"hi\"", "'say \"hi\"'"},
        {"it's \"x\"", "'it\\'s \"x\"'"},
        {"'\\\n", "\"'\\\\\\n\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoted_reply(c.reply), c.quoted) << "reply of " << c.reply.size() << " bytes";
    }
}

// The report form differs only in the bytes from 0x80 up, which the message form leaves
// as they are and the report form escapes, so a report of a noisy line stays ASCII.
TEST(QuotedReply, RawFormEscapesHighBytesOnly) {
    const std::string noisy = "\xff\xfe" "FA;\x80'";
    EXPECT_EQ(quoted_reply(noisy), "\"" + noisy + "\"");
    EXPECT_EQ(quoted_raw(noisy), "\"\\xff\\xfeFA;\\x80'\"");
    EXPECT_EQ(quoted_raw("it's \"x\"\t"), quoted_reply("it's \"x\"\t"));
}

}  // namespace
}  // namespace tidewell::testing
