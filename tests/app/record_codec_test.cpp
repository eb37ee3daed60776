/*
 * Pins how records are written as JSON and read back, down to the exact text of the output and of
 * each error message. Record types describe themselves through `RecordForm`, `EnumForm` and
 * `ValueForm` specialisations; `encode_json` and `decode_json` follow these, and `read_json_file`
 * and `write_json_file` join them to the file store. Some types come from the shared samples,
 * others are defined here to show one option each. Because a specialisation must stand outside the
 * unnamed namespace, that namespace is closed and reopened around them. Text already on disk
 * depends on this format, so a changed expectation here means a changed file format.
 */
#include "app/record_codec.hpp"

#include <gtest/gtest.h>

#include "app/json_record_file.hpp"
#include "sample_records.hpp"
#include "support/temp_folder.hpp"

namespace qlm::app {
namespace {

using test::AppliedFile;
using test::Journal;
using test::JournalFile;
using test::RecordFile;
using test::ServerEntry;
using test::ServerKind;
using test::Staged;
using test::WirePackage;

// Gives the message of a failed read, or "(read)" when decoding succeeded, so that an unexpected
// success shows up as a plain text mismatch instead of an access to a missing error.
template <typename T>
std::string error_of(std::string_view text) {
  auto r = decode_json<T>(text);
  return r ? std::string("(read)") : r.error().message;
}

// Two kinds of empty optional appear side by side: `priorSha256` is written as null, while `stamp`
// is left out with its key. Keys follow the declared order, not the alphabet.
TEST(RecordCodec, WritesDeclaredOrderAndOptionalRules) {
  const Journal j{
      1, -5, {{"a.pak", "s1", std::nullopt}, {"b.pak", "s2", "p2"}}, {{"c", 3, std::nullopt}, {"d", 4, 9}}};
  const auto text = encode_json(j);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            R"({"version":1,"issuedAt":-5,"files":[{"path":"a.pak","stagedSha256":"s1","priorSha256":null},)"
            R"({"path":"b.pak","stagedSha256":"s2","priorSha256":"p2"}],"applied":[{"path":"c","size":3},)"
            R"({"path":"d","size":4,"stamp":9}]})");
  auto back = decode_json<Journal>(*text);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(*back, j);
}

// Two spaces for each level, the enumeration as its text, and the empty last member left out.
TEST(RecordCodec, IndentedLayoutForServerList) {
  const std::vector<ServerEntry> list{
      {"r1", ServerKind::ashveil_realm, "Realm", "https://r.example", std::nullopt}};
  const auto text = encode_json(list, Layout::indented);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            "[\n  {\n    \"id\": \"r1\",\n    \"kind\": \"ashveil_realm\",\n    \"name\": \"Realm\",\n"
            "    \"backendUrl\": \"https://r.example\"\n  }\n]");
  auto back = decode_json<std::vector<ServerEntry>>(*text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, list);
}

