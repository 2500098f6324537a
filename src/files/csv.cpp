/*
 * Appends CSV rows to a string and parses them back from a stream of byte chunks. refill() fetches
 * a chunk and checks its UTF-8, then next() runs a state machine over it until a row ends. The
 * state, the read position and the partly built field live in the reader, so a row, a doubled
 * quote or a CR LF may be split between chunks. Field strings are reused from row to row, so what
 * fields() returns holds only until the following next() call. The first failure is final: later
 * calls to next() return Error without reading.
 */
#include "files/csv.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tidewell {

namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 20;

// Bytes that end a bare field or force a written field into quotes.
constexpr std::array<bool, 256> make_table(std::string_view bytes) {
    std::array<bool, 256> table{};
    for (const char c : bytes) table[static_cast<unsigned char>(c)] = true;
    return table;
}
// The two tables differ by the double quote: inside a bare field it is plain text to the reader,
// but the writer has to quote a field that holds one.
constexpr auto kBareFieldStop = make_table(",\r\n");
constexpr auto kNeedsQuotes = make_table(",\"\r\n");

// Word-at-a-time search: eight bytes per step instead of one, since scanning field text is
// most of the work of reading and rewriting a large log.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

constexpr std::uint64_t broadcast(char c) {
    return kOnes * static_cast<unsigned char>(c);
}

// Marks (high bit) the bytes of `word` equal to the byte in `pattern`; only the lowest mark
// is exact, which is the only one used.
constexpr std::uint64_t equal_bytes(std::uint64_t word, std::uint64_t pattern) {
    // The XOR turns a matching byte into zero, and subtracting one from it sets its high bit; `&
    // ~x` removes bytes whose high bit was set already. The borrow from a match can mark the byte
    // above it falsely: searching ",-" for a comma leaves 00 and 01 after the XOR, and both get
    // marked.
    const std::uint64_t x = word ^ pattern;
    return (x - kOnes) & ~x & kHighBits;
}

template <char... Stops>
const char* find_first_of(const char* p, const char* end, const std::array<bool, 256>& table) {
    // The lowest mark is the first byte in memory only on a little-endian machine; elsewhere the
    // byte loop below does the whole search.
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            std::uint64_t word;
            // memcpy because p may have any alignment.
            std::memcpy(&word, p, 8);
            // A false mark lies above a true one for the same stop byte, so the lowest mark of the
            // combined word is still exact.
            const std::uint64_t marks = (equal_bytes(word, broadcast(Stops)) | ...);
            // A mark sits on bit 7 of its byte, so a match in byte 2 has 23 zero bits below it,
            // and 23 >> 3 gives 2.
            if (marks != 0) return p + (std::countr_zero(marks) >> 3);
            p += 8;
        }
    }
    while (p < end && !table[static_cast<unsigned char>(*p)]) ++p;
    return p;
}

const char* find_bare_field_stop(const char* p, const char* end) {
    return find_first_of<',', '\r', '\n'>(p, end, kBareFieldStop);
}

bool needs_quotes(std::string_view field) {
    const char* end = field.data() + field.size();
    return find_first_of<',', '"', '\r', '\n'>(field.data(), end, kNeedsQuotes) != end;
}

}  // namespace

void append_csv_field(std::string& out, std::string_view field) {
    if (!needs_quotes(field)) {
        out += field;
        return;
    }
    out += '"';
    std::size_t from = 0;
    for (std::size_t quote = field.find('"'); quote != std::string_view::npos;
         quote = field.find('"', from)) {
        // Each piece is copied up to and including its quote, then a second quote is added: a"b is
        // written as "a""b".
        out.append(field.substr(from, quote + 1 - from));
        out += '"';
        from = quote + 1;
    }
    out.append(field.substr(from));
    out += '"';
}

void append_csv_row(std::string& out, std::span<const std::string> fields) {
    // A lone empty field must not look like a blank line, which readers take for no row.
    if (fields.size() == 1 && fields[0].empty()) {
        out += "\"\"\r\n";
        return;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        append_csv_field(out, fields[i]);
    }
    out += "\r\n";
}

