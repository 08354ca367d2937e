/*
 * Reads and writes session.json's single object without building a JSON tree. parse_session_text
 * first rejects a byte-order mark, NUL bytes and any text not starting with '{'. It then lets
 * nlohmann's SAX parser validate the whole text through CheckOnly, and only after that has
 * MemberScanner split the text into keys and raw value texts, relying on that validation.
 * session_text joins the members back in map order, and the string helpers convert values to and
 * from JSON string text.
 */
#include "common/session_text.hpp"

#include "common/json_text.hpp"
#include "common/stored_file.hpp"

#include <nlohmann/json.hpp>

namespace norvik {
namespace {

// Accepts every event: the parser only checks the text. nlohmann's SAX
// parser keeps its nesting on the heap, so any depth is fine.
struct CheckOnly : nlohmann::json_sax<nlohmann::json> {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // Returning false stops the parse, so sax_parse reports a failure.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Walks a text that is known to be one valid JSON object.
class MemberScanner {
public:
    explicit MemberScanner(std::string_view text) : text_(text) {}

    // Each step moves past a token that is assumed present, since the text is already validated.
    // Keys are decoded by nlohmann so that escapes become bytes, and a later duplicate key
    // replaces an earlier one.
    SessionMap members() {
        SessionMap map;
        skip_space();
        ++at_;  // '{'
        skip_space();
        while (text_[at_] != '}') {
            const std::string_view key_text = string_token();
            skip_space();
            ++at_;  // ':'
            skip_space();
            std::string value = value_token();
            const auto key = nlohmann::json::parse(key_text, nullptr, false);
            if (key.is_string()) map.insert_or_assign(key.get<std::string>(), std::move(value));
            skip_space();
            // The last member has no comma after it, so the loop then sees '}'.
            if (text_[at_] == ',') ++at_;
            skip_space();
        }
        return map;
    }

private:
    void skip_space() {
        while (at_ < text_.size() && is_space(text_[at_])) ++at_;
    }

    std::string_view string_token() {
        const std::size_t start = at_++;
        while (text_[at_] != '"') at_ += text_[at_] == '\\' ? 2 : 1;
        ++at_;
        return text_.substr(start, at_ - start);
    }

    // One value, white space outside its strings left out.
    std::string value_token() {
        std::string value;
        std::size_t depth = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            // Only a comma or '}' at depth zero ends the value. Those inside nested containers or
            // strings do not, because string_token copies strings whole.
            if (depth == 0 && (c == ',' || c == '}')) break;
            if (c == '"') {
                value += string_token();
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') --depth;
            // White space outside strings is dropped here; for example, [1, 2] becomes [1,2].
            if (!is_space(c)) value += c;
            ++at_;
        }
        return value;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<SessionMap> parse_session_text(std::string_view text) {
    // The parser would skip a byte-order mark and stop at a NUL byte; neither
    // belongs in JSON text.
    if (starts_with_byte_order_mark(text) || text.find('\0') != std::string_view::npos) return std::nullopt;
    std::size_t first = 0;
    while (first < text.size() && is_space(text[first])) ++first;
    if (first == text.size() || text[first] != '{') return std::nullopt;
    CheckOnly check;
    // The final true requires the whole text to be consumed, so any non-space content after the
    // object fails.
    if (!nlohmann::json::sax_parse(text, &check, nlohmann::json::input_format_t::json, true)) {
        return std::nullopt;
    }
    return MemberScanner(text).members();
}

std::string session_text(const SessionMap& map) {
    std::string text = "{";
    for (const auto& [key, value] : map) {
        if (text.size() > 1) text += ',';
        text += json_string_text(key);
        text += ':';
        text += value;
    }
    text += '}';
    return text;
}

std::string session_string_value(std::string_view value) { return json_string_text(value); }

std::optional<std::string> session_string_of(std::string_view value_text) {
    if (!value_text.starts_with('"')) return std::nullopt;
    const auto value = nlohmann::json::parse(value_text, nullptr, false);
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

}  // namespace norvik
