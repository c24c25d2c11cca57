// JSON forms of plain records: keys in declared order, a missing key keeps the field's default.
//
//   struct StoryMetaInfo { std::string storyTAG; int32_t selectedSlot = 0; };
//   LUMEN_RECORD(StoryMetaInfo, storyTAG, selectedSlot)
//
// Enumerations are written as their numbers. A key whose value has the wrong JSON type, or a
// number out of the field's range, also keeps the default, so one bad field in a data file
// cannot throw away the whole record.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace lumen {

using Json = nlohmann::ordered_json;

namespace json_detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

/// Whether the value can become a T without changing: the JSON library converts a number to
/// any integer type silently, so 4294967297 would read as 1 and 1e300 would be undefined.
/// Records check their own fields as they are read, so only numbers and lists of them are
/// checked here.
template <class T>
bool Fits(const Json& j) {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        using Limits = std::numeric_limits<T>;
        if (j.is_number_unsigned()) return j.get<uint64_t>() <= uint64_t(Limits::max());
        if (j.is_number_integer()) {
            const int64_t n = j.get<int64_t>();
            return n >= int64_t(Limits::min()) && (n < 0 || uint64_t(n) <= uint64_t(Limits::max()));
        }
        if (j.is_number_float()) {
            const double d = j.get<double>();
            return d > double(Limits::min()) - 1.0 && d < double(Limits::max()) + 1.0;
        }
        return true;  // other kinds fail the conversion itself
    } else if constexpr (std::is_enum_v<T>) {
        return Fits<std::underlying_type_t<T>>(j);
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) return true;
        for (const Json& element : j) {
            if (!Fits<typename T::value_type>(element)) return false;
        }
        return true;
    } else if constexpr (IsOptional<T>::value) {
        return j.is_null() || Fits<typename T::value_type>(j);
    } else {
        return true;
    }
}

template <class T>
void ReadField(const Json& j, const char* key, T& field) {
    if (!j.is_object()) return;
    auto it = j.find(key);
    if (it == j.end()) return;
    // Out of range for the field: as a value of the wrong kind, the default stays.
    if (!Fits<T>(*it)) return;
    try {
        T value = it->template get<T>();
        field = std::move(value);
    } catch (const nlohmann::json::exception&) {
        // Wrong type: keep the default.
    }
}

}  // namespace json_detail

/// The deepest nesting of arrays and objects that the readers accept. The writer recurses once
/// per level, so a deeper value from outside could exhaust a thread's stack when written back;
/// none of our records comes near it.
inline constexpr int kMaxJsonDepth = 64;

/// Parses text. The failure says why: "json: nested deeper than 64 levels",
/// "json: not valid JSON (at byte N)" or "json: a number too large to read".
Result<Json> ReadJson(std::string_view text);

/// ReadJson without the reason; nullopt when the text is not JSON or is nested too deep.
std::optional<Json> ParseJson(std::string_view text);

/// Reads a record from JSON text; fails when the text is not a JSON object.
template <class T>
Result<T> ReadRecord(std::string_view text) {
    Result<Json> j = ReadJson(text);
    if (!j) return Failure{j.error()};
    if (!j->is_object()) return Failure{"json: not an object"};
    T value{};
    from_json(*j, value);
    return value;
}

/// ReadRecord without the reason.
template <class T>
std::optional<T> RecordFromJsonText(std::string_view text) {
    Result<T> record = ReadRecord<T>(text);
    if (!record) return std::nullopt;
    return std::move(*record);
}

/// JSON text of a value. Texts from downloaded scripts are not checked for UTF-8 and the strict
/// writer throws on a stray byte; such a byte is written as U+FFFD instead.
inline std::string DumpJson(const Json& j, int indent = -1) {
    return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

template <class T>
std::string RecordToJsonText(const T& value, int indent = -1) {
    return DumpJson(Json(value), indent);
}

}  // namespace lumen

// std::optional as null or a value.
namespace nlohmann {
template <class T>
struct adl_serializer<std::optional<T>> {
    template <class BasicJson>
    static void to_json(BasicJson& j, const std::optional<T>& v) {
        if (v)
            j = *v;
        else
            j = nullptr;
    }
    template <class BasicJson>
    static void from_json(const BasicJson& j, std::optional<T>& v) {
        if (j.is_null())
            v.reset();
        else
            v = j.template get<T>();
    }
};
}  // namespace nlohmann

#define LUMEN_JSON_TO_FIELD(v1) lumen_json_j[#v1] = lumen_json_t.v1;
#define LUMEN_JSON_FROM_FIELD(v1) ::lumen::json_detail::ReadField(lumen_json_j, #v1, lumen_json_t.v1);

/// Defines to_json/from_json for a record over the ordered JSON type. Use at namespace scope
/// of the record's namespace.
#define LUMEN_RECORD(Type, ...)                                                       \
    inline void to_json(::lumen::Json& lumen_json_j, const Type& lumen_json_t) {      \
        lumen_json_j = ::lumen::Json::object();                                       \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(LUMEN_JSON_TO_FIELD, __VA_ARGS__))   \
    }                                                                                 \
    inline void from_json(const ::lumen::Json& lumen_json_j, Type& lumen_json_t) {    \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(LUMEN_JSON_FROM_FIELD, __VA_ARGS__)) \
    }
