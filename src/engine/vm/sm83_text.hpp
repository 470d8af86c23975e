#pragma once

#include <string>
#include <string_view>

// Character rules shared by the layers of the SM83 assembler. They are fixed
// byte tests, independent of the C locale, so a source means the same thing
// on every machine; bytes above 0x7F are ordinary characters.
namespace travune::vm::sm83_text {

// Tab, line feed, vertical tab, form feed, carriage return and space.
constexpr bool isWhitespace(char c) {
  return (c >= '\t' && c <= '\r') || c == ' ';
}

constexpr bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Maps A-Z to a-z and leaves every other byte alone.
inline std::string lowerCase(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// The text with every whitespace character removed, wherever it stands.
inline std::string withoutWhitespace(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (!isWhitespace(c)) kept.push_back(c);
  }
  return kept;
}

}  // namespace travune::vm::sm83_text
