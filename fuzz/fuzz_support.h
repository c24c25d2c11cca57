// What the fuzz targets share: a quiet log, a scratch folder for the run, a failure that says
// which property broke, and the property every JSON record must keep.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/debug_log.h"
#include "platform/json_record.h"

namespace lumen::fuzz {

/// Stops the run with the broken property; libFuzzer keeps the input that did it.
[[noreturn]] inline void Fail(std::string_view why) {
    std::fprintf(stderr, "fuzz: %.*s\n", int(why.size()), why.data());
    std::abort();
}

inline void Expect(bool holds, std::string_view why) {
    if (!holds) Fail(why);
}

/// The log's stderr sink off: the targets log on every bad input.
inline void QuietLog() {
    static const bool quiet = (DebugLog::SetStderrEnabled(false), true);
    (void)quiet;
}

inline std::string_view Text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

/// A fresh folder for the whole run, removed when the program ends normally. Each process
/// has its own (libFuzzer's -jobs and -fork run several).
inline const std::filesystem::path& ScratchFolder() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            std::string pattern = (std::filesystem::temp_directory_path() / "lumen-fuzz-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) Fail("cannot make a scratch folder");
            path = pattern;
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Folder folder;
    return folder.path;
}

/// Integer equality across the signed and unsigned kinds (the library's own == converts).
inline bool SameInteger(const Json& a, const Json& b) {
    auto negative = [](const Json& j) { return !j.is_number_unsigned() && j.get<int64_t>() < 0; };
    if (negative(a) || negative(b)) return negative(a) && negative(b) && a.get<int64_t>() == b.get<int64_t>();
    return a.get<uint64_t>() == b.get<uint64_t>();
}

/// Where a record read from `input` and written again as `output` holds another integer than
/// the input at the same place. Other kinds are not compared (a value of the wrong kind falls
/// back to the default), nor arrays whose lengths differ (a bad element drops the whole list).
inline void ChangedIntegers(const Json& input, const Json& output, const Json::json_pointer& at,
                            std::vector<Json::json_pointer>& changed) {
    if (input.is_object() && output.is_object()) {
        for (auto it = output.begin(); it != output.end(); ++it) {
            auto in = input.find(it.key());
            if (in != input.end()) ChangedIntegers(*in, it.value(), at / it.key(), changed);
        }
    } else if (input.is_array() && output.is_array()) {
        if (input.size() != output.size()) return;
        for (size_t i = 0; i < input.size(); ++i) ChangedIntegers(input[i], output[i], at / i, changed);
    } else if (input.is_number_integer() && output.is_number_integer() && !SameInteger(input, output)) {
        changed.push_back(at);
    }
}

/// Reads the record from text, writes it and reads that again: the two writings are the same,
/// and every integer of the text is kept unless it became the field's default (as a value out
/// of the field's range does). Returns the record when the text was one.
template <class T>
std::optional<T> CheckRecordRoundTrip(std::string_view text, std::string_view name) {
    auto record = RecordFromJsonText<T>(text);
    if (!record) return std::nullopt;
    const std::string written = RecordToJsonText(*record);
    auto again = RecordFromJsonText<T>(written);
    Expect(again.has_value(), std::string(name) + ": its own JSON does not read back");
    Expect(RecordToJsonText(*again) == written, std::string(name) + ": a second round trip changes the record");
    const Json input = *ParseJson(text);
    const Json output = *ParseJson(written);
    std::vector<Json::json_pointer> changed;
    ChangedIntegers(input, output, Json::json_pointer(), changed);
    for (const Json::json_pointer& at : changed) {
        const std::string where =
            std::string(name) + ": " + at.to_string() + ": " + input.at(at).dump() + " became " + output.at(at).dump();
        // The default is what the record holds with the key left out.
        Json without = input;
        Json& parent = without.at(at.parent_pointer());
        Expect(parent.is_object(), where + " inside a list");
        parent.erase(at.back());
        T fallback{};
        from_json(without, fallback);
        const Json defaults = Json(fallback);
        Expect(defaults.contains(at) && defaults.at(at) == output.at(at), where + ", which is not the default");
    }
    return record;
}

}  // namespace lumen::fuzz
