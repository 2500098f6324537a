/*
 * Turns the body of an XML-RPC request into a method name with typed parameters, and builds the
 * XML of replies and faults. parse_method_call lets read_xml make an element tree, walks it once
 * and hands each parameter to read_value, which calls itself for array items and struct members.
 * The first problem met ends the walk, and its text is passed up to become the error side of the
 * variant. The reply builders join strings: xmlrpc_string and xmlrpc_int return complete value
 * elements, which xmlrpc_array and xmlrpc_result wrap without escaping them again.
 */
#include "share/xmlrpc/xmlrpc_value.h"

#include <charconv>
#include <cmath>

#include "share/xmlrpc/xml_reader.h"

namespace tidewell {

namespace {

// The result is a view into the caller's text and must not outlive it. Text of nothing but blanks
// gives an empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::optional<std::int64_t> whole_number(std::string_view text) {
    text = trimmed(text);
    // from_chars accepts a minus but no plus, so the plus goes first: " +14 " reads as 14.
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses text that only starts as a number: for "12.5" from_chars stops at the
    // point with 12 in hand. A number beyond 64 bits comes back as an error code.
    if (text.empty() || err != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A decimal number: digits with an optional sign, point and exponent. No "inf", "nan"
// or hexadecimal forms.
std::optional<double> real_number(std::string_view text) {
    text = trimmed(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.size() > 64) return std::nullopt;
    // Only the characters are checked here, not their order. "1-2" gets through and is refused
    // below, because from_chars stops after the 1.
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e' || c == 'E' || c == '+')) {
            return std::nullopt;
        }
    }
    double value = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (err != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Reads one <value> element; an error message on failure.
std::optional<std::string> read_value(const XmlElement& element, XmlRpcValue& out) {
    using Type = XmlRpcValue::Type;
    if (element.children.empty()) {
        // A value without a type element is a string.
        out.type = Type::String;
        // Strings keep their surrounding blanks; only numbers, booleans and the method name are
        // trimmed.
        out.text = element.text;
        return std::nullopt;
    }
    // Text beside a type element must be blank. A value with 5 as text next to an i4 element is
    // refused rather than one of the two being picked.
    if (element.children.size() > 1 || !element.blank_text()) return "a value holds more than one thing";
    const XmlElement& typed = element.children.front();
    const std::string& type = typed.name;
    // Checked once for all the scalar types, so their branches below can take typed.text as the
    // whole content.
    if (type != "array" && type != "struct" && !typed.children.empty()) {
        return "a " + type + " value holds elements";
    }
    if (type == "string") {
        out.type = Type::String;
        out.text = typed.text;
    } else if (type == "i4" || type == "int" || type == "i8") {
        // The three integer types share the 64-bit range, so an i4 of 3000000000 is accepted.
        const auto value = whole_number(typed.text);
        if (!value) return "a malformed integer";
        out.type = Type::Int;
        out.integer = *value;
    } else if (type == "boolean") {
        const std::string_view text = trimmed(typed.text);
        if (text != "0" && text != "1") return "a boolean other than 0 or 1";
        out.type = Type::Boolean;
        // Stored as 1 or 0, which number() and describe() read back from the integer field.
        out.integer = text == "1";
    } else if (type == "double") {
        const auto value = real_number(typed.text);
        if (!value) return "a malformed double";
        out.type = Type::Double;
        out.real = *value;
    } else if (type == "base64" || type == "dateTime.iso8601") {
        // The text is neither decoded nor checked.
        out.type = type == "base64" ? Type::Base64 : Type::DateTime;
        out.text = typed.text;
    } else if (type == "nil") {
        out.type = Type::Nil;
    } else if (type == "array") {
        out.type = Type::Array;
        const XmlElement* data = typed.child("data");
        if (!data || typed.children.size() != 1) return "an array without its data";
        for (const XmlElement& item : data->children) {
            if (item.name != "value") return "an array item that is not a value";
            // The item is added first and filled in place. The reference stays valid through the
            // recursion, since the nested call appends only to that item's own vectors. After an
            // error the half-filled value stays in `out`, so it must not be used.
            out.items.emplace_back();
            if (auto error = read_value(item, out.items.back())) return error;
        }
    } else if (type == "struct") {
        out.type = Type::Struct;
        for (const XmlElement& member : typed.children) {
            const XmlElement* name = member.child("name");
            const XmlElement* value = member.child("value");
            // Two children, with both a name and a value found, means exactly one of each, in
            // either order.
            if (member.name != "member" || !name || !value || member.children.size() != 2) {
                return "a malformed struct member";
            }
            // names and items grow together: names[i] belongs to items[i]. A repeated member name
            // is kept as a further pair.
            out.names.push_back(name->text);
            out.items.emplace_back();
            if (auto error = read_value(*value, out.items.back())) return error;
        }
    } else {
        return "an unknown value type";
    }
    return std::nullopt;
}

bool method_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == ':' || c == '/';
}

}  // namespace

// Integers beyond 2^53 may be rounded on the way to double. A string such as "14.25" counts as a
// number, one such as "on" gives nothing.
std::optional<double> XmlRpcValue::number() const {
    switch (type) {
        case Type::Int:
        case Type::Boolean: return static_cast<double>(integer);
        case Type::Double: return real;
        case Type::String: return real_number(text);
        default: return std::nullopt;
    }
}

std::variant<XmlRpcCall, std::string> parse_method_call(std::string_view body) {
    XmlDocument doc = read_xml(body);
    if (!doc.root) return "Malformed XML: " + doc.error;
    const XmlElement& root = *doc.root;
    if (root.name != "methodCall") return std::string("Not a method call");
    XmlRpcCall call;
    bool named = false;
    // The name and the parameters may come in either order. A second methodName finds `named` set
    // and ends in the refusal at the bottom.
    for (const XmlElement& part : root.children) {
        if (part.name == "methodName" && !named) {
            const std::string_view name = trimmed(part.text);
            // Length is tested before content, so the refusal gives the size of an overlong name
            // without repeating it.
            if (name.size() > kMaxMethodName) {
                return "Method name too long: " + std::to_string(name.size()) + " characters (at most " +
                       std::to_string(kMaxMethodName) + ")";
            }
            if (name.empty() || !part.children.empty()) return std::string("Malformed method name");
            for (const char c : name) {
                if (!method_name_char(c)) return std::string("Malformed method name");
            }
            call.method = name;
            named = true;
        } else if (part.name == "params" && call.params.empty()) {
            for (const XmlElement& param : part.children) {
                if (param.name != "param" || param.children.size() != 1 ||
                    param.children.front().name != "value") {
                    return std::string("Malformed parameter");
                }
                call.params.emplace_back();
                if (auto error = read_value(param.children.front(), call.params.back())) {
                    return "Malformed parameter: " + *error;
                }
            }
        } else {
            return std::string("Unexpected element in the method call");
        }
    }
    if (!named) return std::string("The method call names no method");
    return call;
}

std::string describe(const XmlRpcValue& value) {
    using Type = XmlRpcValue::Type;
    constexpr std::size_t kShown = 24;
    switch (value.type) {
        case Type::String: {
            std::string shown = value.text.substr(0, kShown);
            for (char& c : shown) {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 || byte >= 0x7f) c = '?';
            }
            return "the string \"" + shown + (value.text.size() > kShown ? "…\"" : "\"");
        }
        case Type::Int: return "the integer " + std::to_string(value.integer);
        case Type::Boolean: return value.integer ? "the boolean true" : "the boolean false";
        case Type::Double: {
            // Not printf: its decimal mark follows the desktop's language.
            char text[32];
            // Without a format, to_chars writes the shortest text that reads back as the same
            // double, 14.25 as "14.25", which fits in 32 characters.
            const auto [end, err] = std::to_chars(text, text + sizeof text, value.real);
            return "the double " + std::string(text, err == std::errc() ? end : text);
        }
        case Type::Array: return "an array";
        case Type::Struct: return "a struct";
        case Type::Base64: return "base64 data";
        case Type::DateTime: return "a date";
        case Type::Nil: return "nil";
    }
    return "an unknown value";
}

