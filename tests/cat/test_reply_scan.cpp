// Finding a command's own reply among everything the radio sent.
#include <gtest/gtest.h>

#include <string>

#include "cat/reply_scan.h"
#include "radio/quoted_reply.h"

namespace tidewell::testing {
namespace {

using Status = ReplyScan::Status;

TEST(ReplyScan, TakesTheCommandsOwnLineAndSetsTheRestAside) {
    const struct {
        std::string raw;
        std::string prefix;
        Status status;
        std::string text;
        std::size_t foreign;
    } cases[] = {
        // Where no line of its own came, `text` holds nothing another reader could take.
        {"FA014230000;", "FA", Status::Answered, "FA014230000;", 0},
        {"", "FA", Status::Pending, "", 0},
        {"?;", "FA", Status::Refused, "", 0},
        {"?;?;\r\n", "FA", Status::Refused, "", 0},
        {"?;FA1;", "FA", Status::Answered, "FA1;", 0},
        {"FA1;?;", "FA", Status::Answered, "FA1;", 0},
        // Doubled, or a late answer of the same command in front: the newest counts.
        {"FA1;FA2;", "FA", Status::Answered, "FA2;", 0},
        // The other poller's late answer in front of ours.
        {"SM0068;SQ0000;", "SQ0", Status::Answered, "SQ0000;", 1},
        {"SM0068;", "SQ0", Status::Pending, "", 1},
        // Auto information: whole lines, and a line cut into the middle of our reply.
        {"FA007200000;MD01;SM0042;", "SM0", Status::Answered, "SM0042;", 2},
        {"SM0FA014074000;068;", "SM0", Status::Answered, "SM0068;", 1},
        {"MD0FB014074000;2;", "MD0", Status::Answered, "MD02;", 1},
        {"MD02;", "MD1", Status::Pending, "", 1},
        {"MD11;MD02;", "MD1", Status::Answered, "MD11;", 1},
        {"FA014074000;", "FA", Status::Answered, "FA014074000;", 0},
        // Not complete yet: no ";" after something that may become our line.
        {"FA0072", "FA", Status::Pending, "FA0072", 0},
        {"?;FA00", "FA", Status::Pending, "FA00", 0},
        {"?", "FA", Status::Pending, "", 0},
        // Line noise and blanks.
        {"\xff\xfe\x80"
         "FA1;\r\n\xf8",
         "FA", Status::Answered, "FA1;", 0},
        {" \r\nFA1 ;\t", "FA", Status::Answered, "FA1 ;", 0},
        {";?;", "FA", Status::Refused, "", 1},
        {"RG255;", "RG", Status::Answered, "RG255;", 0},
        {"?;XX1;", "ID", Status::Refused, "", 1},
    };
    for (const auto& c : cases) {
        const ReplyScan scan = scan_reply(c.raw, c.prefix);
        const std::string shown = quoted_reply(c.raw) + " for " + c.prefix;
        EXPECT_EQ(scan.status, c.status) << shown;
        EXPECT_EQ(scan.text, c.text) << shown;
        EXPECT_EQ(scan.foreign_lines, c.foreign) << shown;
    }
}

TEST(ReplyScan, TheTrafficLogSeesEverythingThatArrived) {
    EXPECT_EQ(scan_reply("?;SM0068;\r\n", "SQ0").arrived, "SM0068;");
    EXPECT_EQ(scan_reply("FA1;FA2;", "FA").arrived, "FA1;FA2;");
    EXPECT_EQ(scan_reply("?;", "FA").arrived, "");
}

}  // namespace
}  // namespace tidewell::testing
