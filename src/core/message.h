#pragma once
// A message of the domain: text-table indices and literal pieces, rendered
// by the GUI or the command line with the current text table.

#include <string>
#include <variant>
#include <vector>

namespace vireon {

class TextTable;

enum class MessageKind { Error, Warning, Information, Confirmation };

struct Message {
    using Piece = std::variant<int, std::string>;  // text index or literal
    std::vector<Piece> pieces;
    MessageKind kind = MessageKind::Error;

    Message() = default;
    explicit Message(int text, MessageKind k = MessageKind::Error) : pieces{text}, kind(k) {}

    Message& text(int index) {
        pieces.emplace_back(index);
        return *this;
    }
    Message& literal(std::string s) {
        pieces.emplace_back(std::move(s));
        return *this;
    }
    bool empty() const { return pieces.empty(); }
    std::string render(const TextTable& table) const;
    bool operator==(const Message&) const = default;
};

// "Error row " (text 314 or the window's own) + row + the rule's text is
// built by callers; this helper joins the common shape.
inline Message row_message(int prefix_text, int row, int rule_text) {
    Message m(prefix_text);
    m.literal(std::to_string(row)).text(rule_text);
    return m;
}

}  // namespace vireon
