// XML-RPC's data: a method call as a client sends it, and the replies (a value or a
// fault) as this server writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tidewell {

struct XmlRpcValue {
    enum class Type { String, Int, Boolean, Double, Array, Struct, Base64, DateTime, Nil };

    Type type = Type::String;
    std::string text;                  // String, Base64, DateTime: as sent
    std::int64_t integer = 0;          // Int, Boolean
    double real = 0.0;                 // Double
    std::vector<XmlRpcValue> items;    // Array items, Struct member values
    std::vector<std::string> names;    // Struct member names

    // A number however the client typed it: an integer, a boolean, a double, or a
    // string holding a plain decimal number. Nothing otherwise.
    std::optional<double> number() const;
};

// Method names of radio clients are a few dozen characters; a longer one is refused
// before anything looks it up.
inline constexpr std::size_t kMaxMethodName = 64;

// A value as a fault message names it: "the string \"on\"", "the integer 2", "an array".
std::string describe(const XmlRpcValue& value);

struct XmlRpcCall {
    std::string method;
    std::vector<XmlRpcValue> params;
};

// A methodCall document read into a call, or why it is not one.
std::variant<XmlRpcCall, std::string> parse_method_call(std::string_view body);

// Reply bodies. Each ends with a line break, since some clients read replies line by line
// until the closing tag.
std::string xmlrpc_result(std::string_view value_xml);
std::string xmlrpc_fault(int code, std::string_view message);

// One <value> element.
std::string xmlrpc_string(std::string_view text);
std::string xmlrpc_int(std::int64_t value);
std::string xmlrpc_array(const std::vector<std::string>& value_xmls);

}  // namespace tidewell
