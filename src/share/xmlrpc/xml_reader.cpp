/*
 * Builds a tree of XmlElement from a text in one recursive pass, and escapes text for the way out.
 * read_xml makes a Reader for one text: document() handles what may stand around the root, and
 * _element calls itself for each child. The steps share the position _pos and the flag _ok; the
 * first _fail clears the flag, and loops and callers stop on it. The result is a root or an error,
 * not a partial tree.
 */
#include "share/xmlrpc/xml_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace tidewell {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes from 0x80 up count as name characters, so UTF-8 names pass without being decoded. The cast
// matters where char is signed: 0xC3 would be -61 there and fail the comparison.
bool is_name_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool is_name_char(char c) {
    return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The characters XML allows at all.
bool allowed_code_point(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Expects a code point up to 0x10FFFF, which allowed_code_point ensures. The first byte carries
// the length mark and the top bits, each later byte six more: 0xE9 gives 0xC0|3 and 0x80|0x29, so
// C3 A9.
void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

class Reader {
  public:
    explicit Reader(std::string_view text) : _text(text) {}

    XmlDocument document() {
        XmlDocument doc;
        if (_text.starts_with("\xEF\xBB\xBF")) _pos = 3;
        XmlElement root;
        bool have_root = false;
        while (_ok) {
            _skip_blanks();
            if (_pos == _text.size()) break;
            // The longer mark has to be tested first: "<!" also matches the start of a comment.
            if (_at("<?")) {
                _skip_past("?>", "an unfinished processing instruction");
            } else if (_at("<!--")) {
                _skip_past("-->", "an unfinished comment");
            } else if (_at("<!")) {
                _fail("document type declarations are not accepted");
            } else if (_at("<") && !have_root) {
                // The root has depth 1. Once it is read, a second '<' falls through to the last
                // branch and fails.
                have_root = _element(root, 1);
            } else {
                _fail(have_root ? "text after the document's element" : "text before the document's element");
            }
        }
        // An empty text, or one of blanks and comments alone, ends up here.
        if (_ok && !have_root) _fail("no element");
        if (_ok) {
            doc.root = std::move(root);
        } else {
            doc.error = _error;
        }
        return doc;
    }

  private:
    // _pos never passes the end of the text, so substr does not throw; at the end itself the view
    // is empty and nothing matches.
    bool _at(std::string_view what) const { return _text.substr(_pos).starts_with(what); }

    void _skip_blanks() {
        while (_pos < _text.size() && is_blank(_text[_pos])) ++_pos;
    }

    void _skip_past(std::string_view end, const char* unfinished) {
        const auto found = _text.find(end, _pos);
        if (found == std::string_view::npos) return _fail(unfinished);
        _pos = found + end.size();
    }

    void _fail(std::string why) {
        // The first reason is kept, so a caller may add a broader one after a failed step without
        // hiding the cause.
        if (_ok) _error = std::move(why);
        _ok = false;
    }

    std::string _name() {
        const std::size_t start = _pos;
        if (_pos < _text.size() && is_name_start(_text[_pos])) {
            ++_pos;
            while (_pos < _text.size() && is_name_char(_text[_pos])) ++_pos;
        }
        if (_pos == start) _fail("a malformed name");
        return std::string(_text.substr(start, _pos - start));
    }

    // Character data up to the next '<' (or, inside an attribute, the closing quote),
    // entities resolved, onto `out`.
    void _characters(std::string& out, char stop) {
        // Running out of text is no failure here; the caller notices that the stop character is
        // missing.
        while (_ok && _pos < _text.size() && _text[_pos] != stop) {
            const char c = _text[_pos];
            if (c == '&') {
                _reference(out);
                continue;
            }
            // Reached only for attribute values, since in element text '<' is the stop character.
            if (c == '<') return _fail("a '<' inside a value");
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 && !is_blank(c)) return _fail("a control character");
            out += c;
            ++_pos;
        }
    }

    void _reference(std::string& out) {
        const auto end = _text.find(';', _pos);
        // At most 11 characters fit between '&' and ';', so a stray '&' fails instead of taking
        // the text up to some distant semicolon for a name.
        if (end == std::string_view::npos || end - _pos > 12) return _fail("a malformed entity reference");
        const std::string_view name = _text.substr(_pos + 1, end - _pos - 1);
        // Moving on before resolving means the result is not scanned again: "&amp;lt;" yields the
        // text "&lt;".
        _pos = end + 1;
        static constexpr std::pair<std::string_view, char> predefined[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
        for (const auto& [entity, c] : predefined) {
            if (name == entity) {
                out += c;
                return;
            }
        }
        // The length check also guarantees that digits[0] below exists; "&#;" stops here.
        if (name.size() < 2 || name[0] != '#') return _fail("an unknown entity");
        std::string_view digits = name.substr(1);
        int base = 10;
        if (digits[0] == 'x') {
            base = 16;
            digits.remove_prefix(1);
        }
        std::uint32_t code = 0;
        const auto [stop, err] = std::from_chars(digits.data(), digits.data() + digits.size(), code, base);
        // from_chars halts quietly at the first character that is no digit, so the end is compared
        // too: "&#12a;" fails. A number beyond 32 bits, such as 4294967296, is reported through
        // err.
        if (digits.empty() || err != std::errc() || stop != digits.data() + digits.size() ||
            !allowed_code_point(code)) {
            return _fail("a malformed character reference");
        }
        append_utf8(out, code);
    }

    // Attributes are checked and dropped, as XmlElement has no place for them. It stops in front
    // of '>' or '/' and leaves that to _element.
    void _attributes() {
        for (;;) {
            const std::size_t before = _pos;
            _skip_blanks();
            if (_pos >= _text.size() || _text[_pos] == '>' || _text[_pos] == '/') return;
            // No blank was skipped, so this name touches what precedes it, as in a="1"b="2".
            if (_pos == before) return _fail("attributes run together");
            _name();
            _skip_blanks();
            if (!_ok || _pos >= _text.size() || _text[_pos] != '=') return _fail("an attribute without a value");
            ++_pos;
            _skip_blanks();
            if (_pos >= _text.size() || (_text[_pos] != '"' && _text[_pos] != '\'')) {
                return _fail("an attribute value without quotes");
            }
            const char quote = _text[_pos++];
            std::string ignored;
            _characters(ignored, quote);
            if (!_ok || _pos >= _text.size()) return _fail("an unfinished attribute value");
            ++_pos;
        }
    }

    // One element from its '<'; false (and failed) when malformed.
    bool _element(XmlElement& element, int depth) {
        // Bounds the recursion, and with it the stack: depth 32 passes, 33 fails.
        if (depth > kMaxXmlDepth) {
            _fail("elements nested too deeply");
            return false;
        }
        // Counts over the whole document, not per parent.
        if (++_elements > kMaxXmlElements) {
            _fail("too many elements");
            return false;
        }
        ++_pos;  // '<'
        element.name = _name();
        if (!_ok) return false;
        _attributes();
        if (!_ok) return false;
        if (_at("/>")) {
            _pos += 2;
            return true;
        }
        if (!_at(">")) {
            _fail("an unfinished tag");
            return false;
        }
        ++_pos;
        while (_ok) {
            if (_pos >= _text.size()) {
                _fail("an unclosed element");
                return false;
            }
            if (_at("</")) {
                _pos += 2;
                const std::string closing = _name();
                _skip_blanks();
                if (!_ok || closing != element.name || !_at(">")) {
                    _fail("a closing tag that does not match");
                    return false;
                }
                ++_pos;
                return true;
            }
            if (_at("<!--")) {
                _skip_past("-->", "an unfinished comment");
            } else if (_at("<![CDATA[")) {
                const std::size_t start = _pos + 9;
                _skip_past("]]>", "an unfinished CDATA section");
                // The opening mark holds no ']', so the end lies at or after start and the length
                // cannot wrap. For "<![CDATA[a<b]]>" at 0, start is 9 and _pos 15, leaving 3
                // characters.
                if (_ok) element.text.append(_text.substr(start, _pos - 3 - start));
            } else if (_at("<?")) {
                _skip_past("?>", "an unfinished processing instruction");
            } else if (_at("<!")) {
                _fail("document type declarations are not accepted");
            } else if (_at("<")) {
                element.children.emplace_back();
                // The reference to the new child stays valid, since the call adds only to that
                // child's own children.
                if (!_element(element.children.back(), depth + 1)) return false;
            } else {
                // Pieces around children are joined: "<a>x<b/>y</a>" gives a the text "xy".
                _characters(element.text, '<');
            }
        }
        return false;
    }

    // A view, not a copy: the text must outlive the Reader.
    std::string_view _text;
    std::size_t _pos = 0;
    std::size_t _elements = 0;
    bool _ok = true;
    std::string _error;
};

}  // namespace

// The pointer leads into children and is good only while that vector is unchanged.
const XmlElement* XmlElement::child(std::string_view child_name) const {
    for (const XmlElement& c : children) {
        if (c.name == child_name) return &c;
    }
    return nullptr;
}

// Also true for an empty text; text inside children does not count.
bool XmlElement::blank_text() const { return std::all_of(text.begin(), text.end(), is_blank); }

XmlDocument read_xml(std::string_view text) { return Reader(text).document(); }

// Each input character is looked at once, so the '&' of an added entity is not escaped again.
// Quotes stay as they are, which rules out use inside attribute values.
std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace tidewell
