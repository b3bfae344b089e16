// The expat event handlers: they turn elements, character data and CDATA sections into nodes,
// converting expat's UTF-8 to UTF-16 piece by piece. No exception leaves a handler: running
// out of memory stops the parse, which then fails.
#include "xml/parse_handlers.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace nv::xml {

namespace {

constexpr char16_t kTextName[] = u"#TEXT";
constexpr char16_t kCdataName[] = u"#CDATA";

bool IsWhiteSpace(char16_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20; }

ParseContext& Context(void* context) { return *static_cast<ParseContext*>(context); }

void Fail(ParseContext& ctx) {
  ctx.outOfMemory = true;
  XML_StopParser(ctx.parser, XML_FALSE);
}

// The code unit of the document at byte `offset`, or -1 outside the document.
std::int32_t SourceUnitAt(const ParseContext& ctx, std::int64_t offset) {
  if (offset < 0 || static_cast<std::uint64_t>(offset) + ctx.unitWidth > ctx.length) return -1;
  const unsigned char* p = ctx.bytes + offset;
  if (ctx.unitWidth == 1) return p[0];
  return ctx.bigEndian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8);
}

}  // namespace

ParseContext::ParseContext(XmlNode* root, XML_Parser parser, const void* bytes, std::size_t length)
    : current(root), parser(parser), bytes(static_cast<const unsigned char*>(bytes)), length(length) {
  // The layouts that expat recognises UTF-16 by: a byte-order mark, or "<" as a 16-bit unit.
  if (length >= 2) {
    const unsigned char b0 = this->bytes[0], b1 = this->bytes[1];
    if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0x00 && b1 == 0x3C)) {
      unitWidth = 2;
      bigEndian = true;
    } else if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0x3C && b1 == 0x00)) {
      unitWidth = 2;
    }
  }
}

void XMLCALL OnStartElement(void* context, const XML_Char* name, const XML_Char** attributes) {
  ParseContext& ctx = Context(context);
  if (ctx.outOfMemory) return;
  ctx.runEnd = -1;
  ctx.collecting = true;
  ctx.newTextNode = true;
  try {
    std::vector<std::u16string> list;
    for (const XML_Char** p = attributes; p && *p; ++p) list.push_back(platform::Utf8ToUtf16(*p));
    auto node = std::make_unique<XmlNode>(platform::Utf8ToUtf16(name), std::move(list),
                                          XmlNode::kElement);
    XmlNode* added = node.get();
    ctx.current->AppendChild(std::move(node));
    ctx.current = added;
  } catch (...) {
    Fail(ctx);
  }
}

void XMLCALL OnEndElement(void* context, const XML_Char*) {
  ParseContext& ctx = Context(context);
  if (ctx.outOfMemory) return;
  ctx.runEnd = -1;
  if (ctx.current->Parent()) ctx.current = ctx.current->Parent();
}

void XMLCALL OnStartCdata(void* context) {
  ParseContext& ctx = Context(context);
  if (ctx.outOfMemory) return;
  ctx.runEnd = -1;
  ctx.collecting = true;
  ctx.inCdata = true;
  try {
    auto node = std::make_unique<XmlNode>(kCdataName, std::vector<std::u16string>(),
                                          XmlNode::kCharacterData);
    XmlNode* added = node.get();
    ctx.current->AppendChild(std::move(node));
    ctx.current = added;
  } catch (...) {
    Fail(ctx);
  }
}

void XMLCALL OnEndCdata(void* context) {
  ParseContext& ctx = Context(context);
  if (ctx.outOfMemory) return;
  ctx.runEnd = -1;
  ctx.inCdata = false;
  ctx.collecting = false;
  if (ctx.current->Parent()) ctx.current = ctx.current->Parent();
}

// Only a piece's first character is tested. Outside CDATA sections a line break is a piece
// of its own and so vanishes, and a piece that begins with white space is dropped: it stops
// collecting when it would start the element's text, and is skipped otherwise.
void XMLCALL OnCharacterData(void* context, const XML_Char* characters, int count) {
  ParseContext& ctx = Context(context);
  if (ctx.outOfMemory || count <= 0) return;
  try {
    const std::u16string piece =
        platform::Utf8ToUtf16(std::string_view(characters, static_cast<std::size_t>(count)));
    if (piece.empty()) return;

    // A run piece starts with neither a reference ("&") nor a line break. One that starts
    // where the previous run piece ended continues the same run: expat ends runs only at
    // markup, references and line breaks, so two runs never touch.
    const std::int64_t start = XML_GetCurrentByteIndex(ctx.parser);
    const std::int32_t first = SourceUnitAt(ctx, start);
    const bool isRun = first >= 0 && first != u'&' && first != u'\r' && first != u'\n';
    const bool continuesRun = isRun && !ctx.inCdata && ctx.runEnd >= 0 && start == ctx.runEnd;
    ctx.runEnd = isRun ? start + XML_GetCurrentByteCount(ctx.parser) : -1;
    if (continuesRun) {
      if (ctx.runTaken) ctx.lastText->AppendText(piece);
      return;
    }
    ctx.runTaken = false;

    if (ctx.inCdata) {
      // Inside a CDATA section everything is kept: line breaks, indentation, blank pieces.
      ctx.current->AppendText(piece);
      return;
    }
    if (!ctx.collecting) return;
    if (ctx.newTextNode) {
      if (IsWhiteSpace(piece[0])) {
        ctx.collecting = false;
        return;
      }
      auto node = std::make_unique<XmlNode>(kTextName, std::vector<std::u16string>(),
                                            XmlNode::kCharacterData);
      node->SetText(piece);
      XmlNode* added = node.get();
      ctx.current->AppendChild(std::move(node));
      ctx.lastText = added;
      ctx.newTextNode = false;
      ctx.runTaken = true;
      return;
    }
    if (IsWhiteSpace(piece[0]) || ctx.lastText == nullptr) return;
    ctx.lastText->AppendText(piece);
    ctx.runTaken = true;
  } catch (...) {
    Fail(ctx);
  }
}

}  // namespace nv::xml
