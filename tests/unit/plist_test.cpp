#include "vantrel/plist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::plist {
namespace {

using Kind = PlistValue::Kind;

// One value of every kind, as Python's plistlib writes it (the layout of the system's own
// writer: scalars shared, the smallest integer and offset sizes, UTF-16BE for non-ASCII):
//   plistlib.dumps({"ascii": "/Users/u/Library/CloudStorage", "unicode": "マイドライブ 😀",
//     "small": 7, "two": 300, "four": 70000, "eight": 5000000000, "negative": -2,
//     "real": 0.5, "yes": True, "no": False, "data": b"\x00\xffab",
//     "date": datetime.datetime(2024, 2, 29, 12, 34, 56), "list": ["a", ["a"], {}]},
//     fmt=FMT_BINARY or FMT_XML, sort_keys=True)
constexpr char kBinaryBytes[] =
    "\x62\x70\x6C\x69\x73\x74\x30\x30\xDD\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E"
    "\x0F"
    "\x10\x11\x12\x13\x17\x18\x19\x1A\x1B\x1C\x1D\x55\x61\x73\x63\x69\x69\x54\x64\x61\x74\x61\x54"
    "\x64"
    "\x61\x74\x65\x55\x65\x69\x67\x68\x74\x54\x66\x6F\x75\x72\x54\x6C\x69\x73\x74\x58\x6E\x65\x67"
    "\x61"
    "\x74\x69\x76\x65\x52\x6E\x6F\x54\x72\x65\x61\x6C\x55\x73\x6D\x61\x6C\x6C\x53\x74\x77\x6F\x57"
    "\x75"
    "\x6E\x69\x63\x6F\x64\x65\x53\x79\x65\x73\x5F\x10\x1D\x2F\x55\x73\x65\x72\x73\x2F\x75\x2F\x4C"
    "\x69"
    "\x62\x72\x61\x72\x79\x2F\x43\x6C\x6F\x75\x64\x53\x74\x6F\x72\x61\x67\x65\x44\x00\xFF\x61\x62"
    "\x33"
    "\x41\xC5\xC8\x58\xB8\x00\x00\x00\x13\x00\x00\x00\x01\x2A\x05\xF2\x00\x12\x00\x01\x11\x70\xA3"
    "\x14"
    "\x15\x16\x51\x61\xA1\x14\xD0\x13\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE\x08\x23\x3F\xE0\x00\x00\x00"
    "\x00"
    "\x00\x00\x10\x07\x11\x01\x2C\x69\x30\xDE\x30\xA4\x30\xC9\x30\xE9\x30\xA4\x30\xD6\x00\x20\xD8"
    "\x3D"
    "\xDE\x00\x09\x08\x23\x29\x2E\x33\x39\x3E\x43\x4C\x4F\x54\x5A\x5E\x66\x6A\x8A\x8F\x98\xA1\xA6"
    "\xAA"
    "\xAC\xAE\xAF\xB8\xB9\xC2\xC4\xC7\xDA\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00"
    "\x00"
    "\x1E\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xDB";
const std::string kBinaryFixture(kBinaryBytes, sizeof kBinaryBytes - 1);

const std::string kXmlFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>ascii</key>
	<string>/Users/u/Library/CloudStorage</string>
	<key>data</key>
	<data>
	AP9hYg==
	</data>
	<key>date</key>
	<date>2024-02-29T12:34:56Z</date>
	<key>eight</key>
	<integer>5000000000</integer>
	<key>four</key>
	<integer>70000</integer>
	<key>list</key>
	<array>
		<string>a</string>
		<array>
			<string>a</string>
		</array>
		<dict/>
	</array>
	<key>negative</key>
	<integer>-2</integer>
	<key>no</key>
	<false/>
	<key>real</key>
	<real>0.5</real>
	<key>small</key>
	<integer>7</integer>
	<key>two</key>
	<integer>300</integer>
	<key>unicode</key>
	<string>マイドライブ 😀</string>
	<key>yes</key>
	<true/>
</dict>
</plist>
)";

PlistValue _string(std::string text) {
  PlistValue value;
  value.kind = Kind::string;
  value.text = std::move(text);
  return value;
}

