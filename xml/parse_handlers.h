// The expat event handlers that build an XmlDocument's tree, and the state they share.
#pragma once

#include <cstddef>
#include <cstdint>

#include <expat.h>

#include "xml/xml_node.h"

namespace nv::xml {

// State of one parse; it is the parser's user data and lives only for the Parse call.
struct ParseContext {
  ParseContext(XmlNode* root, XML_Parser parser, const void* bytes, std::size_t length);

  XmlNode* current;             // receives new children
  XmlNode* lastText = nullptr;  // the "#TEXT" node created last
  bool collecting = true;       // character data outside CDATA sections is being taken
  bool newTextNode = true;      // the next piece taken starts a new "#TEXT" node
  bool inCdata = false;

  XML_Parser parser;
  bool outOfMemory = false;  // a handler could not allocate; the parse was stopped

  // expat hands character data over in pieces: a run of text, one line break, one
  // reference. When the document is not UTF-8, it also cuts a long run into pieces of at
  // most 1,024 bytes as it converts them; such a cut is no boundary of the document's own,
  // so the later pieces of a run share the fate of its first. Finding them takes the
  // document's bytes and their code-unit layout, and where the last run piece ended.
  const unsigned char* bytes;
  std::size_t length;
  int unitWidth = 1;  // 2 for UTF-16
  bool bigEndian = false;
  std::int64_t runEnd = -1;  // source end of the last event when it was a run piece, else -1
  bool runTaken = false;     // that piece went into lastText
};

// Handlers, as expat calls them (names, attributes and text in UTF-8; the tree holds UTF-16).
void XMLCALL OnStartElement(void* context, const XML_Char* name, const XML_Char** attributes);
void XMLCALL OnEndElement(void* context, const XML_Char* name);
void XMLCALL OnCharacterData(void* context, const XML_Char* characters, int count);
void XMLCALL OnStartCdata(void* context);
void XMLCALL OnEndCdata(void* context);

}  // namespace nv::xml
