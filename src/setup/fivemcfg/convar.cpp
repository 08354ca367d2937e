#include "setup/fivemcfg/convar.hpp"

#include "common/text.hpp"

#include <vector>

namespace norvik::fivemcfg {

namespace {

std::string match_prefix(std::string_view name) { return "seta \"" + std::string(name) + "\""; }

bool begins_with_prefix(std::string_view line, std::string_view prefix) {
    return trim_start_space(line).starts_with(prefix);
}

// One line of the text: its body and the run of CR and LF characters that
// ends it (empty for a last line without ending).
struct Piece {
    std::string_view body;
    std::string_view terminator;
};

std::vector<Piece> cut_pieces(std::string_view text) {
    std::vector<Piece> pieces;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::size_t length = lf == std::string_view::npos ? text.size() : lf + 1;
        const std::string_view piece = text.substr(0, length);
        const std::size_t body_end = piece.find_last_not_of("\r\n");
        const std::size_t body_length = body_end == std::string_view::npos ? 0 : body_end + 1;
        pieces.push_back({piece.substr(0, body_length), piece.substr(body_length)});
        text.remove_prefix(length);
    }
    return pieces;
}

std::string_view strip_quotes(std::string_view text) {
    while (text.starts_with('"')) text.remove_prefix(1);
    while (text.ends_with('"')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::string> cfg_get_convar(std::string_view text, std::string_view name) {
    const std::string prefix = match_prefix(name);
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

        line = trim_start_space(line);
        if (!line.starts_with(prefix)) continue;
        const std::string_view rest = line.substr(prefix.size());
        return std::string(strip_quotes(trim_end_space(trim_start_space(rest))));
    }
    return std::nullopt;
}

std::string cfg_set_convar(std::string_view text, std::string_view name, std::string_view value) {
    const std::string_view ending = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    const std::string prefix = match_prefix(name);
    const std::string line = prefix + " \"" + std::string(value) + "\"";

    std::string result;
    result.reserve(text.size() + line.size() + 2);
    bool replaced = false;
    for (const Piece& piece : cut_pieces(text)) {
        if (!replaced && begins_with_prefix(piece.body, prefix)) {
            result.append(line);
            replaced = true;
        } else {
            result.append(piece.body);
        }
        result.append(piece.terminator);
    }
    if (!replaced) {
        if (!text.empty() && !text.ends_with('\n')) result.append(ending);
        result.append(line);
        result.append(ending);
    }
    return result;
}

}  // namespace norvik::fivemcfg
