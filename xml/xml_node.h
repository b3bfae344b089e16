// XmlNode: one node of a parsed document tree (element, text, CDATA section or the root).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nv::xml {

// A node owns its name, attributes and text, its first child and its next sibling; the
// parent link does not own. A child list runs from the child appended last to the one
// appended first, so in a parsed tree it is the reverse of document order and every lookup
// that takes the first match in the list finds the last matching element of the document.
class XmlNode {
 public:
  static constexpr int kConstructing = -1;
  static constexpr int kElement = 0;        // elements and the document root
  static constexpr int kCharacterData = 1;  // "#TEXT" and "#CDATA" nodes

  // Attributes are name, value, name, value, ... in the order the parser reports them.
  XmlNode(std::u16string_view name, std::vector<std::u16string> attributes, int type);
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;
  // Frees the subtree and the rest of the sibling chain without recursing, so a list of a
  // million siblings or a nesting a hundred thousand deep cannot exhaust the stack.
  virtual ~XmlNode();

  // Replaces the attributes with a copy of the list; an empty list changes nothing.
  void SetAttributes(std::vector<std::u16string> attributes);

  [[nodiscard]] const char16_t* GetNodeName() const { return name_.c_str(); }
  [[nodiscard]] std::u16string_view Name() const { return name_; }
  [[nodiscard]] int Type() const { return type_; }
  // The character data of a "#TEXT" or "#CDATA" node; null for elements, the root and an
  // empty CDATA section.
  [[nodiscard]] const char16_t* GetText() const { return text_ ? text_->c_str() : nullptr; }
  void SetText(std::u16string_view text);
  void AppendText(std::u16string_view piece);

  // The value of the first attribute whose name equals `name` exactly (case matters), or
  // null when there is none.
  [[nodiscard]] const char16_t* GetAttribute(std::u16string_view name) const;
  [[nodiscard]] int AttributeCount() const { return static_cast<int>(attributes_.size() / 2); }
  // Attribute `index` (0-based) as a name and value; for walking every attribute.
  [[nodiscard]] std::u16string_view AttributeName(int index) const;
  [[nodiscard]] std::u16string_view AttributeValue(int index) const;

  // Puts `child` at the head of this node's child list and makes this node its parent.
  bool AppendChild(std::unique_ptr<XmlNode> child);

  // The first node of the child list whose name equals `name` exactly, or null. Looks at
  // names only (not at whether a document parsed).
  [[nodiscard]] const XmlNode* FindChildByName(std::u16string_view name) const;
  // The same search, starting at this node's next sibling.
  [[nodiscard]] const XmlNode* FindNextSibling(std::u16string_view name) const;

  [[nodiscard]] const XmlNode* FirstChild() const { return firstChild_.get(); }
  [[nodiscard]] const XmlNode* NextSibling() const { return nextSibling_.get(); }
  [[nodiscard]] const XmlNode* Parent() const { return parent_; }
  [[nodiscard]] XmlNode* Parent() { return parent_; }

 private:
  static void FreeChain(std::unique_ptr<XmlNode> node);

  int type_ = kConstructing;
  std::u16string name_;
  std::vector<std::u16string> attributes_;
  std::optional<std::u16string> text_;
  std::unique_ptr<XmlNode> nextSibling_;
  std::unique_ptr<XmlNode> firstChild_;
  XmlNode* parent_ = nullptr;
};

}  // namespace nv::xml
