#include "platform/json_record.h"

#include <gtest/gtest.h>

namespace lumen::test {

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
    EXPECT_FALSE(RecordFromJsonText<Outer>("not json").has_value());
    EXPECT_FALSE(RecordFromJsonText<Outer>("[1,2]").has_value());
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
    EXPECT_EQ(RecordToJsonText(*back), RecordToJsonText(o));
}

namespace {
std::string Repeated(const std::string& part, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += part;
    return text;
}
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
    const Case cases[] = {
        {"at the limit", Nested(kMaxJsonDepth), ""},
        {"one past it", Nested(kMaxJsonDepth + 1), tooDeep},
        {"objects count too", std::string("{\"a\":") + Nested(kMaxJsonDepth) + "}", tooDeep},
        {"the remote crash", Nested(100000), tooDeep},
        {"brackets in strings do not count", "[\"" + std::string(200, '[') + "\"]", ""},
        {"an escaped quote does not end the string", "[\"\\\"" + std::string(200, '{') + "\"]", ""},
        {"siblings are not depth", "[" + Repeated("{},", 500) + "[]]", ""},
        {"not JSON", "{\"a\": tru}", "json: not valid JSON (at byte 10)"},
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
    ASSERT_FALSE(record);
    EXPECT_EQ(record.error(), tooDeep);
    EXPECT_EQ(ReadRecord<Outer>("[1]").error(), "json: not an object");
}

}  // namespace lumen::test