// The wording separates a wrong kind from a wrong range. 4294967296 is 2^32, still an integer but
// too large for u32, so it is an invalid value. 18446744073709551616 is 2^64, which no 64-bit
// integer holds, so it counts as floating point and becomes an invalid type. `1.0` and `1e0` are
// refused for an integer field although their value is whole. Numbers are quoted as they were
// spelled.
TEST(RecordCodec, ReadFailuresCarryTheirMessages) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {R"({"version":1,"channel":"stable","sequence":2})", "missing field `contentDigest`"},
      {R"({"version":1,"version":1,"channel":"s","sequence":2,"contentDigest":"d"})",
       "duplicate field `version`"},
      {R"({"version":1,"channel":"s","sequence":2,"contentDigest":"d","x":0})",
       "unknown field `x`, expected one of `version`, `channel`, `sequence`, `contentDigest`"},
      {R"("staged")", R"(invalid type: string "staged", expected struct Staged)"},
      {R"(5)", "invalid type: integer `5`, expected struct Staged"},
      {R"(null)", "invalid type: null, expected struct Staged"},
      {R"({"version":"1","channel":"s","sequence":2,"contentDigest":"d"})",
       R"(invalid type: string "1", expected u32)"},
      {R"({"version":1.0,"channel":"s","sequence":2,"contentDigest":"d"})",
       "invalid type: floating point `1.0`, expected u32"},
      {R"({"version":1e0,"channel":"s","sequence":2,"contentDigest":"d"})",
       "invalid type: floating point `1e0`, expected u32"},
      {R"({"version":4294967296,"channel":"s","sequence":2,"contentDigest":"d"})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"version":-1,"channel":"s","sequence":2,"contentDigest":"d"})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"version":1,"channel":"s","sequence":18446744073709551616,"contentDigest":"d"})",
       "invalid type: floating point `18446744073709551616`, expected u64"},
      {R"({"version":1,"channel":true,"sequence":2,"contentDigest":"d"})",
       "invalid type: boolean `true`, expected a string"},
      {R"([1,"s",2])", "invalid length 3, expected struct Staged with 4 elements"},
      {R"([1,"s",2,"d","e"])", "invalid length 5, expected struct Staged with 4 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of<Staged>(c.text), c.message) << c.text;
}

// A trailing comma, a comment, empty input, a byte that is not UTF-8 and anything behind the value
// are refused; only whitespace may surround it.
TEST(RecordCodec, SyntaxAndTrailingDataAreRefused) {
  for (const char* text : {R"({"version":1,"channel":"s","sequence":2,"contentDigest":"d"} x)",
                           R"({"version":1,"channel":"s","sequence":2,"contentDigest":"d"}{})",
                           R"({"version":1,"channel":"s","sequence":2,"contentDigest":"d",})",
                           R"({"version":1,/*c*/"channel":"s","sequence":2,"contentDigest":"d"})", "", "   ",
                           "{\"version\":1,\"channel\":\"\xFF\",\"sequence\":2,\"contentDigest\":\"d\"}"})
    EXPECT_FALSE(decode_json<Staged>(text).has_value()) << text;
  auto ok = decode_json<Staged>(
      " \n\t{\"version\":1,\"channel\":\"s\",\"sequence\":2,\"contentDigest\":\"d\"} \r\n");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, (Staged{1, "s", 2, "d"}));
  // A record can also be given as an array of its fields in declared order.
  EXPECT_EQ(*decode_json<Staged>(R"([1,"s",2,"d"])"), (Staged{1, "s", 2, "d"}));
  // Deep nesting is refused rather than recursed into.
  EXPECT_FALSE(decode_json<RecordFile>(std::string(100'000, '[') + std::string(100'000, ']')).has_value());
  // The whole input is read, NUL bytes included: a value then a NUL (and anything after it) is refused.
  using namespace std::string_literals;
  // The `s` suffix keeps the full length. As a plain C string, "123\0" would end at the NUL and
  // look like a valid 123, and the test would prove nothing.
  for (const std::string& text : {"123\0"s, "123\0 456"s, "\0"s, "{}\0\0"s, "[1,\0 2]"s, "\"a\0b\""s})
    EXPECT_FALSE(parse_json_tree(text).has_value()) << text.size();
  EXPECT_FALSE(
      decode_json<Staged>("{\"version\":1,\"channel\":\"s\",\"sequence\":2,\"contentDigest\":\"d\"}\0"s));
  EXPECT_TRUE(parse_json_tree("123 \n").has_value());
}

