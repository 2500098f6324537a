/*
 * Cuts HTTP requests out of a byte buffer that may hold part of one or several in a row. Each
 * next() call skips leading line breaks, checks the request line, looks for the end of the
 * headers, reads them and then waits for the full body. Until a request is complete nothing of it
 * is consumed, so the next call parses it again from its start. An error is final: _fail() stores
 * it, and later calls return the same one. http_reply() builds the text of an answer.
 */
#include "share/xmlrpc/http_request.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace tidewell {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The casts matter: std::tolower is undefined for negative values, which a plain char above 0x7f
// can have.
bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// True when a comma-separated header value lists `token` (any letter case).
bool lists_token(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        const auto comma = value.find(',');
        // Without a comma, substr() takes the whole rest. "keep-alive, Close" is tried as
        // "keep-alive" and then "Close", which matches "close".
        if (same_letters(trimmed(value.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

// Digits only: no sign, no blanks inside, no room to overflow.
std::optional<std::size_t> content_length(std::string_view value) {
    value = trimmed(value);
    // Twelve digits at most. "0042" gives 42, while "+5", "1 2" and an empty value give nothing.
    if (value.empty() || value.size() > 12) return std::nullopt;
    std::size_t n = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
}

// The end of the header block: the index just past its empty line, and where that line
// starts. Lines may end in CRLF or, from sloppy clients, a bare LF.
std::optional<std::pair<std::size_t, std::size_t>> header_end(std::string_view buffer) {
    std::size_t line_start = 0;
    for (;;) {
        const auto lf = buffer.find('\n', line_start);
        if (lf == std::string_view::npos) return std::nullopt;
        const std::size_t length = lf - line_start;
        // An empty line is a lone LF or CR LF. For "A\r\n\r\n" the result is 5 and 3: the body
        // starts at 5, the empty line at 3.
        if (length == 0 || (length == 1 && buffer[line_start] == '\r')) {
            return std::make_pair(lf + 1, line_start);
        }
        line_start = lf + 1;
    }
}

// Tab is let through. Callers strip the CR of the line ending first, so a CR found here stands
// inside the line and is refused.
bool has_control(std::string_view line) {
    return std::any_of(line.begin(), line.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && c != '\t') || b == 0x7f;
    });
}

struct RequestLine {
    std::optional<HttpError> error;
    std::string target;
    bool http10 = false;
};

// "POST /RPC2 HTTP/1.1"
RequestLine read_request_line(std::string_view line) {
    RequestLine out;
    const auto sp1 = line.find(' ');
    const auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    // Demands exactly two spaces with text before and between them. In the example they stand at 4
    // and 10, so the target is the five characters from 5. The test for npos must come before sp2
    // is used in the last search.
    if (has_control(line) || sp1 == 0 || sp2 == std::string_view::npos || sp2 == sp1 + 1 ||
        line.find(' ', sp2 + 1) != std::string_view::npos) {
        out.error = HttpError{400, "Bad Request"};
        return out;
    }
    const std::string_view method = line.substr(0, sp1);
    const std::string_view version = line.substr(sp2 + 1);
    // The version is judged before the method, so "GET / HTTP/2.0" gets 505 and "GET / HTTP/1.1"
    // gets 405.
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        out.error = version.starts_with("HTTP/") ? HttpError{505, "HTTP Version Not Supported"}
                                                 : HttpError{400, "Bad Request"};
        return out;
    }
    if (method != "POST") {
        out.error = HttpError{405, "Method Not Allowed"};
        return out;
    }
    out.http10 = version == "HTTP/1.0";
    out.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    return out;
}

}  // namespace

// Drops the buffered bytes, since after a malformed request there is no telling where the next one
// starts.
std::variant<HttpPending, HttpRequest, HttpError> HttpRequestReader::_fail(HttpError error) {
    _failed = true;
    _error = error;
    _buffer.clear();
    return error;
}

