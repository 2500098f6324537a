// HTTP/1.1 request framing for the XML-RPC server: requests come as POSTs with a
// Content-Length, several may arrive in one read and one may arrive over many. Anything
// else (another method, no length or a garbled one, chunked bodies, a header or body
// beyond the caps) is an error the server answers with its status and then closes, since
// after it the stream can no longer be split into requests with any confidence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace tidewell {

struct HttpRequest {
    std::string target;      // "/RPC2"
    std::string body;
    bool keep_alive = true;  // false: close once answered
};

struct HttpError {
    int status = 400;
    std::string_view reason;  // "Bad Request"
};

// The request is not complete yet.
struct HttpPending {};

class HttpRequestReader {
  public:
    // The request line and headers together.
    static constexpr std::size_t kMaxHeader = 8 * 1024;
    // XML-RPC calls of radio clients are a few hundred bytes.
    static constexpr std::size_t kMaxBody = 64 * 1024;

    void append(std::string_view bytes) { _buffer.append(bytes); }
    std::size_t buffered() const { return _buffer.size(); }

    // Takes the next request off the buffer. After an error the reader gives that error
    // again and again: the stream cannot be trusted beyond it.
    std::variant<HttpPending, HttpRequest, HttpError> next();

  private:
    std::variant<HttpPending, HttpRequest, HttpError> _fail(HttpError error);

    std::string _buffer;
    bool _failed = false;
    HttpError _error;
};

// A complete HTTP/1.1 reply around a body.
std::string http_reply(int status, std::string_view reason, std::string_view content_type,
                       std::string_view body, bool keep_alive);

}  // namespace tidewell