// `size` is unsigned and `issuedAt` signed, both 64 bits wide, so the table probes each limit and
// the first number beyond it. 2^53 + 1 is the first integer that a double cannot hold: had the
// value passed through one, 9007199254740993 would come back as 9007199254740992.
TEST(RecordCodec, IntegerWidthBoundaries) {
  struct Case {
    std::string seq;
    std::string issued;
    bool ok;
  } cases[] = {
      {"9007199254740992", "9007199254740992", true},   // 2^53
      {"9007199254740993", "-9007199254740993", true},  // beyond doubles, exact as integers
      {"18446744073709551615", "9223372036854775807", true},
      {"18446744073709551616", "0", false},  // 2^64
      {"0", "9223372036854775808", false},   // 2^63 does not fit i64
      {"0", "-9223372036854775808", true},
      {"0", "-9223372036854775809", false},
      {"1.0", "0", false},
      {"0", "0.0", false},
      {"-0", "0", true},
  };
  for (const auto& c : cases) {
    // Built by hand, because a `Journal` object could not hold the values that lie out of range.
    const std::string text = R"({"version":1,"issuedAt":)" + c.issued +
                             R"(,"files":[],"applied":[{"path":"p","size":)" + c.seq + "}]}";
    auto r = decode_json<Journal>(text);
    EXPECT_EQ(r.has_value(), c.ok) << text << (r ? "" : " -> " + r.error().message);
    if (r && c.ok) {
      // Comparing digits shows that nothing was rounded. Only "-0" comes back in another spelling.
      EXPECT_EQ(std::to_string(r->applied[0].size), c.seq == "-0" ? "0" : c.seq);
      EXPECT_EQ(std::to_string(r->issuedAt), c.issued);
    }
  }
}

TEST(RecordCodec, OptionalFieldsOnRead) {
  // "or null": missing or null reads as none; "omitted" likewise.
  auto jf = decode_json<JournalFile>(R"({"path":"p","stagedSha256":"s"})");
  ASSERT_TRUE(jf.has_value());
  EXPECT_FALSE(jf->priorSha256.has_value());
  // On write an empty `stamp` loses its key, yet an explicit null is accepted on read.
  auto af = decode_json<AppliedFile>(R"({"path":"p","size":1,"stamp":null})");
  ASSERT_TRUE(af.has_value());
  EXPECT_FALSE(af->stamp.has_value());
  // Optional covers absence only: a value of the wrong type is still an error.
  EXPECT_EQ(error_of<AppliedFile>(R"({"path":"p","size":1,"stamp":"x"})"),
            R"(invalid type: string "x", expected u64)");
}

// This record is not strict: unknown keys are skipped, and its one field, `fresh` under the key
// `new`, is empty when missing, in the array form as well. What is present is still checked, so a
// wrong element type, a duplicate key or a map in place of the list fails.
TEST(RecordCodec, LenientRecordsAndDefaultedFields) {
  EXPECT_EQ(decode_json<RecordFile>("{}")->fresh.size(), 0u);
  EXPECT_EQ(decode_json<RecordFile>("[]")->fresh.size(), 0u);
  EXPECT_EQ(decode_json<RecordFile>(R"({"new":["a"],"other":{"deep":[1,2]}})")->fresh,
            std::vector<std::string>{"a"});
  EXPECT_EQ(error_of<RecordFile>(R"({"new":[1]})"), "invalid type: integer `1`, expected a string");
  EXPECT_EQ(error_of<RecordFile>(R"({"new":[],"new":[]})"), "duplicate field `new`");
  EXPECT_EQ(error_of<RecordFile>(R"({"new":{}})"), "invalid type: map, expected a sequence");
  EXPECT_EQ(*encode_json(RecordFile{}), R"({"new":[]})");
  auto pkg = decode_json<WirePackage>(R"({"package_id":"p1","credits":10,"amount":5,"extra":true})");
  ASSERT_TRUE(pkg.has_value());
  // The integer 5 is accepted for a floating-point field, while the reverse, 1.0 for an integer,
  // is refused.
  EXPECT_EQ(*pkg, (WirePackage{"p1", 10, 5.0}));
}

