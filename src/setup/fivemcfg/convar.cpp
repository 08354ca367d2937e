#include "setup/fivemcfg/convar.hpp"

#include "common/text.hpp"

#include <algorithm>
#include <vector>

namespace norvik::fivemcfg {

namespace {

std::string match_prefix(std::string_view name) { return "seta \"" + std::string(name) + "\""; }

// One line of the text: its body and its own line ending, CR LF, LF or a
// lone CR (empty for a last line without ending).
struct Piece {
    std::string_view body;
    std::string_view terminator;
};

std::vector<Piece> cut_pieces(std::string_view text) {
    std::vector<Piece> pieces;
    while (!text.empty()) {
        const std::size_t body_length = std::min(text.find_first_of("\r\n"), text.size());
        std::size_t length = body_length;
        if (length < text.size()) length += text.substr(length).starts_with("\r\n") ? 2 : 1;
        pieces.push_back({text.substr(0, body_length), text.substr(body_length, length - body_length)});
        text.remove_prefix(length);
    }
    return pieces;
}

// The ending of an appended line: CR LF when the text holds one anywhere,
// else LF when it holds one, else CR when it holds one, else LF.
std::string_view text_ending(std::string_view text) {
    if (text.find("\r\n") != std::string_view::npos) return "\r\n";
    if (text.find('\n') != std::string_view::npos) return "\n";
    if (text.find('\r') != std::string_view::npos) return "\r";
    return "\n";
}

// Where a variable's statement stands on a line: [begin, end) from its
// seta to its last word. A ';' or a "//" comment outside double quotes ends
// the statement; they, and the white space before them, are the rest of the
// line, which belongs to other statements.
struct Statement {
    std::size_t begin = 0;
    std::size_t end = 0;
};

std::optional<Statement> statement_of(std::string_view body, std::string_view prefix) {
    const std::size_t begin = body.size() - trim_start_space(body).size();
    if (!body.substr(begin).starts_with(prefix)) return std::nullopt;
    std::size_t stop = begin + prefix.size();
    for (bool quoted = false; stop < body.size(); ++stop) {
        const char c = body[stop];
        if (c == '"') quoted = !quoted;
        else if (!quoted && (c == ';' || body.substr(stop).starts_with("//"))) break;
    }
    return Statement{begin, begin + trim_end_space(body.substr(begin, stop - begin)).size()};
}

std::string_view strip_quotes(std::string_view text) {
    while (text.starts_with('"')) text.remove_prefix(1);
    while (text.ends_with('"')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::string> cfg_get_convar(std::string_view text, std::string_view name) {
    const std::string prefix = match_prefix(name);
    for (const Piece& piece : cut_pieces(text)) {
        const auto statement = statement_of(piece.body, prefix);
        if (!statement) continue;
        const std::size_t value_at = statement->begin + prefix.size();
        return std::string(strip_quotes(trim_space(piece.body.substr(value_at, statement->end - value_at))));
    }
    return std::nullopt;
}

std::string cfg_set_convar(std::string_view text, std::string_view name, std::string_view value) {
    const std::string_view ending = text_ending(text);
    const std::string prefix = match_prefix(name);
    const std::string line = prefix + " \"" + std::string(value) + "\"";

    std::string result;
    result.reserve(text.size() + line.size() + 2);
    bool replaced = false;
    for (const Piece& piece : cut_pieces(text)) {
        const auto statement = replaced ? std::nullopt : statement_of(piece.body, prefix);
        if (statement) {
            result.append(piece.body.substr(0, statement->begin));
            result.append(line);
            result.append(piece.body.substr(statement->end));
            replaced = true;
        } else {
            result.append(piece.body);
        }
        result.append(piece.terminator);
    }
    if (!replaced) {
        if (!text.empty() && !text.ends_with('\n') && !text.ends_with('\r')) result.append(ending);
        result.append(line);
        result.append(ending);
    }
    return result;
}

}  // namespace norvik::fivemcfg