TEST(Plist, ReadsBothFormsAsTheSystemWritesThem) {
  const std::optional<PlistValue> binary = parse_plist(kBinaryFixture);
  const std::optional<PlistValue> xml = parse_plist(kXmlFixture);
  ASSERT_TRUE(binary.has_value());
  ASSERT_TRUE(xml.has_value());
  EXPECT_EQ(*binary, *xml);

  ASSERT_EQ(binary->kind, Kind::dict);
  const auto& m = binary->members;
  ASSERT_EQ(m.size(), 13u);
  EXPECT_EQ(m.at("ascii"), _string("/Users/u/Library/CloudStorage"));
  EXPECT_EQ(m.at("unicode"), _string("マイドライブ \U0001F600"));
  const struct {
    const char* key;
    std::int64_t value;
  } kIntegers[] = {
      {"small", 7}, {"two", 300}, {"four", 70000}, {"eight", 5000000000}, {"negative", -2}};
  for (const auto& [key, value] : kIntegers) {
    SCOPED_TRACE(key);
    EXPECT_EQ(m.at(key).kind, Kind::integer);
    EXPECT_EQ(m.at(key).integer, value);
  }
  EXPECT_EQ(m.at("real").kind, Kind::real);
  EXPECT_EQ(m.at("real").real, 0.5);
  EXPECT_TRUE(m.at("yes").boolean);
  EXPECT_EQ(m.at("no").kind, Kind::boolean);
  EXPECT_FALSE(m.at("no").boolean);
  EXPECT_EQ(m.at("data").kind, Kind::data);
  EXPECT_EQ(m.at("data").text, std::string("\x00\xFF"
                                           "ab",
                                           4));
  EXPECT_EQ(m.at("date").kind, Kind::date);
  EXPECT_EQ(m.at("date").real, 730902896.0);  // seconds since 2001-01-01 UTC
  const PlistValue& list = m.at("list");
  ASSERT_EQ(list.items.size(), 3u);
  EXPECT_EQ(list.items[0], _string("a"));
  ASSERT_EQ(list.items[1].items.size(), 1u);  // the shared "a" again
  EXPECT_EQ(list.items[1].items[0], _string("a"));
  EXPECT_EQ(list.items[2].kind, Kind::dict);
  EXPECT_TRUE(list.items[2].members.empty());
}

// A binary list laid out as the system lays it out: the magic, the objects (hand-encoded, with
// 1-byte references), the offset table and the trailer.
std::string _bplist(const std::vector<std::string>& objects, std::uint64_t top = 0) {
  std::string out = "bplist00";
  std::vector<size_t> offsets;
  for (const std::string& object : objects) {
    offsets.push_back(out.size());
    out += object;
  }
  const size_t table = out.size();
  const size_t offset_size = table + objects.size() * 2 < 256 ? 1 : 2;
  for (size_t offset : offsets) {
    if (offset_size == 2) out += static_cast<char>(offset >> 8);
    out += static_cast<char>(offset);
  }
  auto big_endian = [&](std::uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
  };
  out += std::string(6, '\0');
  out += static_cast<char>(offset_size);
  out += '\1';
  big_endian(objects.size());
  big_endian(top);
  big_endian(table);
  return out;
}

// `bytes` with the 8-byte trailer field at `field` (0: the number of objects, 1: the top
// object, 2: the table's offset) set to `value`.
std::string _with_trailer_field(std::string bytes, int field, std::uint64_t value) {
  const size_t pos = bytes.size() - 24 + 8 * static_cast<size_t>(field);
  for (int i = 7; i >= 0; --i, value >>= 8)
    bytes[pos + static_cast<size_t>(i)] = static_cast<char>(value);
  return bytes;
}

std::vector<std::string> _nested_arrays(size_t depth) {
  std::vector<std::string> objects;
  for (size_t i = 0; i + 1 < depth; ++i)
    objects.push_back(std::string("\xA1") + static_cast<char>(i + 1));
  objects.push_back("\xA0");
  return objects;
}