// Spellings are case-sensitive. The object form needs one key naming the variant and null as its
// value: `{"local":null}` reads, `{"local":1}` names the variant but carries a value, and `{}`
// names none.
TEST(RecordCodec, EnumerationSpellings) {
  EXPECT_EQ(decode_json<ServerEntry>(R"({"id":"o","kind":"local","name":"n"})")->kind, ServerKind::local);
  EXPECT_EQ(error_of<ServerEntry>(R"({"id":"o","kind":"Local","name":"n"})"),
            "unknown variant `Local`, expected one of `official`, `ashveil_realm`, `local`");
  EXPECT_EQ(error_of<ServerEntry>(R"({"id":"o","kind":0,"name":"n"})"),
            "invalid type: integer `0`, expected variant identifier");
  // The one-key object form with a null value names the variant too.
  EXPECT_EQ(decode_json<ServerEntry>(R"({"id":"o","kind":{"local":null},"name":"n"})")->kind,
            ServerKind::local);
  EXPECT_EQ(error_of<ServerEntry>(R"({"id":"o","kind":{"Local":null},"name":"n"})"),
            "unknown variant `Local`, expected one of `official`, `ashveil_realm`, `local`");
  EXPECT_EQ(error_of<ServerEntry>(R"({"id":"o","kind":{"local":1},"name":"n"})"),
            "invalid type: integer `1`, expected unit variant");
  EXPECT_EQ(error_of<ServerEntry>(R"({"id":"o","kind":{},"name":"n"})"),
            "invalid type: map, expected variant identifier");
}

}  // namespace

namespace exact {
// Kept in a named namespace so that the specialisations below, which stand outside the unnamed
// one, can refer to it.
enum class Tone { low, high };
struct Sound {
  Tone tone = Tone::low;
};
}  // namespace exact

// An enumeration that takes exactly its texts: no object form.
template <>
struct EnumForm<exact::Tone> {
  // Texts are matched to enumerators by position: index 0 is `low`, index 1 is `high`. Reordering
  // one list without the other would swap their meaning.
  static constexpr std::array<std::string_view, 2> spellings{"low", "high"};
  static constexpr bool object_form = false;
};
template <>
struct RecordForm<exact::Sound> {
  static constexpr std::string_view name = "Sound";
  // Strict records refuse unknown keys instead of skipping them.
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{field("tone", &exact::Sound::tone)};
};

namespace {

TEST(RecordCodec, AnEnumerationMayRefuseTheObjectForm) {
  EXPECT_EQ(decode_json<exact::Sound>(R"({"tone":"high"})")->tone, exact::Tone::high);
  // The same input shape that `ServerKind` accepts is reported as a map here, since `object_form`
  // is false.
  EXPECT_EQ(error_of<exact::Sound>(R"({"tone":{"high":null}})"),
            "invalid type: map, expected variant identifier");
}

// JSON has no NaN, and its strings must be valid UTF-8, so encoding returns an error instead of
// writing something that could not be read back.
TEST(RecordCodec, UnrepresentableValuesFailToWrite) {
  EXPECT_FALSE(encode_json(WirePackage{"p", 1, std::numeric_limits<double>::quiet_NaN()}).has_value());
  EXPECT_FALSE(encode_json(Staged{1, "bad\xFF", 2, "d"}).has_value());
}

// A status of 0 stands for "none": it is left out on write, and a missing key reads as 0 again, so
// the round trip holds. `details` keeps any JSON with its key order, which is why it is an ordered
// tree.
TEST(RecordCodec, ZeroStatusLeftOutAndFreeFormDetailsKept) {
  EXPECT_EQ(*encode_json(test::ServiceError{"CLIENT_INTERNAL", 0, std::nullopt}),
            R"({"code":"CLIENT_INTERNAL"})");
  auto details = nlohmann::ordered_json::parse(R"({"retryAfter":30,"reason":"x"})");
  const test::ServiceError e{"AUTH_RATE_LIMITED", 429, details};
  const auto text = encode_json(e);
  EXPECT_EQ(*text, R"({"code":"AUTH_RATE_LIMITED","status":429,"details":{"retryAfter":30,"reason":"x"}})");
  EXPECT_EQ(*decode_json<test::ServiceError>(*text), e);
  EXPECT_EQ(decode_json<test::ServiceError>(R"({"code":"X"})")->status, 0);
}

TEST(RecordCodec, ReadsFromParsedDocuments) {
  // This tree type sorts its keys, so the fields arrive in another order than declared; reading
  // goes by name.
  const auto args = nlohmann::json::parse(R"({"version":1,"channel":"s","sequence":2,"contentDigest":"d"})");
  auto r = decode_json_value<Staged>(args);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, (Staged{1, "s", 2, "d"}));
  // Three fields are missing as well, yet the bad value is reported: values are checked as they
  // are read, missing fields only afterwards.
  EXPECT_EQ(decode_json_value<Staged>(nlohmann::json::parse(R"({"version":-3})")).error().message,
            "invalid value: integer `-3`, expected u32");
  EXPECT_EQ(decode_json_value<Staged>(nlohmann::json::parse(R"({"version":2.5})")).error().message,
            "invalid type: floating point `2.5`, expected u32");
}

