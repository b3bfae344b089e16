// XmlNode: attributes, text, the child list and its lookups, and freeing without recursion.
#include "xml/xml_node.h"

#include <utility>

namespace nv::xml {

XmlNode::XmlNode(std::u16string_view name, std::vector<std::u16string> attributes, int type)
    : name_(name) {
  type_ = type;
  SetAttributes(std::move(attributes));
}

XmlNode::~XmlNode() {
  FreeChain(std::move(firstChild_));
  FreeChain(std::move(nextSibling_));
}

// Reads the first-child / next-sibling links as a binary tree and frees it by rotation: a
// node with a child hands its place to that child and becomes the child's next sibling,
// taking over the child's old siblings as its own children; a node without a child is freed
// and its next sibling follows. Every node is freed with both links empty, so no destructor
// recurses, and the whole walk takes time linear in the number of nodes.
void XmlNode::FreeChain(std::unique_ptr<XmlNode> node) {
  while (node) {
    if (node->firstChild_) {
      std::unique_ptr<XmlNode> child = std::move(node->firstChild_);
      node->firstChild_ = std::move(child->nextSibling_);
      child->nextSibling_ = std::move(node);
      node = std::move(child);
    } else {
      std::unique_ptr<XmlNode> next = std::move(node->nextSibling_);
      node.reset();
      node = std::move(next);
    }
  }
}

void XmlNode::SetAttributes(std::vector<std::u16string> attributes) {
  if (attributes.empty()) return;
  attributes_ = std::move(attributes);
}

void XmlNode::SetText(std::u16string_view text) { text_.emplace(text); }

void XmlNode::AppendText(std::u16string_view piece) {
  if (text_)
    text_->append(piece);
  else
    text_.emplace(piece);
}

const char16_t* XmlNode::GetAttribute(std::u16string_view name) const {
  // Pairs from the start; a name without a value (an odd list) has no value to give.
  for (std::size_t i = 0; i + 1 < attributes_.size(); i += 2)
    if (attributes_[i] == name) return attributes_[i + 1].c_str();
  return nullptr;
}

std::u16string_view XmlNode::AttributeName(int index) const {
  return attributes_.at(static_cast<std::size_t>(index) * 2);
}

std::u16string_view XmlNode::AttributeValue(int index) const {
  return attributes_.at(static_cast<std::size_t>(index) * 2 + 1);
}

bool XmlNode::AppendChild(std::unique_ptr<XmlNode> child) {
  if (!child) return false;
  child->parent_ = this;
  child->nextSibling_ = std::move(firstChild_);
  firstChild_ = std::move(child);
  return true;
}

const XmlNode* XmlNode::FindChildByName(std::u16string_view name) const {
  for (const XmlNode* node = firstChild_.get(); node; node = node->nextSibling_.get())
    if (node->name_ == name) return node;
  return nullptr;
}

const XmlNode* XmlNode::FindNextSibling(std::u16string_view name) const {
  for (const XmlNode* node = nextSibling_.get(); node; node = node->nextSibling_.get())
    if (node->name_ == name) return node;
  return nullptr;
}

}  // namespace nv::xml
