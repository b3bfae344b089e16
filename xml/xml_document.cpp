// XmlDocument: reset, parse through expat, and the lookups of the parsed tree.
#include "xml/xml_document.h"

#include <climits>
#include <memory>
#include <type_traits>
#include <vector>

#include <expat.h>

#include "platform/codepage.h"
#include "xml/parse_handlers.h"
#include "xml/shift_jis.h"

namespace nv::xml {

namespace {

struct ParserFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using UniqueParser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree>;

}  // namespace

XmlDocument::XmlDocument() { Reset(); }

XmlDocument::~XmlDocument() { Clear(); }

void XmlDocument::Reset() {
  if (parsed_ || root_) Clear();
  root_ = std::make_unique<XmlNode>(u"#DOCROOT", std::vector<std::u16string>(), XmlNode::kElement);
  platform::UseUserDefaultLocale();
}

void XmlDocument::Clear() {
  root_.reset();
  parsed_ = false;
}

int XmlDocument::Parse(const void* bytes, std::size_t length) {
  try {
    Reset();
  } catch (...) {
    return kParseFailed;
  }
  // expat takes the length as an int.
  if (length > static_cast<std::size_t>(INT_MAX) || (bytes == nullptr && length != 0))
    return kParseFailed;

  // No encoding override: the document's byte-order mark or XML declaration decides.
  UniqueParser parser(XML_ParserCreate(nullptr));
  if (!parser) return kParseFailed;
  ParseContext context(root_.get(), parser.get(), bytes, length);
  XML_SetUserData(parser.get(), &context);
  XML_SetElementHandler(parser.get(), OnStartElement, OnEndElement);
  XML_SetCharacterDataHandler(parser.get(), OnCharacterData);
  XML_SetCdataSectionHandler(parser.get(), OnStartCdata, OnEndCdata);
  XML_SetUnknownEncodingHandler(parser.get(), ShiftJisEncodingHandler, nullptr);

  const XML_Status status = XML_Parse(parser.get(), static_cast<const char*>(bytes),
                                      static_cast<int>(length), XML_TRUE);
  // Whatever part of the tree was built stays until the next Reset or Clear, unseen by
  // every lookup because the document is not marked parsed.
  if (status != XML_STATUS_OK || context.outOfMemory) return kParseFailed;
  parsed_ = true;
  return kParseOk;
}

const XmlNode* XmlDocument::FindChild(const XmlNode* parent, std::u16string_view childName,
                                      const char16_t* attributeName,
                                      const char16_t* attributeValue) const {
  if (!parsed_) return nullptr;
  if (parent == nullptr) parent = root_.get();
  if (parent == nullptr) return nullptr;
  for (const XmlNode* child = parent->FirstChild(); child; child = child->NextSibling()) {
    if (child->Name() != childName) continue;
    if (attributeName == nullptr || attributeValue == nullptr) return child;
    const char16_t* value = child->GetAttribute(attributeName);
    // A child of the wanted name without the attribute ends the search: the siblings after
    // it are not examined. Package files in use are written with this in mind.
    if (value == nullptr) return nullptr;
    if (CompareNoCase(value, attributeValue) == 0) return child;
  }
  return nullptr;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const char16_t ua = platform::ToUpperUnit(a[i]);
    const char16_t ub = platform::ToUpperUnit(b[i]);
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace nv::xml