TEST(RecordFiles, StoreCarriesRecords) {
  test::TempFolder tmp;
  JsonFileStore store(tmp.path() / "updates");
  const Staged s{1, "stable", 7, "abc"};
  ASSERT_TRUE(write_json_file(store, "staged.json", s).has_value());
  EXPECT_EQ(test::read_file(store.folder() / "staged.json"),
            R"({"version":1,"channel":"stable","sequence":7,"contentDigest":"abc"})");
  auto back = read_json_file<Staged>(store, "staged.json");
  ASSERT_TRUE(back.has_value());
  ASSERT_TRUE(back->has_value());
  EXPECT_EQ(**back, s);
  // A missing file is success without a record, as in the store itself.
  EXPECT_FALSE(read_json_file<Staged>(store, "missing.json")->has_value());

  // An unknown field, trailing data and a wrong array length all surface as `StoreError::invalid`;
  // the decoder's message is not carried along.
  for (const char* bad :
       {R"({"version":1,"channel":"s","sequence":2,"contentDigest":"d","x":1})",
        R"({"version":1,"channel":"s","sequence":2,"contentDigest":"d"} 1)", R"([1,2,3])"}) {
    test::write_file(store.folder() / "staged.json", bad);
    auto r = read_json_file<Staged>(store, "staged.json");
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_EQ(r.error(), StoreError::invalid);
  }
  // Encoding fails before the store is asked to write, so no file appears under this name.
  auto w = write_json_file(store, "pkg.json", WirePackage{"p", 1, std::numeric_limits<double>::infinity()});
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(w.error(), StoreError::serialization);
  EXPECT_FALSE(json_file_exists(store, "pkg.json"));
}

}  // namespace
}  // namespace qlm::app

