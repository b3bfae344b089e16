// Fuzz target for the XML document model: parses arbitrary bytes, walks every node of
// whatever tree was built (also after a failed parse), runs the lookups, frees the tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "xml/xml_document.h"

namespace {

// Any failed check aborts the process, which the fuzzing engine records as a crash for this input.
void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using nv::xml::XmlNode;
  nv::xml::XmlDocument doc;
  const int result = doc.Parse(data, size);
  // Parse may return only one of these two codes; any other value fails the run.
  Check(result == nv::xml::kParseOk || result == nv::xml::kParseFailed);
  Check(doc.IsParsed() == (result == nv::xml::kParseOk));
  // A root node must exist even after a failed parse, so the walk below also covers a partly built
  // tree.
  const XmlNode* root = doc.Root();
  Check(root != nullptr);
  if (result == nv::xml::kParseOk) {
    // A successful parse leaves exactly one top-level element under the root, and FindChild with a
    // null parent must find that element by its name.
    Check(root->FirstChild() != nullptr && root->FirstChild()->NextSibling() == nullptr);
    Check(doc.FindChild(nullptr, root->FirstChild()->Name()) == root->FirstChild());
  }

  // Depth-first over the parent links, so the walk itself needs no stack either.
  const XmlNode* node = root;
  while (node) {
    Check(node->GetNodeName() != nullptr);
    const std::u16string_view name = node->Name();
    if (node->Type() == XmlNode::kCharacterData) {
      Check(name == u"#TEXT" || name == u"#CDATA");
      Check(node->FirstChild() == nullptr && node->AttributeCount() == 0);
      // Text nodes may never be empty, while CDATA nodes may.
      if (name == u"#TEXT") Check(node->GetText() != nullptr && node->GetText()[0] != u'\0');
    } else {
      Check(node->Type() == XmlNode::kElement && node->GetText() == nullptr);
    }
    for (int i = 0; i < node->AttributeCount(); ++i) {
      const char16_t* value = node->GetAttribute(node->AttributeName(i));
      Check(value != nullptr);
      // FindChild is only exercised on a parsed document and for nodes that have a parent.
      if (node->Parent() && doc.IsParsed()) {
        const XmlNode* found = doc.FindChild(node->Parent(), name, node->AttributeName(i).data(), value);
        Check(found == nullptr || found->Name() == name);
      }
    }
    Check(node->FindChildByName(u"a") == nullptr || node->FindChildByName(u"a")->Parent() == node);

    if (node->FirstChild()) {
      Check(node->FirstChild()->Parent() == node);
      node = node->FirstChild();
      continue;
    }
    while (node && !node->NextSibling()) node = node->Parent();
    if (node) {
      Check(node->NextSibling()->Parent() == node->Parent());
      node = node->NextSibling();
    }
  }
  doc.Clear();
  // After Clear, no lookup may still reach the freed tree.
  Check(doc.FindChild(nullptr, u"a") == nullptr);
  return 0;
}
