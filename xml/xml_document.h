// XmlDocument: a package XML file parsed once by expat into a tree of XmlNode, then only read.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "xml/xml_node.h"

namespace nv::xml {

// Parse results.
inline constexpr int kParseOk = 0;
inline constexpr int kParseFailed = 5;

// Empty (constructed or Reset: a bare "#DOCROOT" root, nothing found), Parsed (after a
// successful Parse), or Cleared (no root at all until the next Reset or Parse). Every pointer
// a lookup returns points into the tree and stays valid until the next Parse, Reset or Clear
// of the document, or its destruction.
class XmlDocument {
 public:
  XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;
  virtual ~XmlDocument();

  // Frees any tree, makes a new empty root, and sets the run-time library's locale to the
  // user's default (case-insensitive comparisons and the Shift-JIS conversion use it).
  void Reset();
  // Frees the tree and the root; lookups find nothing until the next Parse.
  void Clear();

  // Builds the tree from the whole buffer in one pass: kParseOk, or kParseFailed for
  // malformed XML, an encoding neither expat nor the Shift-JIS hook decodes, a buffer over
  // 2 GiB, or memory running out. The caller keeps the buffer; the tree copies what it keeps.
  // After a failure, lookups find nothing.
  [[nodiscard]] int Parse(const void* bytes, std::size_t length);

  // The first child of `parent` (the root when null) in list order whose name equals
  // `childName` exactly, and, when both attribute arguments are given, whose attribute
  // `attributeName` equals `attributeValue` without regard to case. A child of that name
  // without the attribute ends the search with null: later siblings are not examined.
  // Null when the document is not parsed.
  [[nodiscard]] const XmlNode* FindChild(const XmlNode* parent, std::u16string_view childName,
                                         const char16_t* attributeName = nullptr,
                                         const char16_t* attributeValue = nullptr) const;

  [[nodiscard]] bool IsParsed() const { return parsed_; }
  // The root node, also after a failed parse (for walking whatever was built); null when
  // cleared.
  [[nodiscard]] const XmlNode* Root() const { return root_.get(); }

 private:
  std::unique_ptr<XmlNode> root_;
  bool parsed_ = false;
};

// 0 when the two texts are equal once every UTF-16 unit of each is upper-cased by the
// run-time library (under the locale Reset set); otherwise the sign of an ordinal
// code-unit comparison of the upper-cased texts (-1 or 1).
[[nodiscard]] int CompareNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace nv::xml