namespace qlm::app {
namespace {

// A text kept apart from ordinary strings, read through ValueForm.
struct Tagged {
  std::string text;
  friend bool operator==(const Tagged&, const Tagged&) = default;
};

// Each member is optional because each is read leniently: a bad value turns into an absent one.
struct Details {
  std::optional<std::uint32_t> attempts;
  std::optional<std::string> reason;
  std::optional<bool> flag;
  friend bool operator==(const Details&, const Details&) = default;
};

// `second` may be missing in the object form but not in the array form, which has to name each
// position.
struct Pair {
  std::string first;
  std::optional<std::string> second;
  friend bool operator==(const Pair&, const Pair&) = default;
};

struct ObjectOnly {
  std::optional<std::string> only;
};

struct Holder {
  Tagged tag;
};

}  // namespace

template <>
struct ValueForm<Tagged> {
  // Returning false with `err` filled fails the surrounding read, and `err` becomes its message
  // unchanged.
  static bool read(const JsonNode& n, Tagged& out, std::string& err) {
    if (n.kind != JsonNode::Kind::string) {
      err = "expected a tag";
      return false;
    }
    // The brackets are added on read only. They make it visible that this form ran and not the
    // ordinary string path.
    out.text = "<" + n.text + ">";
    return true;
  }
  static nlohmann::ordered_json write(const Tagged& t) { return t.text; }
};
template <>
struct RecordForm<Details> {
  static constexpr std::string_view name = "Details";
  static constexpr bool strict = false;
  // Not strict about keys, but still closed to arrays: leniency and the array form are set
  // independently.
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields =
      std::tuple{lenient("attempts", &Details::attempts), lenient("reason", &Details::reason),
                 lenient("flag", &Details::flag)};
};
template <>
struct RecordForm<Pair> {
  static constexpr std::string_view name = "Pair";
  static constexpr bool strict = false;
  // Exactly as many elements as fields, neither fewer nor more.
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields = std::tuple{field("first", &Pair::first), field("second", &Pair::second)};
};
template <>
struct RecordForm<Holder> {
  static constexpr std::string_view name = "Holder";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{field("tag", &Holder::tag)};
};

namespace {

// A bad value costs only its own field. -1 and 4294967296 (2^32) do not fit u32, 1.0 is no integer
// and "true" is no boolean, while good neighbours stay. A key given twice is dropped even if both
// values agree, and a third occurrence must not bring it back.
TEST(RecordCodec, LenientFieldsDropBadValuesAlone) {
  struct Case {
    const char* text;
    Details expected;
  } cases[] = {
      {R"({"attempts":3,"reason":"r","flag":true})", {3, "r", true}},
      {R"({"attempts":-1,"reason":"r"})", {std::nullopt, "r", std::nullopt}},
      {R"({"attempts":4294967296,"flag":"true"})", {}},
      {R"({"attempts":1.0,"reason":5,"flag":null})", {}},
      {R"({"attempts":2,"attempts":2,"reason":"kept"})", {std::nullopt, "kept", std::nullopt}},
      {R"({"attempts":2,"attempts":2,"attempts":2})", {}},
  };
  for (const auto& c : cases) {
    auto read = decode_json<Details>(c.text);
    // Reading must succeed in each row; leniency shows in the fields, not as an error.
    ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().message;
    EXPECT_EQ(*read, c.expected) << c.text;
  }
  // Absent values stay out of the written form.
  EXPECT_EQ(*encode_json(Details{std::nullopt, "r", std::nullopt}), R"({"reason":"r"})");
}

// The refusing record rejects even an empty array. For `Pair`, `["a",null]` fills both positions,
// whereas `["a"]` fails although `second` is optional.
TEST(RecordCodec, ArrayFormsChosenPerRecord) {
  EXPECT_FALSE(decode_json<Details>("[]").has_value());
  EXPECT_EQ(error_of<Details>("[3]"), "invalid type: sequence, expected struct Details");
  EXPECT_EQ(*decode_json<Pair>(R"(["a",null])"), (Pair{"a", std::nullopt}));
  EXPECT_EQ(error_of<Pair>(R"(["a"])"), "invalid length 1, expected struct Pair with 2 elements");
  EXPECT_FALSE(decode_json<Pair>(R"(["a","b","c"])").has_value());
}

// Absence is about the optional being empty, not about the value inside: `false` and `0` are
// values and make the answer false.
TEST(RecordCodec, AllFieldsAbsentOnlyWhenNoFieldHoldsAValue) {
  EXPECT_TRUE(all_fields_absent(Details{}));
  EXPECT_FALSE(all_fields_absent(Details{std::nullopt, std::nullopt, false}));
  EXPECT_FALSE(all_fields_absent(Details{0, std::nullopt, std::nullopt}));
  EXPECT_FALSE(all_fields_absent(Pair{}));  // a plain field always holds its value
}

// Reading "x" gives "<x>" and writing "y" gives "y", so each direction is seen to use its own half
// of `ValueForm`.
TEST(RecordCodec, ValueFormsReadAndWriteTheirType) {
  auto read = decode_json<Holder>(R"({"tag":"x"})");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->tag.text, "<x>");
  EXPECT_EQ(error_of<Holder>(R"({"tag":1})"), "expected a tag");
  EXPECT_EQ(*encode_json(Holder{Tagged{"y"}}), R"({"tag":"y"})");
}

TEST(RecordCodec, TreesReadWithTheirOwnNestingLimit) {
  // Three levels deep: the object, the outer array and the inner one. A limit of 3 therefore
  // accepts it and 2 refuses it.
  const std::string deep3 = R"({"first":"a","second":null,"x":[[1]]})";
  EXPECT_FALSE(parse_json_tree(deep3, JsonTreeLimits{2}).has_value());
  auto tree = parse_json_tree(deep3, JsonTreeLimits{3});
  ASSERT_TRUE(tree.has_value());
  EXPECT_EQ(*decode_json_tree<Pair>(*tree), (Pair{"a", std::nullopt}));
  // Without an explicit limit 128 levels pass and 129 do not.
  EXPECT_TRUE(parse_json_tree(std::string(128, '[') + std::string(128, ']')).has_value());
  EXPECT_FALSE(parse_json_tree(std::string(129, '[') + std::string(129, ']')).has_value());
}

// One record type serves two spellings: snake case as declared, and camel case when it is wrapped
// in `CamelCase` or sits inside a record whose form is camel. Packages within the order follow
// suit.
TEST(RecordCodec, CamelCaseWritesAndReadsAServiceRecordUnderInterfaceKeys) {
  using test::Receipt;
  using test::WireOrder;
  // `raw_key` lies in free-form data, not in a declared field, so it must keep its underscore in
  // both spellings.
  const WireOrder order{
      "o-1", {{"d5", 5, 1.5}}, "2026-01-02T03:04:05Z", nlohmann::ordered_json{{"raw_key", 1}}};
  const std::string snake = R"({"order_id":"o-1","packages":[{"package_id":"d5","credits":5,"amount":1.5}],)"
                            R"("paid_at":"2026-01-02T03:04:05Z","extra_data":{"raw_key":1}})";
  const std::string camel = R"({"orderId":"o-1","packages":[{"packageId":"d5","credits":5,"amount":1.5}],)"
                            R"("paidAt":"2026-01-02T03:04:05Z","extraData":{"raw_key":1}})";
  EXPECT_EQ(*encode_json(order), snake);
  const CamelCase<WireOrder> view{order};
  EXPECT_EQ(*encode_json(view), camel);
  // The wrapper also works as an element of a list.
  EXPECT_EQ(*encode_json(std::vector{view}), "[" + camel + "]");
  auto back = decode_json<CamelCase<WireOrder>>(camel);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  // Compared as the plain record, so the wrapper changes the keys and not the contents.
  EXPECT_EQ(static_cast<const WireOrder&>(*back), order);

  // A record whose form is camel carries the case into the records inside it.
  const Receipt receipt{"r-1", order};
  EXPECT_EQ(*encode_json(receipt), R"({"receiptId":"r-1","order":)" + camel + "}");
  EXPECT_EQ(*decode_json<Receipt>(*encode_json(receipt)), receipt);

  // Reading names the keys as they are read.
  EXPECT_EQ(error_of<CamelCase<WireOrder>>(snake),
            "unknown field `order_id`, expected one of `orderId`, "
            "`packages`, `paidAt`, `extraData`");
  // Messages use the camel names, as the sender of the JSON knows only those.
  EXPECT_EQ(error_of<CamelCase<WireOrder>>(R"({"packages":[]})"), "missing field `orderId`");
  EXPECT_EQ(
      error_of<Receipt>(R"({"receiptId":"r","order":{"orderId":"o","packages":[{"package_id":"d5"}]}})"),
      "missing field `packageId`");
}

}  // namespace
}  // namespace qlm::app
