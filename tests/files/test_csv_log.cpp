/*
 * Checks the activity log from a message's tag and timestamp to the rows in the file and their
 * later removal. Rows are added by append_log_row, which puts the header into a missing or empty
 * file; prune_log_file then rewrites the file without rows older than a cutoff. That cutoff comes
 * from log_cutoff for the current time or is fixed by the test. File tests compare whole contents
 * byte for byte, so line ends, quoting and untouched files are covered as well.
 */
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "file_fixture.h"
#include "files/csv.h"
#include "files/csv_log.h"
#include "files/log_time.h"
#include "support/environment.h"

namespace tidewell::testing {
namespace {

const std::string kHeader = "timestamp_local,event,details\r\n";

// The trouble words match whatever their case, but only at the very start of the message, so a
// leading blank is enough to prevent a match. Only the exact tag INFO is changed; lower-case info
// passes through as it is.
TEST(LogEvent, InfoMessagesThatReportTroubleAreFiledAsErrors) {
    struct Case {
        const char* message;
        const char* event;
        const char* filed;
    };
    const Case cases[] = {
        {"WARNING: port busy", "INFO", "ERROR"},
        {"Error: Radio is not connected.", "INFO", "ERROR"},
        {"error", "INFO", "ERROR"},
        {"FAILED to open", "INFO", "ERROR"},
        {"Polling Stopped after a read error", "INFO", "ERROR"},
        {"Connect failed: COM3", "INFO", "INFO"},  // only the beginning counts
        {" Error: leading blank", "INFO", "INFO"},
        {"Erro", "INFO", "INFO"},
        {"polling stop", "INFO", "INFO"},
        {"Error: in the audio chain", "DSP", "DSP"},  // other tags never change
        {"Error: lower-case tag", "info", "info"},
        {"FA014250000;", "CAT", "CAT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(effective_event(c.message, c.event), c.filed) << c.message << " / " << c.event;
    }
}

// Runs with the time zone set to UTC, so local times have known values on any machine, and puts
// the old zone back afterwards.
class LocalTimeInUtc : public TempFolder {
  protected:
    void SetUp() override {
        TempFolder::SetUp();
        const char* tz = std::getenv("TZ");
        // The text is copied because changing the variable may invalidate the pointer from getenv.
        // An empty optional records that TZ was not set, which is different from being set to an
        // empty string.
        _saved_tz = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
        set_environment_variable("TZ", "UTC0");
        // The C library keeps the zone it has read, so a changed TZ needs this call to take
        // effect.
        reread_time_zone();
    }
    void TearDown() override {
        if (_saved_tz) {
            set_environment_variable("TZ", _saved_tz->c_str());
        } else {
            unset_environment_variable("TZ");
        }
        // Read again after restoring TZ, or later tests in the same process would still run in
        // UTC.
        reread_time_zone();
        TempFolder::TearDown();
    }

  private:
    std::optional<std::string> _saved_tz;
};

TEST_F(LocalTimeInUtc, TimestampAndScreenLineForms) {
    const std::time_t when = 1714557845;  // 2024-05-01 10:04:05 UTC
    EXPECT_EQ(format_local_timestamp(when), "2024-05-01 10:04:05");
    EXPECT_EQ(format_local_clock(when), "10:04:05");
    // The screen line is plain text: quotes are not doubled as in the CSV file, and the line ends
    // with a bare LF.
    EXPECT_EQ(screen_line(when, "Connected, \"ok\""), "[10:04:05] Connected, \"ok\"\n");
    EXPECT_EQ(format_local_timestamp(0), "1970-01-01 00:00:00");
    // The cutoff is 30 days back with the time of day unchanged; April has 30 days, so May 1 gives
    // April 1.
    EXPECT_EQ(log_cutoff(when), (LocalDateTime{2024, 4, 1, 10, 4, 5}));
}

// February 29 exists in 2000, which divides by 400, but not in 1900, which divides only by 100.
// The form is fixed too: one-digit months, a T between date and time, a sign in place of a digit
// or a trailing blank give no time.
TEST(LogTime, ReadsOnlyRealTimestampsInTheExactForm) {
    struct Case {
        const char* text;
        std::optional<LocalDateTime> time;
    };
    const Case cases[] = {
        {"2024-05-01 10:04:05", LocalDateTime{2024, 5, 1, 10, 4, 5}},
        {"2024-02-29 23:59:59", LocalDateTime{2024, 2, 29, 23, 59, 59}},
        {"2000-02-29 00:00:00", LocalDateTime{2000, 2, 29, 0, 0, 0}},
        {"2023-02-29 00:00:00", std::nullopt},
        {"1900-02-29 00:00:00", std::nullopt},
        {"2024-04-31 00:00:00", std::nullopt},
        {"2024-13-01 00:00:00", std::nullopt},
        {"2024-00-01 00:00:00", std::nullopt},
        {"2024-05-01 24:00:00", std::nullopt},
        {"2024-05-01 10:60:00", std::nullopt},
        {"2024-05-01 10:00:60", std::nullopt},
        {"0000-01-01 00:00:00", std::nullopt},
        {"2024-5-01 10:04:05", std::nullopt},
        {"2024-05-01T10:04:05", std::nullopt},
        {"2024-05-01 10:04:05 ", std::nullopt},  // the caller trims
        {"2024-05-01 10:04", std::nullopt},
        {"+024-05-01 10:04:05", std::nullopt},
        {"timestamp_local", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_log_timestamp(c.text), c.time) << c.text;
}

// From March 28, 28 days lead back to the last day of February and two more to the 27th in a leap
// year or the 26th otherwise. The clock time stays the same, whereas subtracting 30 times 86400
// seconds could shift it by an hour across a daylight saving change.
TEST(LogTime, CutoffCountsCalendarDaysOnTheWallClock) {
    EXPECT_EQ(days_before({2024, 3, 28, 12, 0, 0}, 30), (LocalDateTime{2024, 2, 27, 12, 0, 0}));
    EXPECT_EQ(days_before({2023, 3, 28, 12, 0, 0}, 30), (LocalDateTime{2023, 2, 26, 12, 0, 0}));
    EXPECT_EQ(days_before({2024, 1, 15, 0, 0, 1}, 30), (LocalDateTime{2023, 12, 16, 0, 0, 1}));
}

using LogFile = TempFolder;

TEST_F(LogFile, HeaderComesFirstWhenTheFileIsMissingOrEmpty) {
    const auto missing = dir / "sub" / "rig_log.csv";  // the folder is created too
    EXPECT_TRUE(append_log_row(missing, "2024-05-01 10:00:00", "INFO", "first"));
    EXPECT_TRUE(append_log_row(missing, "2024-05-01 10:00:01", "CAT", "second"));
    EXPECT_EQ(read_bytes(missing),
              kHeader + "2024-05-01 10:00:00,INFO,first\r\n2024-05-01 10:00:01,CAT,second\r\n");

    const auto empty = dir / "empty.csv";
    write_bytes(empty, "");
    EXPECT_TRUE(append_log_row(empty, "2024-05-01 10:00:00", "INFO", "x"));
    EXPECT_EQ(read_bytes(empty), kHeader + "2024-05-01 10:00:00,INFO,x\r\n");

    // A file that already has rows gets none.
    const auto existing = dir / "existing.csv";
    // Any content at all rules out a header, even when the first line does not look like one.
    write_bytes(existing, "old\r\n");
    EXPECT_TRUE(append_log_row(existing, "2024-05-01 10:00:00", "INFO", "x"));
    EXPECT_EQ(read_bytes(existing), "old\r\n2024-05-01 10:00:00,INFO,x\r\n");
}

// The stray FF is stored as the replacement character EF BF BD. Stored raw, it would make the
// whole file unreadable for pruning.
TEST_F(LogFile, MessagesAreQuotedAndKeptValidUtf8) {
    const auto path = dir / "rig_log.csv";
    EXPECT_TRUE(append_log_row(path, "2024-05-01 10:00:00", "ERROR",
                               "Error: Unexpected reply: \"FA;\", then\r\nmore"));
    EXPECT_TRUE(append_log_row(path, "2024-05-01 10:00:01", "CAT", "raw \xFF byte"));
    EXPECT_EQ(read_bytes(path), kHeader +
                                    "2024-05-01 10:00:00,ERROR,\"Error: Unexpected reply: "
                                    "\"\"FA;\"\", then\r\nmore\"\r\n"
                                    "2024-05-01 10:00:01,CAT,raw \xEF\xBF\xBD byte\r\n");
}

// Success means that a file is there, whatever it holds. It fails where the parent is a plain
// file, since no folder can be made in its place.
TEST_F(LogFile, EnsureCreatesOnlyAMissingFile) {
    const auto path = dir / "rig_log.csv";
    EXPECT_TRUE(ensure_log_file(path));
    EXPECT_EQ(read_bytes(path), kHeader);

    write_bytes(path, "whatever is there\n");
    EXPECT_TRUE(ensure_log_file(path));
    EXPECT_EQ(read_bytes(path), "whatever is there\n");

    write_bytes(dir / "plain", "x");
    EXPECT_FALSE(ensure_log_file(dir / "plain" / "rig_log.csv"));
}

// Pruning with a fixed cutoff of 2024-05-01 00:00:00.
class Prune : public TempFolder {
  protected:
    // Replaces the log with the given content before pruning, so one test can run many cases
    // without them affecting each other.
    PruneResult prune(const std::string& content) {
        write_bytes(path(), content);
        return prune_log_file(path(), kCutoff);
    }
    fs::path path() const { return dir / "rig_log.csv"; }

    static constexpr LocalDateTime kCutoff{2024, 5, 1, 0, 0, 0};
};

// A row goes only if its time is readable and before the cutoff, so one exactly at the cutoff
// stays, as does any row whose time cannot be read. Blanks around a time are ignored for the
// comparison but kept in the output.
TEST_F(Prune, KeepsHeaderRecentAndUndatedRowsAndDropsOldAndBlankOnes) {
    const auto result = prune(
        "when,what,text\r\n"  // not the standard header: kept
        "2024-04-01 12:00:00,INFO,31 days old\r\n"
        "2024-04-30 23:59:59,INFO,one second too old\r\n"
        "2024-05-01 00:00:00,INFO,at the cutoff\r\n"
        "\r\n"
        "2024-04-02 12:00:00,INFO,29 days before the cutoff\r\n"
        "not a time,INFO,undated\r\n"
        "\n"
        "  2024-05-02 08:00:00  ,INFO,blanks around the time\r\n"
        "  2024-04-02 08:00:00\t,INFO,old behind blanks\r\n"
        "2024-02-30 10:00:00,INFO,impossible date\r\n"
        ",INFO,empty time\r\n"
        "   \r\n"                  // blanks only: a field, not a blank row
        "2024-06-01 00:00:00\r\n"  // short rows are kept as they are
        "2024-06-01 00:00:00,TX_STATE,x,extra\r\n");

    EXPECT_EQ(result.outcome, PruneOutcome::Rewritten);
    // The header is in neither count. The six dropped rows are four old ones and two blank lines.
    EXPECT_EQ(result.kept, 8u);
    EXPECT_EQ(result.dropped, 6u);
    EXPECT_EQ(read_bytes(path()),
              "when,what,text\r\n"
              "2024-05-01 00:00:00,INFO,at the cutoff\r\n"
              "not a time,INFO,undated\r\n"
              "  2024-05-02 08:00:00  ,INFO,blanks around the time\r\n"
              "2024-02-30 10:00:00,INFO,impossible date\r\n"
              ",INFO,empty time\r\n"
              "   \r\n"
              "2024-06-01 00:00:00\r\n"
              "2024-06-01 00:00:00,TX_STATE,x,extra\r\n");
}

TEST_F(Prune, RelativeToNowA31DayOldRowGoesAndA29DayOldRowStays) {
    // One reading of the clock serves both rows and the cutoff, so they cannot drift apart. The
    // rows lie a full day either side of 30 days, which leaves room for a daylight saving change.
    const std::time_t now = std::time(nullptr);
    const std::time_t day = 24 * 60 * 60;
    write_bytes(path(), kHeader + format_local_timestamp(now - 31 * day) + ",INFO,old\r\n" +
                            format_local_timestamp(now - 29 * day) + ",INFO,recent\r\n");
    EXPECT_EQ(prune_log_file(path(), log_cutoff(now)).outcome, PruneOutcome::Rewritten);
    EXPECT_EQ(read_bytes(path()),
              kHeader + format_local_timestamp(now - 29 * day) + ",INFO,recent\r\n");
}

TEST_F(Prune, AMessageWithCommaQuoteAndLineBreakSurvivesUnchanged) {
    const std::string message = "Error: reply \"FA;\", odd\r\nsecond line\nthird, \"end\"";
    ASSERT_TRUE(append_log_row(path(), "2024-05-02 10:00:00", "ERROR", message));
    ASSERT_TRUE(append_log_row(path(), "2024-04-02 10:00:00", "INFO", "old"));
    ASSERT_TRUE(append_log_row(path(), "2024-05-03 10:00:00", "DSP", "ünïcode — fine"));
    const std::string before = read_bytes(path());

    EXPECT_EQ(prune_log_file(path(), kCutoff).outcome, PruneOutcome::Rewritten);
    // The expected file is built with the same row writer, header first and without the April row,
    // so the message must come through with its original line breaks.
    std::string expected;
    append_csv_row(expected, {"timestamp_local", "event", "details"});
    append_csv_row(expected, {"2024-05-02 10:00:00", "ERROR", message});
    append_csv_row(expected, {"2024-05-03 10:00:00", "DSP", "ünïcode — fine"});
    EXPECT_EQ(read_bytes(path()), expected);

    std::error_code error;
    FileHandle file = FileHandle::open(path(), FileHandle::Mode::Read, error);
    CsvReader reader(file_source(file));
    // The first row is the header and the second holds the message. Both are asserted because the
    // fields are indexed afterwards.
    ASSERT_EQ(reader.next(), CsvReader::Status::Row);
    ASSERT_EQ(reader.next(), CsvReader::Status::Row);
    EXPECT_EQ(reader.fields()[2], message);
}

// The first row is kept without looking at its date; only a blank one is replaced by the standard
// header. The outcome is Rewritten even if the bytes end up the same. Rewriting also normalises
// the form: line ends become CR LF, and quotes around a plain x disappear.
TEST_F(Prune, HeaderRowCases) {
    struct Case {
        const char* name;
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        {"empty first row becomes the standard header", "\r\n2024-05-02 00:00:00,INFO,x\r\n",
         kHeader + "2024-05-02 00:00:00,INFO,x\r\n"},
        {"a dated first row is still the header", "2020-01-01 00:00:00,INFO,old\r\n",
         "2020-01-01 00:00:00,INFO,old\r\n"},
        {"a lone empty field is not an empty row", "\"\"\r\n", "\"\"\r\n"},
        {"byte order mark kept", "\xEF\xBB\xBFtimestamp_local,event,details\r\n",
         "\xEF\xBB\xBFtimestamp_local,event,details\r\n"},
        {"header only", kHeader, kHeader},
        {"other line ends become CR LF", "h\n2024-05-02 00:00:00,INFO,\"x\"\r",
         "h\r\n2024-05-02 00:00:00,INFO,x\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prune(c.input).outcome, PruneOutcome::Rewritten) << c.name;
        EXPECT_EQ(read_bytes(path()), c.output) << c.name;
    }
}

// A failure anywhere leaves the whole file alone, even when old rows before it have already been
// read, so nothing may be replaced until the last row is in. An empty file reports NoRows and does
// not gain a header.
TEST_F(Prune, FilesItCannotReadAreLeftByteForByte) {
    struct Case {
        const char* name;
        std::string content;
        PruneOutcome outcome;
    };
    const Case cases[] = {
        {"latin-1 text", kHeader + "2020-01-01 00:00:00,INFO,caf\xE9\r\n",
         PruneOutcome::Unreadable},
        {"invalid byte far down", kHeader + "2020-01-01 00:00:00,INFO,old\r\n" + "x\xFF\r\n",
         PruneOutcome::Unreadable},
        {"quote left open", kHeader + "2020-01-01 00:00:00,INFO,\"never closed\r\n",
         PruneOutcome::Unreadable},
        {"empty file", "", PruneOutcome::NoRows},
    };
    for (const auto& c : cases) {
        const auto result = prune(c.content);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(read_bytes(path()), c.content) << c.name;
        // The log must be alone in the folder, so an abandoned rewrite leaves no temporary file.
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"rig_log.csv"}) << c.name;
    }

    // Rows are still appended to a file that could not be pruned.
    prune(cases[0].content);
    // Appending does not depend on the existing rows being readable, so logging goes on after the
    // unpruned content.
    EXPECT_TRUE(append_log_row(path(), "2024-05-02 00:00:00", "INFO", "after"));
    EXPECT_EQ(read_bytes(path()), cases[0].content + "2024-05-02 00:00:00,INFO,after\r\n");
}

// Pruning does not create the file, unlike ensure_log_file and append_log_row.
TEST_F(Prune, MissingFileStaysMissing) {
    EXPECT_EQ(prune_log_file(path(), kCutoff).outcome, PruneOutcome::Missing);
    EXPECT_FALSE(fs::exists(path()));
}

}  // namespace
}  // namespace tidewell::testing
