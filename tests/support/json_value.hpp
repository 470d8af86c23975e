#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vastrel::test {

// A small JSON document model for reading public test data: null, booleans,
// numbers (as double), strings, arrays and objects.
class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  using Object = std::map<std::string, JsonValue, std::less<>>;

  JsonValue() = default;
  explicit JsonValue(bool v) : value_(v) {}
  explicit JsonValue(double v) : value_(v) {}
  explicit JsonValue(std::string v) : value_(std::move(v)) {}
  explicit JsonValue(Array v) : value_(std::move(v)) {}
  explicit JsonValue(Object v) : value_(std::move(v)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
  bool isNumber() const { return std::holds_alternative<double>(value_); }
  bool isString() const { return std::holds_alternative<std::string>(value_); }
  bool isArray() const { return std::holds_alternative<Array>(value_); }
  bool isObject() const { return std::holds_alternative<Object>(value_); }

  // Each accessor throws std::runtime_error when the value is of another kind.
  double number() const;
  long long integer() const;  // a number that must be whole
  const std::string& string() const;
  const Array& array() const;
  const Object& object() const;
  // The member of an object; throws std::runtime_error when it is missing.
  const JsonValue& operator[](std::string_view key) const;
  // The element of an array; throws std::out_of_range past its end.
  const JsonValue& operator[](std::size_t index) const;

 private:
  std::variant<std::monostate, bool, double, std::string, Array, Object> value_;
};

// Parses a whole document; throws std::runtime_error naming the byte offset
// of the first fault.
JsonValue parseJson(std::string_view text);

}  // namespace vastrel::test
