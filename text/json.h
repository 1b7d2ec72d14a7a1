// JSON (RFC 8259) for the project's own files: a strict recursive-descent
// reader that turns text into a tree of values, each with its line and column,
// and the two pieces a writer needs, strings and numbers.
//
// The reader takes UTF-8 (a leading byte-order mark is skipped) and refuses,
// with the line and column of the offending character: invalid UTF-8 in
// strings, lone surrogate escapes, NaN and Infinity, numbers beyond the range
// of a double, a key given twice in one object, arrays and objects nested
// deeper than kMaxDepth, and anything after the top-level value.
#ifndef TESSALY_TEXT_JSON_H
#define TESSALY_TEXT_JSON_H

#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessaly::json {

// Arrays and objects inside each other deeper than this are refused, which
// bounds the reader's recursion.
inline constexpr int kMaxDepth = 64;

// Line and column from 1; the column counts characters, not bytes.
struct Position {
    int line = 1;
    int column = 1;
};

struct Member;

// One value of the tree. An object keeps its members in the order of the
// text, each key once.
class Value {
  public:
    using Array = std::vector<Value>;
    using Object = std::vector<Member>;

    Value() = default;
    template <typename T>
    Value(Position at, T data) : at_(at), data_(std::move(data)) {}

    Position position() const { return at_; }

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(data_); }
    bool is_boolean() const { return std::holds_alternative<bool>(data_); }
    bool is_number() const { return std::holds_alternative<double>(data_); }
    bool is_string() const { return std::holds_alternative<std::string>(data_); }
    bool is_array() const { return std::holds_alternative<Array>(data_); }
    bool is_object() const { return std::holds_alternative<Object>(data_); }

    // Each accessor needs the value to be of its kind (std::bad_variant_access otherwise).
    bool boolean() const { return std::get<bool>(data_); }
    double number() const { return std::get<double>(data_); }
    const std::string& text() const { return std::get<std::string>(data_); }
    const Array& items() const { return std::get<Array>(data_); }
    const Object& members() const { return std::get<Object>(data_); }

    // The member `key` of an object, or nullptr when it has none (or is no object).
    const Value* find(std::string_view key) const;

  private:
    Position at_;
    std::variant<std::nullptr_t, bool, double, std::string, Array, Object> data_;
};

struct Member {
    std::string key;
    Value value;
};

// Malformed text. what() is "malformed JSON at line L, column C: reason".
class ParseError : public std::runtime_error {
  public:
    ParseError(Position at, const std::string& reason);
    Position position() const { return at_; }

  private:
    Position at_;
};

// The tree of `text`, which holds exactly one value. Throws ParseError.
Value parse(std::string_view text);

// Appends `utf8` (valid UTF-8) as a JSON string: in quotes, with quote,
// backslash and control characters escaped; other characters as they are.
void append_string(std::string& out, std::string_view utf8);

// Appends finite `v` in the shortest form that reads back as the same double
// (-0 keeps its sign).
void append_number(std::string& out, double v);

}  // namespace tessaly::json

#endif
