/*
 * Checks CSV writing, CSV reading and UTF-8 repair against tables of exact bytes, round trips and
 * random text. Reader tests go through read_all, which pulls rows from a CsvReader fed by
 * string_source until the input ends or fails. The piece size sets how much the source hands over
 * per call, so the same text can be cut at different points and must still give the same rows.
 * What append_csv_row writes has to read back unchanged.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "files/csv.h"
#include "files/utf8.h"

namespace tidewell::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// A source over a string that hands out at most `piece` bytes per call, so rows, quotes
// and UTF-8 characters straddle the reader's refills.
CsvReader::Source string_source(std::string text, std::size_t piece) {
    // The position sits behind a shared pointer, so copies of the callable go on from the same
    // place and the lambda can advance it without being mutable.
    auto offset = std::make_shared<std::size_t>(0);
    return [text = std::move(text), piece, offset](char* buffer, std::size_t capacity,
                                                   std::error_code&) {
        // Once the text is used up the last term is 0, and the returned 0 tells the reader that
        // the input has ended.
        const std::size_t n = std::min({piece, capacity, text.size() - *offset});
        std::memcpy(buffer, text.data() + *offset, n);
        *offset += n;
        return static_cast<std::ptrdiff_t>(n);
    };
}

struct ReadResult {
    Rows rows;
    CsvReader::Failure failure = CsvReader::Failure::None;
};

// Rows read before a failure stay in the result next to the failure. When the input simply ends,
// failure keeps its None.
ReadResult read_all(const std::string& text, std::size_t piece = 1 << 20,
                    std::size_t max_row = CsvReader::kDefaultMaxRowBytes) {
    CsvReader reader(string_source(text, piece), max_row);
    ReadResult result;
    CsvReader::Status status;
    while ((status = reader.next()) == CsvReader::Status::Row) {
        // The fields are copied into strings of their own before next() moves the reader on.
        const auto fields = reader.fields();
        result.rows.emplace_back(fields.begin(), fields.end());
    }
    if (status == CsvReader::Status::Error) result.failure = reader.failure();
    return result;
}

// A comma, a double quote, CR or LF makes a field quoted; blanks and non-ASCII text do not. Inner
// quotes are doubled, so a field of one quote becomes four: the outer pair around two.
TEST(CsvWrite, QuotesOnlyFieldsThatNeedIt) {
    struct Case {
        std::string field;
        std::string written;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"", ""},
        {" blanks kept ", " blanks kept "},
        {"naïve — ünïcode", "naïve — ünïcode"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"all, \"of\"\r\nthem", "\"all, \"\"of\"\"\r\nthem\""},
    };
    for (const auto& c : cases) {
        std::string out;
        append_csv_field(out, c.field);
        EXPECT_EQ(out, c.written) << c.field;
    }
}

// A row with one empty field is written as a pair of quotes. Written bare it would be a blank
// line, which reads back as a row with no fields.
TEST(CsvWrite, RowsEndWithCrLfAndALoneEmptyFieldIsNotABlankLine) {
    std::string out;
    append_csv_row(out, {"2024-05-01 10:00:00", "INFO", "Connected, 38400 baud"});
    append_csv_row(out, std::vector<std::string>{""});
    EXPECT_EQ(out, "2024-05-01 10:00:00,INFO,\"Connected, 38400 baud\"\r\n\"\"\r\n");
    EXPECT_EQ(read_all(out).rows,
              (Rows{{"2024-05-01 10:00:00", "INFO", "Connected, 38400 baud"}, {""}}));
}

// CR LF, LF and a lone CR each end a row, and CR LF counts once. In "a\r\r\nb" the first CR ends
// row a, then CR LF ends a blank row, giving three rows. A quote is special only where it opens a
// field.
TEST(CsvRead, AcceptsTheFormsFoundInRealFiles) {
    struct Case {
        const char* name;
        std::string text;
        Rows rows;
    };
    const Case cases[] = {
        {"crlf rows", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"lf and lone cr", "a\nb\rc\r\n", {{"a"}, {"b"}, {"c"}}},
        {"no final line end", "a,b", {{"a", "b"}}},
        {"blank lines are rows without fields", "a\r\n\r\n\nb\r\n", {{"a"}, {}, {}, {"b"}}},
        {"cr cr lf", "a\r\r\nb", {{"a"}, {}, {"b"}}},
        {"empty fields", ",x,\r\n,\r\n", {{"", "x", ""}, {"", ""}}},
        {"trailing comma at end of input", "a,", {{"a", ""}}},
        {"quoted with everything",
         "\"a,\"\"b\"\"\r\nc\nd\rε\",z\r\n",
         {{"a,\"b\"\r\nc\nd\rε", "z"}}},
        {"empty quoted field", "\"\"\r\n\"\",\"\"", {{""}, {"", ""}}},
        {"quote inside a bare field is a character", "ab\"c,d\r\n", {{"ab\"c", "d"}}},
        {"text after a closing quote joins the field", "\"ab\"cd,e\n", {{"abcd", "e"}}},
        {"blanks are kept", " a , b \r\n", {{" a ", " b "}}},
        {"nul bytes are text", std::string("a\0b,c\n", 6), {{std::string("a\0b", 3), "c"}}},
        {"byte order mark stays in the first field",
         "\xEF\xBB\xBFh1,h2\r\n",
         {{"\xEF\xBB\xBFh1", "h2"}}},
        {"empty input", "", {}},
    };
    for (const auto& c : cases) {
        // Pieces of 1 and 3 bytes split CR LF pairs, doubled quotes and multi-byte characters
        // between calls; the large piece delivers the text whole.
        for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{1}, std::size_t{3}}) {
            const auto result = read_all(c.text, piece);
            EXPECT_EQ(result.failure, CsvReader::Failure::None) << c.name << " piece " << piece;
            EXPECT_EQ(result.rows, c.rows) << c.name << " piece " << piece;
        }
    }
}

TEST(CsvRead, WhatItWritesReadsBackUnchanged) {
    const Rows rows = {
        {"timestamp_local", "event", "details"},
        {"2024-05-01 10:00:00", "ERROR", "Error: Unexpected reply: 'FA;', \"x\"\r\nnext"},
        {""},
        {"a", "", "\n"},
        {"ünï", "\"", ","}};
    std::string text;
    for (const auto& row : rows) append_csv_row(text, row);
    EXPECT_EQ(read_all(text).rows, rows);
    EXPECT_EQ(read_all(text, 1).rows, rows);
}

// Random text from the bytes that matter: what the reader makes of it must not depend on
// where the refills fall, and any rows written must read back as they were.
TEST(CsvRead, RandomInputIsReadTheSameWhateverThePieceSize) {
    const std::string alphabet[] = {"a", " ", ",", "\"", "\r", "\n", "\xC3\xA9", "\xE2\x80\x94"};
    // The fixed seed makes a failing round repeat on the next run, since this generator's sequence
    // is set by the standard.
    std::mt19937 random(20240501);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) text += alphabet[random() % std::size(alphabet)];
        const auto whole = read_all(text);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
            const auto pieces = read_all(text, piece);
            // Random quotes can leave a field open at the end, so failures are compared as well as
            // rows.
            ASSERT_EQ(pieces.failure, whole.failure) << text;
            ASSERT_EQ(pieces.rows, whole.rows) << text;
        }

        // One to four rows of one to four fields, each of zero to five characters. A row has at
        // least one field, because one without fields is what a blank line means.
        Rows rows(1 + random() % 4);
        for (auto& row : rows) {
            row.resize(1 + random() % 4);
            for (auto& field : row) {
                for (int i = static_cast<int>(random() % 6); i > 0; --i) {
                    field += alphabet[random() % std::size(alphabet)];
                }
            }
        }
        std::string written;
        for (const auto& row : rows) append_csv_row(written, row);
        ASSERT_EQ(read_all(written, 3).rows, rows) << written;
    }
}

// E9 opens a three-byte character in UTF-8, so a CR after it is invalid. C0 AF spells the slash in
// two bytes instead of one, ED A0 80 would be U+D800 and F4 90 80 80 would be U+110000. Pieces of
// one byte make sure that the check holds its state across refills.
TEST(CsvRead, RefusesInputItCannotReadFaithfully) {
    using F = CsvReader::Failure;
    struct Case {
        const char* name;
        std::string text;
        F failure;
    };
    const Case cases[] = {
        {"quote open at end", "a,b\r\nc,\"unterminated\r\n", F::UnterminatedQuote},
        {"stray byte", "a,b\r\nc,\xFF\r\n", F::InvalidUtf8},
        {"latin-1 text", "caf\xE9\r\n", F::InvalidUtf8},
        {"overlong slash", "\xC0\xAF", F::InvalidUtf8},
        {"surrogate", "\xED\xA0\x80", F::InvalidUtf8},
        {"above U+10FFFF", "\xF4\x90\x80\x80", F::InvalidUtf8},
        {"character cut off at the end", "ok\r\n\xE2\x82", F::InvalidUtf8},
        {"continuation without start", "ok\x80\r\n", F::InvalidUtf8},
    };
    for (const auto& c : cases) {
        for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{1}}) {
            EXPECT_EQ(read_all(c.text, piece).failure, c.failure) << c.name << " piece " << piece;
        }
    }
}

TEST(CsvRead, RowLongerThanTheLimitIsAnError) {
    EXPECT_EQ(read_all("short\r\n" + std::string(100, 'x') + "\r\n", 7, 64).failure,
              CsvReader::Failure::RowTooLong);
    // Inside quotes the limit must hold too, or an unclosed quote could gather the rest of a file
    // into one row.
    EXPECT_EQ(read_all("\"" + std::string(100, 'x') + "\"\r\n", 7, 64).failure,
              CsvReader::Failure::RowTooLong);
    // The limit counts the whole row, not one field; exactly at the limit is fine.
    EXPECT_EQ(read_all(std::string(32, 'a') + "," + std::string(32, 'b') + "\r\n", 5, 64).failure,
              CsvReader::Failure::None);
    EXPECT_EQ(read_all(std::string(32, 'a') + "," + std::string(33, 'b') + "\r\n", 5, 64).failure,
              CsvReader::Failure::RowTooLong);
}

TEST(CsvRead, ReadErrorIsReportedWithItsReason) {
    const auto io_error = std::make_error_code(std::errc::io_error);
    // A source reports failure by setting the error code and returning a negative count; 0 would
    // mean the end of input.
    CsvReader reader([&](char*, std::size_t, std::error_code& error) -> std::ptrdiff_t {
        error = io_error;
        return -1;
    });
    EXPECT_EQ(reader.next(), CsvReader::Status::Error);
    EXPECT_EQ(reader.failure(), CsvReader::Failure::ReadFailed);
    EXPECT_EQ(reader.failure_text(), "read failed: " + io_error.message());
    EXPECT_EQ(reader.next(), CsvReader::Status::Error) << "a failed reader stays failed";
}

TEST(Utf8, InvalidPiecesBecomeReplacementCharacters) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::string r = "\xEF\xBF\xBD";
    // A cut-off sequence becomes one replacement, and the byte that broke it is read afresh: F0 9F
    // 98 followed by C3 A9 gives one replacement and then é. Bytes that cannot form even a
    // beginning are replaced singly. The literal after FF is split because b is a hex digit and
    // would join the escape.
    const Case cases[] = {
        {"plain", "plain"},
        {"ünï — 😀", "ünï — 😀"},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xE2\x82"
         "x",
         r + "x"},                    // cut-off character: one replacement
        {"\xE2\x82", r},              // ... also at the end
        {"\xC0\xAF", r + r},          // neither byte can start or continue
        {"\xED\xA0\x80", r + r + r},  // surrogate: ED cannot take A0
        {"\xF0\x9F\x98"
         "\xC3\xA9",
         r + "é"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_valid_utf8(c.in), c.out) << c.in;
        EXPECT_TRUE(is_valid_utf8(to_valid_utf8(c.in)));
    }
}

}  // namespace
}  // namespace tidewell::testing
