// The CSV form of the log file, written and read.
//
// Writing: a field holding a comma, a double quote, CR or LF is quoted with its quotes
// doubled, every other field is written bare, and every row ends with CR LF.
//
// Reading follows the lenient rules of common spreadsheet-style readers, so a file edited
// by hand still reads: rows end at CR LF, LF or a lone CR outside quotes; a quote inside a
// bare field is an ordinary character; text right after a closing quote joins the field.
// A line with nothing on it is a row with no fields. The reader streams: it holds one
// buffer and the current row, never the whole file.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/file_system.h"
#include "files/utf8.h"

namespace tidewell {

void append_csv_field(std::string& out, std::string_view field);
void append_csv_row(std::string& out, std::span<const std::string> fields);
void append_csv_row(std::string& out, std::initializer_list<std::string_view> fields);

class CsvReader {
  public:
    enum class Status { Row, End, Error };
    enum class Failure { None, ReadFailed, InvalidUtf8, UnterminatedQuote, RowTooLong };

    // Fills `buffer` with up to `capacity` bytes; returns the count, 0 at the end, or -1
    // with `error` set on a read error.
    using Source =
        std::function<std::ptrdiff_t(char* buffer, std::size_t capacity, std::error_code& error)>;

    // A row longer than this makes the input unreadable: a real log row is a few hundred
    // bytes, and a runaway quoted field must not take all memory.
    static constexpr std::size_t kDefaultMaxRowBytes = std::size_t{16} << 20;

    explicit CsvReader(Source source, std::size_t max_row_bytes = kDefaultMaxRowBytes);
    ~CsvReader();

    // Reads the next row. Every byte is checked as UTF-8 before it is parsed.
    Status next();

    // Fields of the last row read (empty for a blank line).
    std::span<const std::string> fields() const { return {_fields.data(), _count}; }
    Failure failure() const { return _failure; }
    std::string failure_text() const;

  private:
    enum class State { StartRecord, AfterCr, StartField, InField, InQuoted, QuoteInQuoted };

    bool refill();
    std::string& current_field();
    void end_field();
    Status fail(Failure failure);

    Source _source;
    std::size_t _max_row_bytes;
    std::unique_ptr<char[]> _buffer;
    const char* _next = nullptr;
    const char* _end = nullptr;
    bool _eof = false;
    Utf8Validator _utf8;

    State _state = State::StartRecord;
    std::vector<std::string> _fields;
    std::size_t _count = 0;
    std::size_t _row_bytes = 0;
    Failure _failure = Failure::None;
    std::error_code _read_error;
};

// A source reading an open file (not closed by the reader).
CsvReader::Source file_source(FileHandle& file);

}  // namespace tidewell
