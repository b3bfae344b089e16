// Tests of the XML document model: the tree shapes that documents give, the lookups, failures,
// Shift-JIS, running out of memory, and trees too big for a recursive free.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "xml/shift_jis.h"
#include "xml/xml_document.h"

// Allocation failure injection: when armed, the allocation with that index (0 = the next
// one) throws std::bad_alloc; every other allocation succeeds.
namespace {
// operator new counts this down by one per allocation and throws when it reaches zero, which
// leaves it at -1; the out-of-memory test reads that -1 to learn that the failure really happened.
long g_failAllocation = -1;
}

// Out of line, so that the compiler does not pair an inlined free() with operator new.
[[gnu::noinline]] void* operator new(std::size_t size) {
  // Armed at 2, the first two allocations count it down to 0, and the third takes it to -1 and
  // throws.
  if (g_failAllocation >= 0 && g_failAllocation-- == 0) throw std::bad_alloc();
  // A zero-byte request asks malloc for one byte, because operator new must return a distinct
  // non-null pointer even for size zero.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Both forms of delete free what this operator new took from malloc; the sized form ignores the
// size.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace nv::xml {
namespace {

std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

// A node and its subtree as text: name{attr=value,...}"text"(children in list order).
std::string Describe(const XmlNode* node) {
  std::string out = Utf8(node->Name());
  // Braces appear only when there are attributes, so an element without any prints as its bare
  // name.
  if (node->AttributeCount() > 0) {
    out += '{';
    for (int i = 0; i < node->AttributeCount(); ++i) {
      if (i) out += ',';
      out += Utf8(node->AttributeName(i)) + '=' + Utf8(node->AttributeValue(i));
    }
    out += '}';
  }
  // A node whose text was never set has a null GetText and prints no quotes, which is how an empty
  // CDATA section shows as a bare "#CDATA".
  if (node->GetText()) out += '"' + Utf8(node->GetText()) + '"';
  if (node->FirstChild()) {
    out += '(';
    for (const XmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
      // A blank goes before every child except the first, giving "(b c)" for two children.
      if (child != node->FirstChild()) out += ' ';
      out += Describe(child);
    }
    out += ')';
  }
  return out;
}

// The length comes from the view, so the zero bytes of a UTF-16 document reach the parser instead
// of ending the input.
int Parse(XmlDocument& doc, std::string_view bytes) { return doc.Parse(bytes.data(), bytes.size()); }

// The document's bytes in UTF-16, little- or big-endian, after a byte-order mark.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
  // The byte-order mark tells expat the byte order; ParseContext also reads it to locate run
  // boundaries in the source bytes.
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    // Each 16-bit unit splits into its high and low byte: 'a' (0x61) becomes 0x61 0x00
    // little-endian, or 0x00 0x61 big-endian.
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

struct ShapeCase {
  const char* what;
  std::string document;
  std::string shape;  // Describe() of the document element
};
// gtest prints a failing case by its description rather than by its document, which may be long or
// binary.
void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.what; }

class TreeShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(TreeShape, DocumentGivesTree) {
  XmlDocument doc;
  ASSERT_EQ(Parse(doc, GetParam().document), kParseOk);
  const XmlNode* root = doc.Root();
  ASSERT_NE(root, nullptr);
  // Parse hangs the tree under a synthetic "#DOCROOT" element, and the document element is its one
  // child.
  EXPECT_EQ(Utf8(root->Name()), "#DOCROOT");
  EXPECT_EQ(root->Type(), XmlNode::kElement);
  ASSERT_NE(root->FirstChild(), nullptr);
  EXPECT_EQ(root->FirstChild()->NextSibling(), nullptr) << "the document element is the only child";
  EXPECT_EQ(Describe(root->FirstChild()), GetParam().shape);
}

// At this length, a run in ISO-8859-1 or UTF-16 crosses one of expat's conversion cuts, and it
// must still behave as a single piece.
const std::string kLong(1024, 'x');  // one conversion buffer of expat, in one-byte characters

// Children print in list order, which is reverse document order. Traces: in "x &amp; y" the pieces
// are "x ", "&" and " y", and the last is dropped because it begins with a blank. In
// "x&#32;y&#x41;" the space from &#32; is likewise a piece of its own that begins with a blank. In
// "abc\ndef" the line break is dropped and "def" is appended. After a CDATA section collecting
// stays off, so "y" is lost. Text after a child element goes to lastText, which is the child's
// text node.
INSTANTIATE_TEST_SUITE_P(
    Documents, TreeShape,
    testing::Values(
        ShapeCase{"text", "<a>abc</a>", "a(#TEXT\"abc\")"},
        ShapeCase{"trailing blanks kept", "<a>abc  </a>", "a(#TEXT\"abc  \")"},
        ShapeCase{"leading blank loses the text", "<a>  abc</a>", "a"},
        ShapeCase{"line break first loses the text", "<a>\nabc</a>", "a"},
        ShapeCase{"line breaks dropped", "<a>abc\ndef</a>", "a(#TEXT\"abcdef\")"},
        ShapeCase{"CR LF dropped too", "<a>abc\r\ndef\rghi</a>", "a(#TEXT\"abcdefghi\")"},
        ShapeCase{"piece after a reference starting with a blank dropped", "<a>x &amp; y</a>",
                  "a(#TEXT\"x &\")"},
        ShapeCase{"character references are pieces", "<a>x&#32;y&#x41;</a>", "a(#TEXT\"xyA\")"},
        ShapeCase{"indentation makes no text node", "<a>\n  <b>x</b>\n</a>", "a(b(#TEXT\"x\"))"},
        ShapeCase{"CDATA kept whole", "<d>\n   <![CDATA[one\n    two ]]>\n   </d>",
                  "d(#CDATA\"one\n    two \")"},
        ShapeCase{"CDATA ends collecting", "<a><![CDATA[x]]>y</a>", "a(#CDATA\"x\")"},
        ShapeCase{"empty CDATA has no text", "<a><![CDATA[]]></a>", "a(#CDATA)"},
        ShapeCase{"brackets inside CDATA", "<a><![CDATA[ [x] ]] ]]></a>", "a(#CDATA\" [x] ]] \")"},
        ShapeCase{"text after a child goes to the child's text", "<a><b>x</b>y</a>",
                  "a(b(#TEXT\"xy\"))"},
        ShapeCase{"reverse document order", "<a>x<b/>y</a>", "a(#TEXT\"y\" b #TEXT\"x\")"},
        ShapeCase{"CDATA then element", "<a>x<![CDATA[c]]>y<b>z</b></a>",
                  "a(b(#TEXT\"z\") #CDATA\"c\" #TEXT\"x\")"},
        ShapeCase{"attributes in document order", "<a n=\"1\" m=\"two\" e=\"\"/>", "a{n=1,m=two,e=}"},
        ShapeCase{"prefixed names kept", "<p:a xmlns:p=\"urn:x\"><p:b/></p:a>",
                  "p:a{xmlns:p=urn:x}(p:b)"},
        ShapeCase{"comments and instructions not recorded",
                  "<?xml version=\"1.0\"?>\n<!-- c -->\n<a><!--c-->x<?pi d?>y</a>\n<!-- e -->",
                  "a(#TEXT\"xy\")"},
        ShapeCase{"UTF-8 text and surrogate pairs", "<a k=\"\xC3\xA9\">\xE3\x81\x82\xF0\x9F\x98\x80</a>",
                  "a{k=\xC3\xA9}(#TEXT\"\xE3\x81\x82\xF0\x9F\x98\x80\")"},
        ShapeCase{"internal entity", "<!DOCTYPE a [<!ENTITY e \"ab cd\">]><a>x&e;</a>",
                  "a(#TEXT\"xab cd\")"},
        ShapeCase{"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9</a>",
                  "a(#TEXT\"caf\xC3\xA9\")"},
        ShapeCase{"UTF-16LE", Utf16Bytes(u"<a b=\"\u00E9\">x\ny<c/></a>", false),
                  "a{b=\xC3\xA9}(c #TEXT\"xy\")"},
        ShapeCase{"UTF-16BE", Utf16Bytes(u"<a>\u3042 </a>", true), "a(#TEXT\"\xE3\x81\x82 \")"},
        // expat converts a non-UTF-8 document in buffers of 1,024 bytes; a run of text cut
        // there stays one piece, so a blank after the cut is neither dropped nor kept alone.
        ShapeCase{"long run in ISO-8859-1 kept whole",
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>" + kLong + "  tail</a>",
                  "a(#TEXT\"" + kLong + "  tail\")"},
        ShapeCase{"long dropped run in ISO-8859-1 dropped whole",
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><b>t</b> " + kLong + "</a>",
                  "a(b(#TEXT\"t\"))"},
        ShapeCase{"long run in UTF-16 kept whole",
                  Utf16Bytes(u"<a>" + std::u16string(1024, u'x') + u" tail</a>", false),
                  "a(#TEXT\"" + kLong + " tail\")"},
        ShapeCase{"long run in UTF-8 kept whole", "<a>" + kLong + kLong + "  z</a>",
                  "a(#TEXT\"" + kLong + kLong + "  z\")"}),
    [](const testing::TestParamInfo<ShapeCase>& info) {
      // gtest test names may hold only letters, digits and underscores, so every other character
      // becomes an underscore: "CDATA kept whole" becomes CDATA_kept_whole.
      std::string name;
      for (char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(TreeShape, NodeTypesAndParents) {
  XmlDocument doc;
  // Each child of a (element, "#TEXT" or "#CDATA") must point back to a, and only b is an element.
  // a's own text stays null because its text went into a child node.
  ASSERT_EQ(Parse(doc, "<a>t<b/><![CDATA[c]]></a>"), kParseOk);
  const XmlNode* a = doc.FindChild(nullptr, u"a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Parent(), doc.Root());
  EXPECT_EQ(a->Type(), XmlNode::kElement);
  EXPECT_EQ(a->GetText(), nullptr);
  for (const XmlNode* child = a->FirstChild(); child; child = child->NextSibling()) {
    EXPECT_EQ(child->Parent(), a);
    EXPECT_EQ(child->Type(), child->Name() == u"b" ? XmlNode::kElement : XmlNode::kCharacterData);
  }
}

// Two children v: n=1 then n=2 in the document, so the list holds n=2 first.
constexpr std::string_view kTwoVs = "<r><v n=\"1\"/><v n=\"2\"/><w N=\"x\" n=\"EN\"/></r>";

// Without both attribute arguments, FindChild returns the first child of that name in list order:
// here the v with n=2, the later one in the document.
TEST(FindChild, NameOnlyFindsTheLastInDocument) {
  XmlDocument doc;
  ASSERT_EQ(Parse(doc, kTwoVs), kParseOk);
  const XmlNode* r = doc.FindChild(nullptr, u"r");
  ASSERT_NE(r, nullptr);
  const XmlNode* v = doc.FindChild(r, u"v");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::u16string_view(v->GetAttribute(u"n")), u"2");
  // Only one of the two attribute arguments: name-only search.
  EXPECT_EQ(doc.FindChild(r, u"v", u"n", nullptr), v);
  // A value without a name also falls back to the name-only search, so the n=2 child is returned
  // even though "1" is asked for.
  EXPECT_EQ(doc.FindChild(r, u"v", nullptr, u"1"), v);
  EXPECT_EQ(doc.FindChild(r, u"x"), nullptr);
  EXPECT_EQ(doc.FindChild(nullptr, u"v"), nullptr) << "only the root's own children";
}

// Attribute values compare through CompareNoCase, so "en" and "En" both match "EN"; element and
// attribute names must match exactly.
TEST(FindChild, AttributeValuesIgnoreCaseNamesDoNot) {
  XmlDocument doc;
  ASSERT_EQ(Parse(doc, kTwoVs), kParseOk);
  const XmlNode* r = doc.FindChild(nullptr, u"r");
  ASSERT_NE(r, nullptr);
  const XmlNode* v1 = doc.FindChild(r, u"v", u"n", u"1");
  ASSERT_NE(v1, nullptr);
  EXPECT_EQ(std::u16string_view(v1->GetAttribute(u"n")), u"1");
  EXPECT_NE(doc.FindChild(r, u"w", u"n", u"en"), nullptr);
  EXPECT_NE(doc.FindChild(r, u"w", u"n", u"En"), nullptr);
  EXPECT_EQ(doc.FindChild(r, u"W", u"n", u"EN"), nullptr) << "element names are exact";
  EXPECT_EQ(doc.FindChild(r, u"w", u"n", u"fr"), nullptr);
  const XmlNode* w = doc.FindChild(r, u"w");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(std::u16string_view(w->GetAttribute(u"N")), u"x") << "attribute names are exact";
  EXPECT_EQ(std::u16string_view(w->GetAttribute(u"n")), u"EN");
  EXPECT_EQ(w->GetAttribute(u"name"), nullptr);
  EXPECT_EQ(w->AttributeCount(), 2);
}

// A same-named child that lacks the attribute ends the search with nothing, while one with another
// value is passed over. In the last case the list holds v n=2, then x, then v n=1, and the search
// reaches n=1.
TEST(FindChild, ChildWithoutTheAttributeStopsTheSearch) {
  struct Case {
    std::string_view document;
    bool found;
  };
  // In list order: the attribute-less v first (stops), or the n=1 v first (found).
  for (const Case& c : {Case{"<r><v n=\"1\"/><v/></r>", false},
                        Case{"<r><v/><v n=\"1\"/></r>", true},
                        Case{"<r><v n=\"1\"/><v m=\"1\"/></r>", false},
                        Case{"<r><v n=\"1\"/><x/><v n=\"2\"/></r>", true}}) {
    XmlDocument doc;
    ASSERT_EQ(Parse(doc, c.document), kParseOk);
    const XmlNode* found = doc.FindChild(doc.FindChild(nullptr, u"r"), u"v", u"n", u"1");
    EXPECT_EQ(found != nullptr, c.found) << c.document;
    if (found) {
      EXPECT_EQ(std::u16string_view(found->GetAttribute(u"n")), u"1");
    }
  }
}

TEST(XmlNode, ListOperations) {
  XmlNode parent(u"p", {}, XmlNode::kElement);
  EXPECT_EQ(parent.AttributeCount(), 0);
  EXPECT_EQ(parent.GetAttribute(u"k"), nullptr);
  parent.SetAttributes({});
  EXPECT_EQ(parent.AttributeCount(), 0);
  // Five strings make two name-value pairs, so AttributeCount is 2. Both k pairs are kept, as the
  // Describe below shows.
  parent.SetAttributes({u"k", u"v", u"k", u"w", u"odd"});
  EXPECT_EQ(parent.AttributeCount(), 2);
  EXPECT_EQ(std::u16string_view(parent.GetAttribute(u"k")), u"v") << "first pair wins";
  EXPECT_EQ(parent.GetAttribute(u"odd"), nullptr) << "a name without a value";

  for (const char16_t* name : {u"a", u"b", u"a"}) {
    auto child = std::make_unique<XmlNode>(name, std::vector<std::u16string>(), XmlNode::kElement);
    child->SetText(name);
    EXPECT_TRUE(parent.AppendChild(std::move(child)));
  }
  // A null child is refused with false and leaves the list unchanged.
  EXPECT_FALSE(parent.AppendChild(nullptr));
  EXPECT_EQ(Describe(&parent), "p{k=v,k=w}(a\"a\" b\"b\" a\"a\")");
  // FindChildByName gives the first match in the list, and FindNextSibling walks on from it; names
  // compare exactly, so "A" finds nothing.
  const XmlNode* first = parent.FindChildByName(u"a");
  ASSERT_EQ(first, parent.FirstChild());
  const XmlNode* second = first->FindNextSibling(u"a");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->NextSibling(), nullptr);
  EXPECT_EQ(second->FindNextSibling(u"a"), nullptr);
  EXPECT_EQ(parent.FindChildByName(u"c"), nullptr);
  EXPECT_EQ(parent.FindChildByName(u"A"), nullptr);
}

// Text starts null, which differs from the empty text that SetText(u"") gives, and each SetText
// replaces the text rather than appending to it.
TEST(XmlNode, SetTextReplaces) {
  XmlNode node(u"#TEXT", {}, XmlNode::kCharacterData);
  EXPECT_EQ(node.GetText(), nullptr);
  node.SetText(u"");
  ASSERT_NE(node.GetText(), nullptr);
  EXPECT_EQ(std::u16string_view(node.GetText()), u"");
  node.SetText(std::u16string_view(u"abcdef", 3));
  node.SetText(u"xy");
  EXPECT_EQ(std::u16string_view(node.GetText()), u"xy");
}

// Only the sign of each result is checked; a string that is a prefix of the other sorts first.
TEST(CompareNoCase, UpperCasedOrdinal) {
  struct Case {
    std::u16string_view a, b;
    int sign;
  };
  for (const Case& c : {Case{u"en", u"EN", 0}, Case{u"Name", u"nAME", 0}, Case{u"", u"", 0},
                        Case{u"a", u"B", -1}, Case{u"ab", u"a", 1}, Case{u"a", u"ab", -1},
                        // Upper-cased, "a" is 0x41, below "[" (0x5B); lower-cased it would be above.
                        Case{u"a", u"[", -1}, Case{u"_", u"A", 1}}) {
    const int result = CompareNoCase(c.a, c.b);
    // Folds any result into -1, 0 or 1: for a result of 5, (1) - (0) gives 1.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << Utf8(c.a) << " / " << Utf8(c.b);
  }
}

// Empty input, unclosed or mismatched elements, two document elements, an undefined entity, a
// control character, truncated UTF-8, an encoding the handler declines, a repeated attribute and a
// stray "]]>" in text: each must be refused.
const char* const kFailingDocuments[] = {
    "",
    "<a>",
    "<a>x",
    "<a><b></a>",
    "<a></b>",
    "not xml",
    "<a/><b/>",
    "<a>&undefined;</a>",
    "<a>\x01</a>",
    "<a>\xC3</a>",  // truncated UTF-8
    "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><a/>",
    "<a b=\"1\" b=\"2\"/>",
    "<a>]]></a>",
};

// After a failed parse, lookups find nothing with or without attribute arguments; a null buffer of
// length zero fails too.
TEST(Parse, FailuresGiveFiveAndLookupsFindNothing) {
  for (const char* text : kFailingDocuments) {
    XmlDocument doc;
    EXPECT_EQ(Parse(doc, text), kParseFailed) << text;
    EXPECT_FALSE(doc.IsParsed());
    EXPECT_EQ(doc.FindChild(nullptr, u"a"), nullptr) << text;
    EXPECT_EQ(doc.FindChild(nullptr, u"a", u"b", u"1"), nullptr) << text;
  }
  XmlDocument doc;
  EXPECT_EQ(doc.Parse(nullptr, 0), kParseFailed);
}

// A failed parse leaves Root non-null but hides every tree from FindChild. Clear leaves no root
// yet allows another parse, and Reset keeps an empty root.
TEST(Parse, StatesAcrossParseResetAndClear) {
  XmlDocument doc;
  EXPECT_EQ(doc.FindChild(nullptr, u"a"), nullptr) << "empty before any parse";
  ASSERT_EQ(Parse(doc, "<a><b/></a>"), kParseOk);
  EXPECT_NE(doc.FindChild(nullptr, u"a"), nullptr);
  // A failed parse hides the earlier tree and the partial new one.
  EXPECT_EQ(Parse(doc, "<a><b>"), kParseFailed);
  EXPECT_EQ(doc.FindChild(nullptr, u"a"), nullptr);
  ASSERT_NE(doc.Root(), nullptr);
  ASSERT_EQ(Parse(doc, "<c/>"), kParseOk);
  EXPECT_EQ(doc.FindChild(nullptr, u"a"), nullptr);
  EXPECT_NE(doc.FindChild(nullptr, u"c"), nullptr);
  doc.Clear();
  EXPECT_EQ(doc.Root(), nullptr);
  EXPECT_EQ(doc.FindChild(nullptr, u"c"), nullptr);
  ASSERT_EQ(Parse(doc, "<c/>"), kParseOk) << "a cleared document parses again";
  EXPECT_NE(doc.FindChild(nullptr, u"c"), nullptr);
  doc.Reset();
  EXPECT_EQ(doc.FindChild(nullptr, u"c"), nullptr);
  ASSERT_NE(doc.Root(), nullptr);
  EXPECT_EQ(doc.Root()->FirstChild(), nullptr);
}

// Every allocation of a parse fails in turn: the parse stops with 5 and finds nothing, or,
// once the failure falls beyond the last allocation, gives the whole tree.
TEST(Parse, OutOfMemoryStopsTheParse) {
  // Attributes, a reference, a CDATA section with a line break and text after a child element make
  // each handler allocate during the parse.
  const std::string document =
      "<r a=\"1\" b=\"2\"><v n=\"x\">text &amp; more</v><![CDATA[c\nd]]><w/>tail</r>";
  // " more" is lost after the reference, and "tail" gets its own node because starting w began a
  // new text node.
  const std::string shape = "r{a=1,b=2}(#TEXT\"tail\" w #CDATA\"c\nd\" v{n=x}(#TEXT\"text &\"))";
  long failures = 0;
  // n counts up until the armed allocation lies beyond the last one the parse makes; the bound
  // only guards against a loop that never ends.
  for (long n = 0; n < 100000; ++n) {
    XmlDocument doc;
    g_failAllocation = n;
    const int result = Parse(doc, document);
    // The counter is at -1 only when operator new threw; a counter that is still non-negative
    // means the parse made fewer than n + 1 allocations.
    const bool failed = g_failAllocation < 0;
    // Disarmed before any assertion, so that gtest's own allocations cannot be the one that fails.
    g_failAllocation = -1;
    if (!failed) {
      ASSERT_EQ(result, kParseOk);
      EXPECT_EQ(Describe(doc.Root()->FirstChild()), shape);
      break;
    }
    ++failures;
    ASSERT_EQ(result, kParseFailed) << "allocation " << n;
    EXPECT_EQ(doc.FindChild(nullptr, u"r"), nullptr);
  }
  // More than ten failing points shows that the injection reached many allocations of the parse,
  // not just the first.
  EXPECT_GT(failures, 10);
}

// Freeing never recurses per sibling or per level.
TEST(BigTrees, MillionSiblings) {
  std::string document = "<r>";
  for (int i = 0; i < 1000000; ++i) document += "<a/>";
  document += "</r>";
  XmlDocument doc;
  ASSERT_EQ(Parse(doc, document), kParseOk);
  const XmlNode* r = doc.FindChild(nullptr, u"r");
  ASSERT_NE(r, nullptr);
  long count = 0;
  // Walks the whole sibling chain by NextSibling; the count shows that no child was lost.
  for (const XmlNode* a = r->FirstChild(); a; a = a->NextSibling()) ++count;
  EXPECT_EQ(count, 1000000);
  // Truncated: refused, and the partial tree is freed by the next parse.
  document.resize(document.size() - 4);
  EXPECT_EQ(Parse(doc, document), kParseFailed);
  EXPECT_EQ(Parse(doc, "<z/>"), kParseOk);
}

TEST(BigTrees, HundredThousandDeep) {
  constexpr int kDepth = 100000;
  std::string document;
  for (int i = 0; i < kDepth; ++i) document += "<a>";
  document += "x";
  for (int i = 0; i < kDepth; ++i) document += "</a>";
  {
    XmlDocument doc;
    ASSERT_EQ(Parse(doc, document), kParseOk);
    int depth = 0;
    const XmlNode* node = doc.Root();
    // The walk stops at the innermost a, whose only child is the "x" character-data node.
    while (node->FirstChild() && node->FirstChild()->Type() == XmlNode::kElement) {
      node = node->FirstChild();
      ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    ASSERT_NE(node->FirstChild(), nullptr);
    EXPECT_EQ(std::u16string_view(node->FirstChild()->GetText()), u"x");
  }
  XmlDocument doc;
  // Half of the 700,001 bytes is 350,000: all 100,000 opening tags, the "x" and 12,499 whole
  // closing tags. The parse therefore fails with nearly the full depth still open.
  document.resize(document.size() / 2);
  EXPECT_EQ(Parse(doc, document), kParseFailed);
  // Clear must free that deep partial tree without recursing per level.
  doc.Clear();
}

// ---- Shift-JIS ----

std::string ShiftJisDocument(std::string_view encoding, std::string_view body) {
  // The encoding named in the XML declaration decides how the parser reads the body's bytes.
  return "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?>" + std::string(body);
}

TEST(ShiftJis, HandlerFillsTheByteMap) {
  XML_Encoding info{};
  // Every entry starts as -1, so an entry that the handler failed to write would show up as wrong.
  for (int& entry : info.map) entry = -1;
  ASSERT_EQ(ShiftJisEncodingHandler(nullptr, "Shift_JIS", &info), 1);
  EXPECT_EQ(info.convert, &ShiftJisConvert);
  EXPECT_EQ(info.data, nullptr);
  EXPECT_EQ(info.release, nullptr);
  struct Entry {
    int byte, value;
  };
  // Samples each range edge. Bytes from 0x20 to 0x7F reach the parser as their own value, and 0xB1
  // maps to 0xFF60 + 0x11 = 0xFF71.
  for (const Entry& e : {Entry{0x00, -1}, Entry{0x08, -1}, Entry{0x09, 0x09}, Entry{0x0A, 0x0A},
                         Entry{0x0F, 0x0F}, Entry{0x10, -1}, Entry{0x1F, -1}, Entry{0x20, 0x20},
                         Entry{0x3C, 0x3C}, Entry{0x5C, 0x5C}, Entry{0x7E, 0x7E}, Entry{0x7F, 0x7F},
                         Entry{0x80, -2}, Entry{0x81, -2}, Entry{0x9F, -2}, Entry{0xA0, 0xFF60},
                         Entry{0xB1, 0xFF71}, Entry{0xDF, 0xFF9F}, Entry{0xE0, -2},
                         Entry{0xFE, -2}, Entry{0xFF, -1}})
    EXPECT_EQ(info.map[e.byte], e.value) << "byte " << e.byte;
  EXPECT_EQ(ShiftJisByteMap[0x41], 0) << "the table keeps 0 for the byte's own value";
  // Only "SHIFT_JIS" in some mix of case is accepted; an alias or a longer name is declined.
  EXPECT_EQ(ShiftJisEncodingHandler(nullptr, "SJIS", &info), 0);
  EXPECT_EQ(ShiftJisEncodingHandler(nullptr, "SHIFT_JIS_X", &info), 0);
}

TEST(ShiftJis, EncodingNames) {
  struct Case {
    const char* name;
    int result;
  };
  // A declined name leaves expat with an encoding it cannot read, so the whole parse fails.
  for (const Case& c : {Case{"Shift_JIS", kParseOk}, Case{"SHIFT_JIS", kParseOk},
                        Case{"shift_jis", kParseOk}, Case{"sHiFt_jIs", kParseOk},
                        Case{"SJIS", kParseFailed}, Case{"CP932", kParseFailed},
                        Case{"Shift-JIS", kParseFailed}, Case{"x-sjis", kParseFailed},
                        Case{"EUC-JP", kParseFailed}}) {
    XmlDocument doc;
    EXPECT_EQ(Parse(doc, ShiftJisDocument(c.name, "<a>x</a>")), c.result) << c.name;
  }
}

TEST(ShiftJis, OneByteCharactersUnderAnyLocale) {
  XmlDocument doc;
  // Half-width katakana in an attribute and text; ASCII, backslash and tilde.
  ASSERT_EQ(Parse(doc, ShiftJisDocument("Shift_JIS", "<a k=\"\xA0\\\">\t\xB1</a>")), kParseOk);
  const XmlNode* a = doc.FindChild(nullptr, u"a");
  ASSERT_NE(a, nullptr);
  // 0xA0 reads as U+FF60 through the one-byte map and the backslash stays 0x5C, so no code page is
  // consulted.
  EXPECT_EQ(std::u16string_view(a->GetAttribute(u"k")), u"\uFF60\\");
  EXPECT_EQ(a->FirstChild(), nullptr) << "the tab begins the text";
  // Parsing again with the same object replaces the tree. The trailing CR LF arrives as a
  // line-break piece and is dropped, so the text ends with "a".
  ASSERT_EQ(Parse(doc, ShiftJisDocument("Shift_JIS", "<a>\xB1\xA0\xDF\\~ a\r\n</a>")), kParseOk);
  EXPECT_EQ(Describe(doc.Root()->FirstChild()),
            "a(#TEXT\"\xEF\xBD\xB1\xEF\xBD\xA0\xEF\xBE\x9F\\~ a\")");
}

TEST(ShiftJis, InvalidBytesFail) {
  // Bytes mapped to -1, and 0x0B and 0x0C, which the map passes but the parser refuses, fail the
  // parse and leave nothing to find.
  for (const char* bad : {"\xFF", "\x01", "\x08", "\x10", "\x1F", "\x0B", "\x0C"}) {
    XmlDocument doc;
    EXPECT_EQ(Parse(doc, ShiftJisDocument("Shift_JIS", std::string("<a>x") + bad + "</a>")),
              kParseFailed)
        << static_cast<int>(static_cast<unsigned char>(bad[0]));
    EXPECT_EQ(doc.FindChild(nullptr, u"a"), nullptr);
  }
}

// Two-byte sequences go through the ANSI code page of the user's locale. The test harness
// runs this case once per code page with NV_XML_CODE_PAGE naming it, under a matching locale
// (LANG=ja_JP.UTF-8 for 932, LANG=C for 1252); without it the case is skipped.
TEST(CodePage, TwoByteSequencesFollowTheLocale) {
  const char* env = std::getenv("NV_XML_CODE_PAGE");
  // Without the variable the locale is unknown, so the expected two-byte results cannot be chosen.
  if (env == nullptr) GTEST_SKIP() << "run by the code page tests with NV_XML_CODE_PAGE set";
  const std::string codePage = env;
  ASSERT_TRUE(codePage == "932" || codePage == "1252") << codePage;
  const bool japanese = codePage == "932";

  XmlDocument doc;
  // 0x82 0xA0 is HIRAGANA A in Shift-JIS; 0x88 0x9F is the kanji "a" (U+4E9C).
  ASSERT_EQ(Parse(doc, ShiftJisDocument("Shift_JIS", "<a k=\"\x88\x9F\">\x82\xA0\xB1</a>")), kParseOk);
  const XmlNode* a = doc.FindChild(nullptr, u"a");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->FirstChild(), nullptr);
  // Under 932 each two-byte sequence becomes one character, while the one-byte 0xB1 comes from the
  // map under either code page.
  if (japanese) {
    EXPECT_EQ(std::u16string_view(a->FirstChild()->GetText()), u"\u3042\uFF71");
    EXPECT_EQ(std::u16string_view(a->GetAttribute(u"k")), u"\u4E9C");
  } else {
    // Code page 1252 turns the lead byte into its own character and the first one counts.
    EXPECT_EQ(std::u16string_view(a->FirstChild()->GetText()), u"\u201A\uFF71");
    EXPECT_EQ(std::u16string_view(a->GetAttribute(u"k")), u"\u02C6");
  }

  // Sequences that code page 932 cannot convert make the document malformed there.
  for (const char* sequence : {"\x81\x20", "\x85\x40", "\xEB\x40"}) {
    // Under 1252 the converter returns a character for each of these sequences, so the same
    // documents parse.
    EXPECT_EQ(Parse(doc, ShiftJisDocument("Shift_JIS", std::string("<a>") + sequence + "</a>")),
              japanese ? kParseFailed : kParseOk)
        << std::hex << static_cast<int>(static_cast<unsigned char>(sequence[0]));
  }

  // Attribute values compare without regard to case beyond ASCII under a real locale.
  if (japanese) {
    EXPECT_EQ(CompareNoCase(u"\u03B1\u00E9", u"\u0391\u00C9"), 0);
  }
}

}  // namespace
}  // namespace nv::xml