void append_csv_row(std::string& out, std::initializer_list<std::string_view> fields) {
    if (fields.size() == 1 && fields.begin()->empty()) {
        out += "\"\"\r\n";
        return;
    }
    bool first = true;
    for (const auto field : fields) {
        if (!first) out += ',';
        first = false;
        append_csv_field(out, field);
    }
    out += "\r\n";
}

// The buffer is not zeroed: only what the source fills is read, and clearing a megabyte
// for a file of a few rows would cost more than reading it.
CsvReader::CsvReader(Source source, std::size_t max_row_bytes)
    : _source(std::move(source)),
      _max_row_bytes(max_row_bytes),
      _buffer(std::make_unique_for_overwrite<char[]>(kReadSize)) {}

CsvReader::~CsvReader() = default;

std::string CsvReader::failure_text() const {
    switch (_failure) {
        case Failure::None:
            return "";
        case Failure::ReadFailed:
            return "read failed: " + _read_error.message();
        case Failure::InvalidUtf8:
            return "not valid UTF-8";
        case Failure::UnterminatedQuote:
            return "quoted field not closed at end of file";
        case Failure::RowTooLong:
            return "row longer than " + std::to_string(_max_row_bytes) + " bytes";
    }
    return "";
}

bool CsvReader::refill() {
    // Once the source has reported its end it is not asked again, so next() can be called
    // repeatedly after the last row.
    if (_eof) return false;
    std::error_code error;
    const std::ptrdiff_t got = _source(_buffer.get(), kReadSize, error);
    if (got < 0) {
        _read_error = error;
        fail(Failure::ReadFailed);
        return false;
    }
    if (got == 0) {
        _eof = true;
        // A character cut off by the end of the input is as bad as a wrong byte.
        if (!_utf8.complete()) fail(Failure::InvalidUtf8);
        return false;
    }
    // The whole chunk is checked before any of it is parsed, so a bad byte also withholds the rows
    // that stand before it in the same chunk. _next and _end are set only afterwards and still
    // mark an empty range when this fails.
    if (!_utf8.feed(_buffer.get(), static_cast<std::size_t>(got))) {
        fail(Failure::InvalidUtf8);
        return false;
    }
    _next = _buffer.get();
    _end = _next + got;
    return true;
}

std::string& CsvReader::current_field() {
    // Slots stay in _fields across rows and keep their strings for reuse, so _count, not the
    // vector's size, says how many fields the row has. The returned string may hold old text,
    // which StartField clears.
    if (_count == _fields.size()) _fields.emplace_back();
    return _fields[_count];
}

void CsvReader::end_field() {
    ++_count;
}

CsvReader::Status CsvReader::fail(Failure failure) {
    // The first cause is kept for failure_text(); setting the count to zero hides the unfinished
    // row from fields().
    if (_failure == Failure::None) _failure = failure;
    _count = 0;
    return Status::Error;
}