TEST(Plist, BinaryRefusesMalformedAndHostileLists) {
  using namespace std::string_literals;  // the objects hold NUL bytes
  const std::string good = _bplist({"\xA1\x01"s,
                                    "\x51"s
                                    "a"});
  ASSERT_TRUE(parse_plist(good).has_value());
  std::string bad_offset_size = good;
  bad_offset_size[good.size() - 26] = 3;
  std::string zero_ref_size = good;
  zero_ref_size[good.size() - 25] = 0;
  std::string offset_into_table = good;  // the second object's offset names the table itself
  offset_into_table[good.size() - 32 - 1] = static_cast<char>(good.size() - 32 - 2);
  std::string offset_into_header = good;
  offset_into_header[good.size() - 32 - 1] = 2;

  const std::string large(1000, 'x');
  std::string many_refs = "\xAF\x11\x00\xFF"s;  // an array of 255 references to one large string
  many_refs += std::string(255, '\1');

  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  };
  const Case kCases[] = {
      {"truncated", good.substr(0, good.size() - 1), false},
      {"magic alone", "bplist00", false},
      {"offset size 3", bad_offset_size, false},
      {"reference size 0", zero_ref_size, false},
      {"no objects", _with_trailer_field(good, 0, 0), false},
      {"more objects than the table holds", _with_trailer_field(good, 0, 3), false},
      {"absurd object count", _with_trailer_field(good, 0, UINT64_MAX), false},
      {"top object past the last", _with_trailer_field(good, 1, 2), false},
      {"table in the header", _with_trailer_field(good, 2, 0), false},
      {"table over the trailer", _with_trailer_field(good, 2, good.size() - 32 + 1), false},
      {"object offset into the table", offset_into_table, false},
      {"object offset into the header", offset_into_header, false},
      {"reference past the last object", _bplist({"\xA1\x05"s}), false},
      {"array holding itself", _bplist({"\xA1\x00"s}), false},
      {"cycle through two arrays", _bplist({"\xA1\x01"s, "\xA1\x00"s}), false},
      {"cycle through a dictionary's value", _bplist({"\xD1\x01\x00"s, "\x51k"}), false},
      {"the same container twice is no cycle", _bplist({"\xA2\x01\x01"s, "\xA0"s}), true},
      {"repeated key object", _bplist({"\xD2\x01\x01\x02\x02"s, "\x51k", "\x09"s}), false},
      {"repeated key text", _bplist({"\xD2\x01\x02\x03\x03"s, "\x51k", "\x51k", "\x09"s}), false},
      {"integer key", _bplist({"\xD1\x01\x02"s, "\x10\x05"s, "\x09"s}), false},
      {"null", _bplist({std::string(1, '\0')}), false},
      {"fill byte", _bplist({"\x0F"s}), false},
      {"uid", _bplist({"\x80\x01"s}), false},
      {"set", _bplist({"\xC0"s}), false},
      {"16-byte integer", _bplist({"\x14"s + std::string(16, '\1')}), false},
      {"1-byte real", _bplist({"\x20\x01"s}), false},
      {"8-byte integer cut by the table", _bplist({"\x13\x01\x02"s}), false},
      {"string longer than the objects",
       _bplist({"\x55"s
                "ab"}),
       false},
      {"length as an integer object",
       _bplist({"\x5F\x10\x03"s
                "abc"}),
       true},
      {"absurd length", _bplist({"\x5F\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s}), false},
      {"negative length", _bplist({"\x5F\x13\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s}), false},
      {"length that is no integer",
       _bplist({"\x5F\x51"s
                "a"}),
       false},
      {"array count past the objects", _bplist({"\xA9\x00"s}), false},
      {"ASCII string with a high byte", _bplist({"\x51\xE9"s}), false},
      {"UTF-16 pair", _bplist({"\x62\xD8\x3D\xDE\x00"s}), true},
      {"UTF-16 lone high surrogate", _bplist({"\x61\xD8\x3D"s}), false},
      {"UTF-16 lone low surrogate", _bplist({"\x61\xDE\x00"s}), false},
      {"UTF-16 high surrogate before a letter", _bplist({"\x62\xD8\x3D\x00\x41"s}), false},
      {"nesting at the limit", _bplist(_nested_arrays(MAX_DEPTH)), true},
      {"nesting past the limit", _bplist(_nested_arrays(MAX_DEPTH + 1)), false},
      {"many references to a large string", _bplist({many_refs, "\x5F\x11\x03\xE8"s + large}),
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse_plist(c.bytes).has_value(), c.valid);
  }
  EXPECT_EQ(*parse_plist(_bplist({"\x62\xD8\x3D\xDE\x00"s})), _string("\U0001F600"));
}

std::string _xml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body +
         "\n</plist>\n";
}

std::string _nested_xml(size_t depth) {
  std::string out;
  for (size_t i = 0; i < depth; ++i) out += "<array>";
  for (size_t i = 0; i < depth; ++i) out += "</array>";
  return out;
}

TEST(Plist, XmlReadsValuesAndRefusesWhatIsNotStrictXml) {
  struct Case {
    std::string document;
    std::optional<std::string> string = std::nullopt;  // the string value it reads as
    bool valid = true;
  };
  const Case kCases[] = {
      {_xml("<string>a &lt;&gt;&amp;&quot;&apos; &#x30DE;&#12452;</string>"), "a <>&\"' マイ"},
      {_xml("<string><![CDATA[<x>&amp;]]></string>"), "<x>&amp;"},
      {_xml("<string>a<!-- note -->b</string>"), "ab"},
      {_xml("<string/>"), ""},
      {_xml("<string>line\r\nnext\rend&#13;</string>"), "line\nnext\nend\r"},
      {_xml("<string>&foo;</string>"), std::nullopt, false},
      {_xml("<string>&amp</string>"), std::nullopt, false},
      {_xml("<string>&#0;</string>"), std::nullopt, false},
      {_xml("<string>&#1;</string>"), std::nullopt, false},
      {_xml("<string>&#xD800;</string>"), std::nullopt, false},
      {_xml("<string>&#x110000;</string>"), std::nullopt, false},
      {_xml("<string>a\x01</string>"), std::nullopt, false},
      {_xml("<string>a]]>b</string>"), std::nullopt, false},
      {_xml("<string>bad\xFF</string>"), std::nullopt, false},
      {_xml("<string>a</strin>"), std::nullopt, false},
      {_xml("<string>a<b/></string>"), std::nullopt, false},
      {_xml("<dict><key>a</key><true/><key>b</key><false></false></dict>")},
      {_xml("<dict><key>a</key><true/><key>a</key><false/></dict>"), std::nullopt, false},
      {_xml("<dict><string>a</string><true/></dict>"), std::nullopt, false},
      {_xml("<dict><key>a</key></dict>"), std::nullopt, false},
      {_xml("<array>x<true/></array>"), std::nullopt, false},
      {_xml("<array><true/></dict>"), std::nullopt, false},
      {_xml("<true>x</true>"), std::nullopt, false},
      {_xml("<unknown/>"), std::nullopt, false},
      {_xml("<true/><true/>"), std::nullopt, false},
      {_xml(""), std::nullopt, false},
      {_xml("<integer>9223372036854775808</integer>"), std::nullopt, false},
      {_xml("<integer>1.5</integer>"), std::nullopt, false},
      {_xml("<integer>--1</integer>"), std::nullopt, false},
      {_xml("<integer/>"), std::nullopt, false},
      {_xml("<real>0x10</real>"), std::nullopt, false},
      {_xml("<real>1e</real>"), std::nullopt, false},
      {_xml("<real>.</real>"), std::nullopt, false},
      {_xml("<data>A===</data>"), std::nullopt, false},
      {_xml("<data>AP9h!</data>"), std::nullopt, false},
      {_xml("<data>A</data>"), std::nullopt, false},
      {_xml("<date>2023-02-29T00:00:00Z</date>"), std::nullopt, false},
      {_xml("<date>2024-02-29 12:00:00</date>"), std::nullopt, false},
      {_xml(_nested_xml(MAX_DEPTH))},
      {_xml(_nested_xml(MAX_DEPTH + 1)), std::nullopt, false},
      {"\xEF\xBB\xBF<plist><true/></plist><!-- end -->\n"},
      {"<?xml version='1.0' encoding='utf-8'?><plist><true/></plist>"},
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist><true/></plist>", std::nullopt, false},
      {"<!DOCTYPE plist [<!ENTITY x \"y\">]><plist><string>&x;</string></plist>", std::nullopt,
       false},
      {"<!DOCTYPE plist><!DOCTYPE plist><plist><true/></plist>", std::nullopt, false},
      {"<?xml version=\"1.0\"?><dict/>", std::nullopt, false},
      {"<plist><true/></plist>trailing", std::nullopt, false},
      {"<plist><true/></plist><!-- unterminated", std::nullopt, false},
      {"<plist><true/>", std::nullopt, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.document));
    const std::optional<PlistValue> value = parse_plist(c.document);
    EXPECT_EQ(value.has_value(), c.valid);
    if (value && c.string) {
      EXPECT_EQ(*value, _string(*c.string));
    }
  }
}

TEST(Plist, XmlNumbersAndDates) {
  struct Case {
    std::string element;
    Kind kind;
    std::int64_t integer;
    double real;
  };
  const Case kCases[] = {
      {"<integer> -9223372036854775808 </integer>", Kind::integer, INT64_MIN, 0},
      {"<integer>0x1F</integer>", Kind::integer, 31, 0},
      {"<real>-2.5e3</real>", Kind::real, 0, -2500},
      {"<real>-inf</real>", Kind::real, 0, -HUGE_VAL},
      {"<date>2001-01-01T00:00:01Z</date>", Kind::date, 0, 1},
      {"<date>2000-12-31T23:59:59Z</date>", Kind::date, 0, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.element);
    const std::optional<PlistValue> value = parse_plist(_xml(c.element));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->kind, c.kind);
    EXPECT_EQ(value->integer, c.integer);
    EXPECT_EQ(value->real, c.real);
  }
  const std::optional<PlistValue> data = parse_plist(_xml("<data>AP9h\n Yg==</data>"));
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->text, std::string("\x00\xFF"
                                    "ab",
                                    4));
}

}  // namespace
}  // namespace vantrel::plist
