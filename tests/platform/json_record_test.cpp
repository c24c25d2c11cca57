/*
 * Checks how records declared with LUMEN_RECORD are turned into JSON text and read back. Writing
 * puts out the listed fields in order. Reading starts from the defaults of the struct and replaces
 * a field only when its key holds a usable value, so one bad key does not spoil the others. Text
 * that is not JSON, has no object at its root or is nested too deeply gives no record at all.
 */
#include "platform/json_record.h"

#include <gtest/gtest.h>

namespace lumen::test {

// B is the default in the records below because it is neither the first nor the last value: a kind
// wrongly read as 0 or 2 then differs from a kept default.
enum class Kind : int32_t { A = 0, B = 1, C = 2 };

struct Inner {
    std::string name = "none";
    int32_t level = 3;
};
LUMEN_RECORD(Inner, name, level)

struct Outer {
    std::string zeta;
    int32_t alpha = 7;
    Kind kind = Kind::B;
    std::vector<Inner> items;
    std::optional<std::string> note;
    bool flag = true;
};
LUMEN_RECORD(Outer, zeta, alpha, kind, items, note, flag)

TEST(JsonRecord, WritesEveryFieldInDeclaredOrderWithEnumsAsNumbers) {
    Outer o;
    o.zeta = "z";
    o.kind = Kind::C;
    o.items.push_back({"a", 1});
    EXPECT_EQ(RecordToJsonText(o),
              R"({"zeta":"z","alpha":7,"kind":2,"items":[{"name":"a","level":1}],"note":null,"flag":true})");
}

TEST(JsonRecord, ReadingKeepsDefaultsForMissingOrMistypedKeysAndIgnoresUnknown) {
    struct Case {
        const char* text;
        int32_t alpha;
        Kind kind;
        size_t items;
        bool flag;
    };
    // In the third case the mistyped alpha keeps 7 while kind beside it is still read as A. In the
    // last, the item has no name, so it gets the defaults of Inner and only its level changes to
    // 9.
    const Case cases[] = {
        {R"({})", 7, Kind::B, 0, true},
        {R"({"alpha": 12, "unknown": [1,2]})", 12, Kind::B, 0, true},
        {R"({"alpha": "twelve", "kind": 0})", 7, Kind::A, 0, true},
        {R"({"items": [{"level": 9}], "flag": false})", 7, Kind::B, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto o = RecordFromJsonText<Outer>(c.text);
        ASSERT_TRUE(o.has_value());
        EXPECT_EQ(o->alpha, c.alpha);
        EXPECT_EQ(o->kind, c.kind);
        EXPECT_EQ(o->items.size(), c.items);
        EXPECT_EQ(o->flag, c.flag);
        if (c.items) {
            EXPECT_EQ(o->items[0].name, "none");
            EXPECT_EQ(o->items[0].level, 9);
        }
    }
    // No record at all is a different result from the empty object above, which gives a record
    // full of defaults.
    EXPECT_FALSE(RecordFromJsonText<Outer>("not json").has_value());
    EXPECT_FALSE(RecordFromJsonText<Outer>("[1,2]").has_value());
}

// The defaults of small and byte differ from what wrapping would leave: 4294967297 would become 1
// in small, and 256 would become 0 in byte.
struct Ranges {
    int32_t small = 7;
    int64_t large = -1;
    uint8_t byte = 9;
    Kind kind = Kind::B;
    std::vector<int32_t> list = {1};
    std::optional<int32_t> maybe;
};
LUMEN_RECORD(Ranges, small, large, byte, kind, list, maybe)

TEST(JsonRecord, NumbersOutOfAFieldsRangeKeepTheDefault) {
    // Found by fuzzing the content versions and the backend's configuration: the JSON library
    // wraps numbers into the field's type, so 4294967297 read as 1 (and 1e300 was undefined).
    struct Case {
        const char* text;
        int32_t small;
        int64_t large;
        int byte;
        std::vector<int32_t> list;
        std::optional<int32_t> maybe;
    };
    // 4294967297 is 2^32 + 1, so it is refused by small but fits large. The ends of a range are
    // still accepted, as -2147483648 is for small. A fraction within the range is cut off, so
    // 255.5 reads as 255. One element out of range drops the whole list: [1, 2, 4294967296] leaves
    // {1}, not {1, 2}.
    const Case cases[] = {
        {R"({"small": 4294967297, "large": 4294967297, "byte": 256})", 7, 4294967297, 9, {1}, {}},
        {R"({"small": -2147483649, "large": -9223372036854775808, "byte": -1})", 7, INT64_MIN, 9, {1}, {}},
        {R"({"small": 18446744073709551615, "large": 18446744073709551615})", 7, -1, 9, {1}, {}},
        {R"({"small": 1e300, "large": -1e300, "byte": 255.5})", 7, -1, 255, {1}, {}},
        {R"({"small": -2147483648, "large": 9223372036854775807, "byte": 0})", INT32_MIN, INT64_MAX, 0, {1}, {}},
        {R"({"list": [1, 2, 4294967296], "maybe": 2147483648})", 7, -1, 9, {1}, {}},
        {R"({"list": [1, 2, 3], "maybe": 5})", 7, -1, 9, {1, 2, 3}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = RecordFromJsonText<Ranges>(c.text);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->small, c.small);
        EXPECT_EQ(r->large, c.large);
        EXPECT_EQ(int(r->byte), c.byte);
        EXPECT_EQ(r->list, c.list);
        EXPECT_EQ(r->maybe, c.maybe);
    }
    // 4294967298 is 2^32 + 2 and would wrap to C, so B shows that enums get the same range check.
    EXPECT_EQ(RecordFromJsonText<Ranges>(R"({"kind": 4294967298})")->kind, Kind::B);
}

TEST(JsonRecord, RoundTripGivesTheSameRecord) {
    Outer o;
    o.zeta = "Привет";
    o.alpha = -5;
    o.items = {{"x", 1}, {"y", 2}};
    o.note = "n";
    o.flag = false;
    auto back = RecordFromJsonText<Outer>(RecordToJsonText(o));
    ASSERT_TRUE(back);
    // Comparing the texts covers all fields at once. The values differ from the defaults, so a
    // field lost in reading would show: alpha would come back as 7 instead of -5.
    EXPECT_EQ(RecordToJsonText(*back), RecordToJsonText(o));
}

namespace {
std::string Repeated(const std::string& part, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += part;
    return text;
}
// Nested(2) gives "[[1]]": depth counts the brackets around inner, which adds levels of its own if
// it holds any.
std::string Nested(int depth, const std::string& inner = "1") {
    return std::string(size_t(depth), '[') + inner + std::string(size_t(depth), ']');
}
}  // namespace

TEST(JsonRecord, ReadersRefuseNestingDeeperThanTheLimitWithAClearError) {
    const std::string tooDeep = "json: nested deeper than 64 levels";
    struct Case {
        std::string what;
        std::string text;
        std::string error;  // empty: accepted
    };
    // The object around 64 arrays makes 65 levels, one too many. The 200 brackets inside strings
    // would pass the limit if they were counted, while the 500 siblings never go deeper than two
    // levels. Byte 10 in the error counts from one: it is the closing brace, where "tru" fails to
    // become a literal.
    const Case cases[] = {
        {"at the limit", Nested(kMaxJsonDepth), ""},
        {"one past it", Nested(kMaxJsonDepth + 1), tooDeep},
        {"objects count too", std::string("{\"a\":") + Nested(kMaxJsonDepth) + "}", tooDeep},
        {"the remote crash", Nested(100000), tooDeep},
        {"brackets in strings do not count", "[\"" + std::string(200, '[') + "\"]", ""},
        {"an escaped quote does not end the string", "[\"\\\"" + std::string(200, '{') + "\"]", ""},
        {"siblings are not depth", "[" + Repeated("{},", 500) + "[]]", ""},
        {"not JSON", "{\"a\": tru}", "json: not valid JSON (at byte 10)"},
        // Found by fuzzing the user records: the parser threw on it instead of failing.
        {"a number no double holds", "{\"moneyOnAccount\": 4e710}", "json: a number too large to read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result<Json> json = ReadJson(c.text);
        EXPECT_EQ(json.ok(), c.error.empty());
        if (!json) {
            EXPECT_EQ(json.error(), c.error);
        }
        EXPECT_EQ(ParseJson(c.text).has_value(), c.error.empty());
    }
    // Records are read through the same check.
    Result<Outer> record = ReadRecord<Outer>(R"({"zeta": )" + Nested(kMaxJsonDepth) + "}");
    // The value of zeta is not a string, which alone would only keep the default. The depth check
    // covers the whole text first, so the record is refused.
    ASSERT_FALSE(record);
    EXPECT_EQ(record.error(), tooDeep);
    EXPECT_EQ(ReadRecord<Outer>("[1]").error(), "json: not an object");
}

}  // namespace lumen::test