CsvReader::Status CsvReader::next() {
    if (_failure != Failure::None) return Status::Error;
    _count = 0;
    _row_bytes = 0;

    // Relies on StartField having prepared the slot at _count. The limit covers the field text of
    // the row as a whole, and is checked before copying, so the piece that would exceed it is not
    // stored.
    const auto append = [this](const char* data, std::size_t size) {
        _row_bytes += size;
        if (_row_bytes > _max_row_bytes) return false;
        _fields[_count].append(data, size);
        return true;
    };
    const auto end_row = [this](char newline) {
        // After a CR the row is returned at once, without waiting to see whether an LF follows;
        // AfterCr remembers to skip that LF, even if it arrives in a later call or chunk.
        _state = newline == '\r' ? State::AfterCr : State::StartRecord;
    };

    for (;;) {
        // refill() returns false both for a failure and for the end of input, so the failure is
        // tested first. What the end means then depends on the state it interrupts.
        if (_next == _end && !refill()) {
            if (_failure != Failure::None) return Status::Error;
            switch (_state) {
                case State::StartRecord:
                case State::AfterCr:
                    return Status::End;
                case State::InQuoted:
                    return fail(Failure::UnterminatedQuote);
                case State::StartField:  // the input ends right after a comma
                    current_field().clear();
                    [[fallthrough]];
                case State::InField:
                // A quote followed by the end of input was the closing one, so the field is
                // complete. The last row needs no line end; resetting the state makes the
                // following call return End.
                case State::QuoteInQuoted:
                    end_field();
                    _state = State::StartRecord;
                    return Status::Row;
            }
        }

        const char* p = _next;
        const char* const end = _end;
        while (p < end) {
            switch (_state) {
                case State::AfterCr:
                    if (*p == '\n') ++p;  // CR LF is one line end
                    // A byte other than LF is not consumed here and gets examined again as the
                    // start of a record.
                    _state = State::StartRecord;
                    break;
                case State::StartRecord:
                    if (*p == '\r' || *p == '\n') {
                        end_row(*p++);
                        _next = p;
                        return Status::Row;  // a blank line: no fields
                    }
                    // The byte stays unread: StartField decides what it means.
                    _state = State::StartField;
                    break;
                case State::StartField: {
                    current_field().clear();
                    const char c = *p;
                    if (c == '"') {
                        ++p;
                        _state = State::InQuoted;
                    } else if (c == ',') {
                        // The state stays StartField, so "a,,b" gives an empty middle field.
                        ++p;
                        end_field();
                    } else if (c == '\r' || c == '\n') {
                        ++p;
                        end_field();
                        end_row(c);
                        _next = p;
                        return Status::Row;
                    } else {
                        // The character is left in place so that InField copies it with the rest
                        // of its run.
                        _state = State::InField;
                    }
                    break;
                }
                case State::InField: {
                    const char* start = p;
                    p = find_bare_field_stop(p, end);
                    if (!append(start, static_cast<std::size_t>(p - start))) {
                        return fail(Failure::RowTooLong);
                    }
                    // The chunk ran out inside the field. The state stays InField, and the next
                    // chunk's text is appended to the same slot.
                    if (p == end) break;
                    const char c = *p++;
                    end_field();
                    if (c == ',') {
                        _state = State::StartField;
                    } else {
                        end_row(c);
                        _next = p;
                        return Status::Row;
                    }
                    break;
                }
                case State::InQuoted: {
                    // Within quotes only another quote matters; commas and line ends are copied as
                    // text.
                    const auto* quote = static_cast<const char*>(
                        std::memchr(p, '"', static_cast<std::size_t>(end - p)));
                    const char* stop = quote != nullptr ? quote : end;
                    if (!append(p, static_cast<std::size_t>(stop - p))) {
                        return fail(Failure::RowTooLong);
                    }
                    p = stop;
                    if (quote != nullptr) {
                        ++p;
                        // Whether this quote closes the field or begins a doubled pair depends on
                        // the next byte, which may be in the next chunk, so the question is kept
                        // as a state.
                        _state = State::QuoteInQuoted;
                    }
                    break;
                }
                case State::QuoteInQuoted: {
                    const char c = *p;
                    if (c == '"') {  // a doubled quote stands for one
                        ++p;
                        if (!append("\"", 1)) return fail(Failure::RowTooLong);
                        _state = State::InQuoted;
                    } else if (c == ',') {
                        ++p;
                        end_field();
                        _state = State::StartField;
                    } else if (c == '\r' || c == '\n') {
                        ++p;
                        end_field();
                        end_row(c);
                        _next = p;
                        return Status::Row;
                    } else {
                        // From here quotes are ordinary characters: "ab"c"d" reads as abc"d".
                        _state = State::InField;  // text after the closing quote joins the field
                    }
                    break;
                }
            }
        }
        // Reached when the chunk is used up, so _next equals _end and the next round refills.
        _next = p;
    }
}

CsvReader::Source file_source(FileHandle& file) {
    // Holds a reference to the file, which must outlive the returned source and any reader using
    // it.
    return [&file](char* buffer, std::size_t capacity, std::error_code& error) {
        return file.read(buffer, capacity, error);
    };
}

}  // namespace tidewell