std::string xmlrpc_result(std::string_view value_xml) {
    std::string body = "<?xml version=\"1.0\"?>\n<methodResponse><params><param>";
    body.append(value_xml);
    body += "</param></params></methodResponse>\n";
    return body;
}

// The code and message go out as a struct of faultCode and faultString. Only the message needs
// escaping, and xmlrpc_string does that.
std::string xmlrpc_fault(int code, std::string_view message) {
    std::string body = "<?xml version=\"1.0\"?>\n<methodResponse><fault><value><struct>"
                       "<member><name>faultCode</name>";
    body += xmlrpc_int(code);
    body += "</member><member><name>faultString</name>";
    body += xmlrpc_string(message);
    body += "</member></struct></value></fault></methodResponse>\n";
    return body;
}

// Written without a type element, which XML-RPC defines as a string and read_value reads the same
// way.
std::string xmlrpc_string(std::string_view text) { return "<value>" + xml_escape(text) + "</value>"; }

std::string xmlrpc_int(std::int64_t value) {
    return "<value><i4>" + std::to_string(value) + "</i4></value>";
}

std::string xmlrpc_array(const std::vector<std::string>& value_xmls) {
    std::string out = "<value><array><data>";
    for (const std::string& v : value_xmls) out += v;
    out += "</data></array></value>";
    return out;
}

}  // namespace tidewell
