/*
 * Parses JSON text into JsonValue trees with a recursive-descent Parser, and gives checked
 * accessors on the result. parseJson builds a Parser over the text. document() calls value(),
 * which looks at the first non-space character and hands off to object, array, string, one of the
 * three literal words, or number. Each of these advances the shared byte offset pos_. Parse faults
 * throw std::runtime_error carrying that offset, and the accessors throw when the variant holds
 * another kind.
 */
#include "support/json_value.hpp"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace vastrel::test {

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  JsonValue document() {
    JsonValue v = value(0);
    skipSpace();
    // Only whitespace may follow the top-level value, so "1 2" fails at byte 2.
    if (pos_ != text_.size()) fail("unexpected text after the document");
    return v;
  }

 private:
  // Bounds the recursion: the top value is depth 0 and each container adds one, so a value inside
  // 257 nested containers fails.
  static constexpr int kMaxDepth = 256;

  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("parseJson: " + what + " at byte " + std::to_string(pos_) + ".");
  }

  void skipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }

  char peek() {
    skipSpace();
    if (pos_ >= text_.size()) fail("the document ends early");
    return text_[pos_];
  }

  void expectWord(std::string_view word) {
    // substr clamps at the end of the text, so a truncated "tru" compares unequal and fails
    // instead of reading past the end.
    if (text_.substr(pos_, word.size()) != word) fail("an unknown word");
    pos_ += word.size();
  }

  JsonValue value(int depth) {
    if (depth > kMaxDepth) fail("nesting too deep");
    const char c = peek();
    switch (c) {
      case '{':
        return object(depth);
      case '[':
        return array(depth);
      case '"':
        return JsonValue(string());
      case 't':
        expectWord("true");
        return JsonValue(true);
      case 'f':
        expectWord("false");
        return JsonValue(false);
      case 'n':
        expectWord("null");
        return JsonValue();
      // Any other character is taken as a number; number() reports "a value was expected" when it
      // finds no digit, which also catches a trailing comma such as [1,].
      default:
        return JsonValue(number());
    }
  }

  JsonValue object(int depth) {
    ++pos_;
    JsonValue::Object members;
    if (peek() == '}') {
      ++pos_;
      return JsonValue(std::move(members));
    }
    for (;;) {
      if (peek() != '"') fail("a member name was expected");
      std::string key = string();
      if (peek() != ':') fail("':' was expected");
      ++pos_;
      // A repeated key keeps its last value: {"a":1,"a":2} yields a = 2.
      members.insert_or_assign(std::move(key), value(depth + 1));
      const char c = peek();
      // The separator is consumed before it is checked, so the loop resumes just after a comma.
      ++pos_;
      if (c == '}') return JsonValue(std::move(members));
      if (c != ',') fail("',' or '}' was expected");
    }
  }

  JsonValue array(int depth) {
    ++pos_;
    JsonValue::Array elements;
    if (peek() == ']') {
      ++pos_;
      return JsonValue(std::move(elements));
    }
    for (;;) {
      elements.push_back(value(depth + 1));
      const char c = peek();
      ++pos_;
      if (c == ']') return JsonValue(std::move(elements));
      if (c != ',') fail("',' or ']' was expected");
    }
  }

  std::string string() {
    ++pos_;
    std::string out;
    for (;;) {
      if (pos_ >= text_.size()) fail("a string is not closed");
      const char c = text_[pos_++];
      if (c == '"') return out;
      // Bytes at 0x80 and above are copied unchanged, so multi-byte UTF-8 passes through as it
      // stands.
      if (static_cast<unsigned char>(c) < 0x20) fail("a control character in a string");
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) fail("a string is not closed");
      const char e = text_[pos_++];
      switch (e) {
        case '"':
          out.push_back('"');
          break;
        case '\\':
          out.push_back('\\');
          break;
        case '/':
          out.push_back('/');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u':
          appendUtf8(out, codePoint());
          break;
        default:
          fail("an unknown escape");
      }
    }
  }

  unsigned hex4() {
    // pos_ never exceeds the size here, so the subtraction cannot wrap.
    if (text_.size() - pos_ < 4) fail("a short \\u escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<unsigned>(c - 'A' + 10);
      else
        fail("a bad \\u escape");
    }
    return v;
  }

  unsigned codePoint() {
    unsigned cp = hex4();
    if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
      pos_ += 2;
      const unsigned low = hex4();
      if (low < 0xDC00 || low > 0xDFFF) fail("a lone surrogate");
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    return cp;
  }

  // Encodes in one to four bytes by range; for example, 0xE9 becomes 0xC0|3 = 0xC3, then 0x80|0x29
  // = 0xA9.
  static void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | cp >> 6));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | cp >> 12));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | cp >> 18));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // Scans a loose run of number characters, then requires strtod to consume all of it; "1.2.3" is
  // scanned whole, strtod stops at the second dot, and the number fails.
  double number() {
    const std::size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    bool digits = false;
    while (pos_ < text_.size() &&
           std::string_view("0123456789.eE+-").find(text_[pos_]) != std::string_view::npos) {
      digits = digits || (text_[pos_] >= '0' && text_[pos_] <= '9');
      ++pos_;
    }
    if (!digits) {
      // Rewinds so that the error offset names the start of the bad token.
      pos_ = start;
      fail("a value was expected");
    }
    const std::string token(text_.substr(start, pos_ - start));
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (end != token.c_str() + token.size()) {
      pos_ = start;
      fail("a malformed number");
    }
    return v;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

[[noreturn]] void wrongKind(const char* wanted) {
  throw std::runtime_error(std::string("JsonValue: the value is not ") + wanted + ".");
}

}  // namespace

double JsonValue::number() const {
  if (const auto* v = std::get_if<double>(&value_)) return *v;
  wrongKind("a number");
}

// Rejects any value with a fraction: 2.5 fails and 3.0 returns 3.
long long JsonValue::integer() const {
  const double v = number();
  if (std::floor(v) != v) wrongKind("a whole number");
  return static_cast<long long>(v);
}

const std::string& JsonValue::string() const {
  if (const auto* v = std::get_if<std::string>(&value_)) return *v;
  wrongKind("a string");
}

const JsonValue::Array& JsonValue::array() const {
  if (const auto* v = std::get_if<Array>(&value_)) return *v;
  wrongKind("an array");
}

const JsonValue::Object& JsonValue::object() const {
  if (const auto* v = std::get_if<Object>(&value_)) return *v;
  wrongKind("an object");
}

const JsonValue& JsonValue::operator[](std::string_view key) const {
  const Object& members = object();
  // Object's std::less<> comparator lets the lookup take the string_view without building a
  // std::string.
  const auto it = members.find(key);
  if (it == members.end()) {
    throw std::runtime_error("JsonValue: the object has no member \"" + std::string(key) + "\".");
  }
  return it->second;
}

const JsonValue& JsonValue::operator[](std::size_t index) const {
  // at() supplies the std::out_of_range promised for an index past the end.
  return array().at(index);
}

JsonValue parseJson(std::string_view text) {
  return Parser(text).document();
}

}  // namespace vastrel::test
