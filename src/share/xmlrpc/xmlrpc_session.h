// A client of the flrig-compatible XML-RPC server: HTTP requests carrying method calls,
// answered from the radio as the station knows it, with sets turned into radio writes
// and answered once each is done. One request at a time: while a write is on its way,
// what the client sends next waits in the buffer.
#pragma once

#include <string>
#include <string_view>

#include "share/session.h"
#include "share/xmlrpc/http_request.h"
#include "share/xmlrpc/xmlrpc_value.h"

namespace tidewell {

// The fault codes clients get, one per kind of refusal.
enum XmlRpcFaultCode {
    kFaultUnknownMethod = 1,
    kFaultBadRequest = 2,      // malformed XML or not a method call
    kFaultBadArgument = 3,
    kFaultNotSupported = 4,
    kFaultRadioAway = 5,
    kFaultPttRefused = 6,
    kFaultBusy = 7,
    kFaultRadioFailed = 8,
};

int xmlrpc_fault_code(ShareError error);

class XmlRpcSession : public ProtocolSession {
  public:
    // Input waiting behind a write; a client that sends more meanwhile is cut off.
    static constexpr std::size_t kMaxWaiting = HttpRequestReader::kMaxHeader + HttpRequestReader::kMaxBody;

    explicit XmlRpcSession(SessionHost& host);

    void receive(std::string_view bytes) override;
    void write_finished(const WriteOutcome& outcome) override;

  private:
    void _pump();
    void _handle(const HttpRequest& request);
    void _answer(const XmlRpcCall& call);
    // Starts a radio write; `done_reply` is the value sent once the radio has it.
    void _write(const RadioWrite& write, std::string done_reply = xmlrpc_string(""));
    void _reply(const std::string& body);
    void _reply_value(const std::string& value_xml);
    void _reply_fault(int code, std::string_view message);

    SessionHost& _host;
    HttpRequestReader _reader;
    bool _keep_alive = true;  // of the request being answered
    bool _waiting = false;    // a write is on its way
    std::string _done_reply;  // what to answer once it is done
    bool _closed = false;
};

}  // namespace tidewell