std::variant<HttpPending, HttpRequest, HttpError> HttpRequestReader::next() {
    if (_failed) return _error;
    // Line breaks between requests are tolerated, as HTTP asks.
    const auto first = _buffer.find_first_not_of("\r\n");
    _buffer.erase(0, first == std::string::npos ? _buffer.size() : first);
    if (_buffer.empty()) return HttpPending{};

    // A request line that is plainly wrong is answered at once, without waiting for a
    // header block that may never come.
    const auto first_break = _buffer.find('\n');
    if (first_break != std::string::npos) {
        std::string_view line = std::string_view(_buffer).substr(0, first_break);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Only the error is used here; a good line is parsed again below, once the header block is
        // complete.
        if (const auto error = read_request_line(line).error) return _fail(*error);
    }

    // The search is cut off just past the limit, so a large body behind a short header does not
    // count as header size.
    const auto end = header_end(std::string_view(_buffer).substr(0, kMaxHeader + 2));
    if (!end) {
        if (_buffer.size() > kMaxHeader) return _fail({431, "Request Header Fields Too Large"});
        return HttpPending{};
    }
    const auto [body_start, blank_line] = *end;
    const std::string_view head = std::string_view(_buffer).substr(0, blank_line);

    HttpRequest request;
    std::optional<std::size_t> length;
    bool first_line = true;
    bool http10 = false;
    bool close_asked = false;
    bool keep_alive_asked = false;
    std::size_t pos = 0;
    while (pos < head.size()) {
        auto lf = head.find('\n', pos);
        // The head stops before the empty line. Should a last line lack its LF, it runs to the end
        // and `pos` then passes the size, which ends the loop.
        if (lf == std::string_view::npos) lf = head.size();
        std::string_view line = head.substr(pos, lf - pos);
        pos = lf + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (has_control(line)) return _fail({400, "Bad Request"});
        if (first_line) {
            first_line = false;
            const RequestLine parsed = read_request_line(line);
            if (parsed.error) return _fail(*parsed.error);
            http10 = parsed.http10;
            request.target = parsed.target;
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0 || line.front() == ' ' || line.front() == '\t' ||
            trimmed(line.substr(0, colon)).size() != colon) {
            // No name, a name with blanks, or an obsolete folded line.
            return _fail({400, "Bad Request"});
        }
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (same_letters(name, "Content-Length")) {
            const auto n = content_length(value);
            // A repeated length is accepted only when it gives the same number; two different ones
            // would leave the end of the body unclear.
            if (!n || (length && *length != *n)) return _fail({400, "Bad Request"});
            length = n;
        } else if (same_letters(name, "Transfer-Encoding")) {
            // Bodies are measured by Content-Length alone, so any transfer coding is refused.
            return _fail({501, "Not Implemented"});
        } else if (same_letters(name, "Connection")) {
            close_asked = close_asked || lists_token(value, "close");
            keep_alive_asked = keep_alive_asked || lists_token(value, "keep-alive");
        }
    }
    if (!length) return _fail({411, "Length Required"});
    // Decided from the announced length, before the body has arrived.
    if (*length > kMaxBody) return _fail({413, "Content Too Large"});
    // Subtracting cannot wrap, because body_start lies within the buffer.
    if (_buffer.size() - body_start < *length) return HttpPending{};

    request.body = _buffer.substr(body_start, *length);
    // HTTP/1.1 stays open unless "close" is listed, HTTP/1.0 closes unless "keep-alive" is listed,
    // and "close" wins when both are.
    request.keep_alive = !close_asked && (!http10 || keep_alive_asked);
    // Removes just this request, so one sent right behind it is found by the next call.
    _buffer.erase(0, body_start + *length);
    return request;
}

std::string http_reply(int status, std::string_view reason, std::string_view content_type,
                       std::string_view body, bool keep_alive) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " ";
    out.append(reason);
    out += "\r\nServer: Tidewell\r\nContent-Type: ";
    out.append(content_type);
    // Counts bytes, not characters, which is what the receiver needs to find the end of the body
    // on a connection that stays open.
    out += "\r\nContent-Length: " + std::to_string(body.size());
    out += keep_alive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n";
    out.append(body);
    return out;
}

}  // namespace tidewell
